/*
 * Exercises the project reader's handling of the small side entries of a project archive: layer
 * heights, layer ranges, cut data, custom G-code and SVG shapes. Most tests write the entry text
 * into an in-memory archive, hand the archive and the entry's info to one reader method, then look
 * at the importer's maps and its collected errors. The G-code and SVG tests also give the importer
 * a Model, because those results land there. Two kinds of failure are kept apart: problems
 * recorded in the error list while reading goes on, and FileIOError thrown for the whole entry.
 */
#include "engine/format/CustomGCodePlate.hpp"
#include "engine/format/tests/SideFileArchive.hpp"
#include "engine/model/Model.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using project_test::joined_errors;
using project_test::SideFileArchive;

// Counts occurrences by restarting the search one character past each hit, so overlapping hits
// count too: "aa" is found twice in "aaa". The tests use it to tell one report of an error from
// several, which a plain find could not.
size_t side_test_count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// One text mixes good and bad lines to show that a bad line is reported and skipped while the
// lines after it are still read. Of nine lines, those for objects 2, -5 and 6 survive. Objects 3
// (four numbers) and 4 (five, an odd count) are invalid profiles, id 0 is an invalid id, the
// second line for 2 is a duplicate, and the last two faults are a line without a bar and one with
// two equals signs.
TEST(ProjectSideFiles, LayerHeightProfilesKeepGoodLinesAndReportBadOnes) {
    _ZNS_3MF_Importer importer;
    SideFileArchive archive(
        {{"Metadata/layer_heights_profile.txt", "object_id=2|0;0.2;1;0.3;2;0.2\n"
                                                "object_id=3|0;0.2;1;0.3\n"
                                                "object_id=4|0;0.2;1;0.3;2\n"
                                                "object_id=0|0;0.2;1;0.3;2;0.2\n"
                                                "object_id=2|0;0.1;1;0.1;2;0.1\n"
                                                "object_id=-5|0;0.25;1;0.25;2;0.25\n"
                                                "no bar here\n"
                                                "a=b=c|0;0.2;1;0.3;2;0.2\n"
                                                "object_id=6|0;0.2;1;0.3;2;0.2;3;0.2\n"}});
    importer._read_layer_heights_profile_from_archive(archive.archive(), archive.entry(0));
    const std::string errors = joined_errors(importer);
    // The first line for object 2 wins, so the 0.1 values of its duplicate must not appear. The
    // extra parentheses keep the commas of the braced list from splitting the macro's arguments.
    EXPECT_EQ(importer.layer_heights_profiles.at(2), (std::vector<double>{0, 0.2, 1, 0.3, 2, 0.2}));
    // A negative id is accepted; of the ids used here only 0 is refused.
    EXPECT_EQ(importer.layer_heights_profiles.at(-5).size(), 6u);
    EXPECT_EQ(importer.layer_heights_profiles.at(6).size(), 8u);
    EXPECT_EQ(importer.layer_heights_profiles.size(), 3u);
    // Passing the joined errors to each count prints the whole list on failure, which shows which
    // line was classed differently.
    EXPECT_EQ(side_test_count(errors, "Found invalid layer heights profile"), 2u) << errors;
    EXPECT_EQ(side_test_count(errors, "Found invalid object id"), 1u) << errors;
    EXPECT_EQ(side_test_count(errors, "Found duplicated layer heights profile"), 1u) << errors;
    EXPECT_EQ(side_test_count(errors, "Error while reading object data"), 1u) << errors;
    EXPECT_EQ(side_test_count(errors, "Error while reading object id"), 1u) << errors;

    // A single line feed at the end of the text adds no error, as the count of one above shows.
    // Two of them leave an empty line, which is reported as object data without content. The line
    // feed in the expected text comes from joined_errors.
    _ZNS_3MF_Importer twice;
    SideFileArchive trailing(
        {{"Metadata/layer_heights_profile.txt", "object_id=1|0;0.2;1;0.3;2;0.2\n\n"}});
    twice._read_layer_heights_profile_from_archive(trailing.archive(), trailing.entry(0));
    EXPECT_EQ(joined_errors(twice), "Error while reading object data: \n");
}

// Ranges are keyed by their pair of heights. The third range repeats 0 to 2.5, so its layer height
// of 0.15 replaces 0.1 and two ranges remain instead of three.
TEST(ProjectSideFiles, LayerConfigRangesMergeEqualHeights) {
    _ZNS_3MF_Importer importer;
    SideFileArchive archive({{"Metadata/layer_config_ranges.xml", R"(<?xml version="1.0"?>
<objects>
 <object id="1">
  <range min_z="0" max_z="2.5"><option opt_key="layer_height">0.1</option></range>
  <range min_z="2.5" max_z="5"><option opt_key="wall_loops">4</option></range>
  <range min_z="0" max_z="2.5"><option opt_key="layer_height">0.15</option></range>
 </object>
 <object id="0"/>
 <object id="1"><range min_z="0" max_z="1"/></object>
 <object><range min_z="0" max_z="1"/></object>
 <object id="3"/>
</objects>)"}});
    SubstitutionLog substitutions;
    importer._read_layer_config_ranges_from_archive(archive.archive(), archive.entry(0),
                                                    substitutions);
    // Only object 1 is stored. Object 3 has no ranges and leaves no entry, and the second object 1
    // is reported as a duplicate without adding its range from 0 to 1.
    ASSERT_EQ(importer.layer_config_ranges.size(), 1u);
    const LayerConfigRanges& ranges = importer.layer_config_ranges.at(1);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges.at({0., 2.5}).config.serialize_option("layer_height"), "0.15");
    EXPECT_EQ(ranges.at({2.5, 5.}).config.serialize_option("wall_loops"), "4");
    const std::string errors = joined_errors(importer);
    // One report is for id 0 and the other for the object that has no id at all.
    EXPECT_EQ(side_test_count(errors, "Found invalid object id"), 2u) << errors;
    EXPECT_EQ(side_test_count(errors, "Found duplicated layer config range"), 1u) << errors;

    // A range without min_z is not skipped like a bad object id: it ends the read with an
    // exception. A fresh importer keeps the earlier results out of this check.
    SideFileArchive missing({{"Metadata/layer_config_ranges.xml",
                              R"(<objects><object id="1"><range max_z="1"/></object></objects>)"}});
    _ZNS_3MF_Importer fresh;
    EXPECT_THROW(fresh._read_layer_config_ranges_from_archive(missing.archive(), missing.entry(0),
                                                              substitutions),
                 FileIOError);
}

// Covers three levels of strictness: an object without a cut_id element gets default values, a
// repeated object is reported, and malformed attributes or structure throw.
TEST(ProjectSideFiles, CutInformationDefaultsAndConnectors) {
    _ZNS_3MF_Importer importer;
    SideFileArchive archive({{"Metadata/cut_information.xml", R"(<objects>
 <object id="1">
  <cut_id id="18446744073709551615" check_sum="5" connectors_cnt="2"/>
  <connectors>
   <connector volume_id="1" type="0" r_tolerance="0.1" h_tolerance="0.2"/>
   <connector volume_id="2" type="1" r_tolerance="0" h_tolerance="0"/>
  </connectors>
 </object>
 <object id="2"/>
 <object id="2"/>
</objects>)"}});
    importer._read_cut_information_from_archive(archive.archive(), archive.entry(0));
    const CutInformationRecord& cut = importer.cut_information.at(1);
    // The id is the largest 64-bit value, 18446744073709551615, so reading it through a signed or
    // narrower type would show up here.
    EXPECT_EQ(cut.cut_id.id(), UINT64_MAX);
    EXPECT_EQ(cut.cut_id.check_sum, 5u);
    EXPECT_EQ(cut.cut_id.connectors_cnt, 2u);
    // Stops the test if the count is wrong, since the unchecked indexing below would otherwise
    // read past the vector's end.
    ASSERT_EQ(cut.connectors.size(), 2u);
    EXPECT_EQ(cut.connectors[1].volume_id, 2);
    EXPECT_EQ(cut.connectors[1].type, 1);
    EXPECT_FLOAT_EQ(cut.connectors[0].h_tolerance, 0.2f);
    // Object 2 has no cut_id element and gets check sum 1 and id 0. That differs from an element
    // present without its attributes, which is the first faulty text below.
    EXPECT_EQ(importer.cut_information.at(2).cut_id.check_sum, 1u);
    EXPECT_EQ(importer.cut_information.at(2).cut_id.id(), 0u);
    EXPECT_NE(joined_errors(importer).find("Found duplicated cut_object_id"), std::string::npos);

    // In order: a cut_id without attributes, a negative check sum, a volume id that is not a
    // number, a wrong root element, and XML that ends before its elements are closed.
    const char* faulty[] = {
        R"(<objects><object id="1"><cut_id/></object></objects>)",
        R"(<objects><object id="1"><cut_id id="1" check_sum="-1" connectors_cnt="0"/></object></objects>)",
        R"(<objects><object id="1"><connectors><connector volume_id="x" type="0" r_tolerance="0" h_tolerance="0"/></connectors></object></objects>)",
        R"(<cut><object id="1"/></cut>)",
        R"(<objects><object id="1">)",
    };
    for (const char* xml : faulty) {
        _ZNS_3MF_Importer fresh;
        SideFileArchive bad({{"Metadata/cut_information.xml", xml}});
        EXPECT_THROW(fresh._read_cut_information_from_archive(bad.archive(), bad.entry(0)),
                     FileIOError)
            << xml;
    }
}

// Reads both layer forms. The old one has a gcode attribute from which type and extra text are
// derived; the new one states type and extra directly. Plate numbers in the file start at 1 while
// the model's map starts at 0, so plate 1 is stored under key 0.
TEST(ProjectSideFiles, CustomGCodeOldAndNewFormsPerPlate) {
    Model model;
    // A leftover plate that the read must remove: the size check of 2 below fails if old entries
    // are merged with new ones.
    model.custom_gcodes_per_plate[5].mode = 1;
    _ZNS_3MF_Importer importer;
    importer.model = &model;
    SideFileArchive archive({{"Metadata/custom_gcode_per_layer.xml", R"(<custom_gcodes_per_layer>
 <plate>
  <plate_info id="1"/>
  <layer top_z="0.6" extruder="1" color="#FF0000" gcode="M600"/>
  <layer top_z="1.2" extruder="1" color="Change now" gcode="M601"/>
  <layer top_z="1.8" extruder="2" color="" gcode="tool_change"/>
  <layer top_z="2.4" extruder="1" color="" gcode="G4 S5"/>
  <mode value="SingleExtruder"/>
 </plate>
 <plate>
  <plate_info id="9"/><plate_info id="3"/>
  <mode value="MultiAsSingle"/>
  <layer top_z="0.4" extruder="2" color="#00FF00" type="3" extra="M117 hi"/>
  <unknown/>
 </plate>
 <plate><layer top_z="1" extruder="1" color="" type="0" extra=""/></plate>
</custom_gcodes_per_layer>)"}});
    importer._read_custom_gcodes_from_archive(archive.archive(), archive.entry(0));
    // Two of the three plates are kept. The last has a layer but no plate_info, so there is no key
    // to store it under.
    ASSERT_EQ(model.custom_gcodes_per_plate.size(), 2u);
    const CustomGCodeInfo& first = model.custom_gcodes_per_plate.at(0);
    EXPECT_EQ(first.mode, 1);
    // Items list height, type, extruder, color and extra. M600 becomes type 0, M601 type 1 with
    // the color text copied into extra, and tool_change type 2. Other code, such as "G4 S5",
    // becomes type 4 with the code itself as extra.
    const std::vector<CustomGCodeItem> expected{{0.6, 0, 1, "#FF0000", ""},
                                                {1.2, 1, 1, "Change now", "Change now"},
                                                {1.8, 2, 2, "", ""},
                                                {2.4, 4, 1, "", "G4 S5"}};
    EXPECT_EQ(first.gcodes, expected);
    // With two plate_info elements, 9 and then 3, the later one decides, giving key 2. The unknown
    // element in that plate is passed over.
    const CustomGCodeInfo& third = model.custom_gcodes_per_plate.at(2);
    EXPECT_EQ(third.mode, 2);
    EXPECT_EQ(third.gcodes, (std::vector<CustomGCodeItem>{{0.4, 3, 2, "#00FF00", "M117 hi"}}));

    // Without plate elements, the mode and layers directly under the root belong to key 0. An
    // unrecognised mode name reads as 3.
    SideFileArchive single({{"Metadata/custom_gcode_per_layer.xml",
                             R"(<custom_gcodes_per_layer><mode value="Other"/>
<layer top_z="2" extruder="3" color="#0000FF" type="0" extra=""/></custom_gcodes_per_layer>)"}});
    // This read replaces the map's contents, so the references first and third taken above must
    // not be used after it.
    importer._read_custom_gcodes_from_archive(single.archive(), single.entry(0));
    ASSERT_EQ(model.custom_gcodes_per_plate.size(), 1u);
    EXPECT_EQ(model.custom_gcodes_per_plate.at(0).mode, 3);
    EXPECT_EQ(model.custom_gcodes_per_plate.at(0).gcodes.size(), 1u);

    // A different root element changes nothing: the plate from the previous read stays and no
    // exception is thrown. The cut information reader, by contrast, throws on a wrong root.
    SideFileArchive other({{"Metadata/custom_gcode_per_layer.xml", "<gcodes><layer/></gcodes>"}});
    importer._read_custom_gcodes_from_archive(other.archive(), other.entry(0));
    EXPECT_EQ(model.custom_gcodes_per_plate.size(), 1u);
}

// Calls the plate function directly, without archive or importer. The faults are a missing and a
// non-numeric height, a layer with neither type nor gcode, a type without extra, a fractional
// extruder, and a mode without a value.
TEST(ProjectSideFiles, CustomGCodePlateFailsOnMissingOrBadAttributes) {
    const char* faulty[] = {
        R"(<plate><layer extruder="1" color="" type="0" extra=""/></plate>)",
        R"(<plate><layer top_z="abc" extruder="1" color="" type="0" extra=""/></plate>)",
        R"(<plate><layer top_z="1" extruder="1" color=""/></plate>)",
        R"(<plate><layer top_z="1" extruder="1" color="" type="0"/></plate>)",
        R"(<plate><layer top_z="1" extruder="1.5" color="" type="0" extra=""/></plate>)",
        R"(<plate><mode/></plate>)",
    };
    for (const char* xml : faulty) {
        Model model;
        EXPECT_THROW(read_custom_gcode_plate(model, 1, read_xml_property_tree(xml, "plate")),
                     FileIOError)
            << xml;
    }
    Model model;
    const XmlPropertyTree plate = read_xml_property_tree(
        R"(<plate><layer top_z="1" extruder="1" color="" type="0" extra=""/><layer top_z="x"/></plate>)",
        "plate");
    // Layers are stored as they are read, so the good first layer remains under key 3 (plate 4)
    // although the second one throws. Callers can't count on an unchanged model after a failure.
    EXPECT_THROW(read_custom_gcode_plate(model, 4, plate), FileIOError);
    EXPECT_EQ(model.custom_gcodes_per_plate.at(3).gcodes.size(), 1u);
}

// Two entries differ only in the case of one letter. Each text is kept by its full name, but a
// volume receives its data only from the entry that equals its path_in_3mf.
TEST(ProjectSideFiles, SvgShapesAreFoundByTheirCaseSensitiveName) {
    Model model;
    ModelObject* object = model.add_object();
    ModelVolume* volume = object->add_volume(TriangleMesh());
    // The shape has to exist before its SVG file can be set, as both are optionals and the second
    // lives inside the first.
    volume->emboss_shape.emplace();
    volume->emboss_shape->svg_file.emplace();
    volume->emboss_shape->svg_file->path_in_3mf = "3D/Shapes/logo.svg";
    _ZNS_3MF_Importer importer;
    importer.model = &model;
    SideFileArchive archive(
        {{"3D/Shapes/logo.svg", "<svg/>"}, {"3D/Shapes/Logo.svg", "<svg>2</svg>"}});
    // The entry that does not match is read first, while the volume is still empty; after the
    // matching read, a wrong match could no longer be seen as unset data.
    importer._read_svg_shape_from_archive(archive.archive(), archive.entry(1));
    EXPECT_FALSE(volume->emboss_shape->svg_file->file_data);
    importer._read_svg_shape_from_archive(archive.archive(), archive.entry(0));
    ASSERT_TRUE(volume->emboss_shape->svg_file->file_data);
    EXPECT_EQ(*volume->emboss_shape->svg_file->file_data, "<svg/>");
    // Both texts are kept, including the one that no volume refers to.
    EXPECT_EQ(importer.svg_texts.size(), 2u);
    EXPECT_EQ(*importer.svg_texts.at("3D/Shapes/Logo.svg"), "<svg>2</svg>");
}

} // namespace
} // namespace Plyvex
