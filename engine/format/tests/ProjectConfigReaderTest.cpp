/*
 * Runs small hand-written settings documents through the importer's XML parser and checks what
 * they leave behind. A body is wrapped in a config element, stored as the single entry of an
 * archive, and parsed by a reader that writes into the importer it was given. The results are then
 * read from the importer: object records, plate records, model instances and the list of errors. A
 * parse can succeed and still leave messages in that list, so the tests look at the return value
 * and the errors separately. Parsing slice info after model settings works on the plates the first
 * parse created, so the importer has to be kept between the two.
 */
#include "engine/format/ProjectConfigReader.hpp"
#include "engine/config/options/ConfigOptionEnum.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/format/tests/SideFileArchive.hpp"
#include "engine/model/Model.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// Parses the text as model_settings.config (or slice_info.config) into the
// reader; the parse result.
bool config_reader_parse(_ZNS_3MF_Importer& importer, const std::string& xml,
                         bool slice_info = false) {
    // The entry has the same name for both kinds of document. Only the flag set on the importer
    // below tells the reader that it is looking at slice info.
    project_test::SideFileArchive archive({{"Metadata/model_settings.config", xml}});
    ProjectConfigReader reader(importer);
    importer.parsing_slice_info = slice_info;
    const bool parsed =
        importer._parse_xml_config_from_archive(archive.archive(), archive.entry(0), reader);
    // The importer outlives the reader, so the flag is cleared to let a later parse on the same
    // importer start as model settings again.
    importer.parsing_slice_info = false;
    return parsed;
}

std::string config_reader_document(const std::string& body) {
    // The declaration and the opening config tag take one line each, so the body starts on the
    // third line of the document. Positions in parse errors count from there.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n" + body + "</config>\n";
}

TEST(ProjectConfigReader, ObjectsVolumesAndMetadataRoutedByState) {
    _ZNS_3MF_Importer importer;
    const std::string xml = config_reader_document(R"(
<object id="1">
  <metadata key="name" value="Left &amp; right"/>
  <volume firstid="0" lastid="99" subtype="normal_part">
    <metadata key="name" value="body"/>
    <mesh_stat edges_fixed="3" degenerate_facets="1" facets_removed="2" facets_reversed="4" backwards_edges="5"/>
  </volume>
  <metadata key="extruder" value="2"/>
  <part id="3" subtype="modifier_part" lastid="0">
    <metadata key="infill_density" value="40%"/>
    <plyvexpe:text text="Hi" boldness="0.5" depth="1.5"/>
    <text_info text="old"/>
  </part>
</object>
<object id="2"><part id="7" subtype="support_blocker"><plyvexpe:shape filepath3mf="3D/a.svg" depth="3"/></part></object>
)");
    ASSERT_TRUE(config_reader_parse(importer, xml)) << project_test::joined_errors(importer);
    // The second object sits on one line with a self-closing shape inside its part, which checks
    // that nesting is followed without any text between the tags.
    ASSERT_EQ(importer.object_settings.size(), 2u);
    const ObjectSettingsRecord& first = importer.object_settings.at(1);
    // The extruder key comes after a closed volume and still belongs to the object. The pairs keep
    // document order, and the XML entity in the name is decoded once.
    EXPECT_EQ(first.metadata, (MetadataPairs{{"name", "Left & right"}, {"extruder", "2"}}));
    ASSERT_EQ(first.volumes.size(), 2u);
    const VolumeSettingsRecord& range = first.volumes[0];
    // A volume element describes a range of triangles and has no id, so its subobject id stays at
    // -1. A part element is the other way round and is found by its id.
    EXPECT_EQ(range.first_triangle_id, 0);
    EXPECT_EQ(range.last_triangle_id, 99);
    EXPECT_EQ(range.subobject_id, -1);
    EXPECT_EQ(range.part_type, ModelVolumeType::MODEL_PART);
    EXPECT_EQ(range.metadata, (MetadataPairs{{"name", "body"}}));
    // The five counts are all different, so two counters swapped between the attributes and the
    // record would make this comparison fail.
    EXPECT_EQ(range.mesh_stats, (MeshRepairCounts{3, 1, 2, 4, 5}));
    const VolumeSettingsRecord& part = first.volumes[1];
    EXPECT_EQ(part.subobject_id, 3);
    EXPECT_EQ(part.part_type, ModelVolumeType::PARAMETER_MODIFIER);
    ASSERT_TRUE(part.text_configuration.has_value());
    EXPECT_EQ(part.text_configuration->text, "Hi");
    // The part has no shape element. The emboss shape comes from the text element, whose depth of
    // 1.5 is stored there.
    ASSERT_TRUE(part.emboss_shape.has_value());
    EXPECT_DOUBLE_EQ(part.emboss_shape->depth, 1.5);
    // The older text_info is dropped because the part already has a text configuration. The
    // message is recorded although the parse returned true.
    EXPECT_NE(project_test::joined_errors(importer).find(
                  "Both text_info and text_configuration found, ignore legacy text_info"),
              std::string::npos);
    const VolumeSettingsRecord& shape = importer.object_settings.at(2).volumes.at(0);
    EXPECT_EQ(shape.part_type, ModelVolumeType::SUPPORT_BLOCKER);
    // The archive holds no 3D/a.svg entry. The reader records just the path, and the pointer is
    // tested before it is followed below.
    ASSERT_TRUE(shape.emboss_shape && shape.emboss_shape->svg_file);
    EXPECT_EQ(shape.emboss_shape->svg_file->path_in_3mf, "3D/a.svg");
}

TEST(ProjectConfigReader, MisplacedElementsStopTheParseWithTheirText) {
    struct Case {
        const char* body;
        const char* expected;
    };
    // An id of -1 in a message means that no object had been opened when the element came. The
    // assemble case has an id of its own, 9, which matches no object.
    const Case cases[] = {
        {R"(<object id="4"/><object id="4"/>)", "Duplicated object id: 4 in model_settings.config"},
        {R"(<volume firstid="0" lastid="3"/>)", "can not find object for part, id -1"},
        {R"(<metadata key="a" value="b"/>)", "Cannot find object for metadata, id -1"},
        {R"(<object id="1"><mesh_stat edges_fixed="1"/></object>)",
         "can not find part for mesh_stats"},
        {R"(<mesh_stat/>)", "can not find object for mesh_stats, id -1"},
        {R"(<object id="1"><plyvexpe:shape/></object>)", "Can not assign mesh to a valid volume"},
        {R"(<plyvexpe:text/>)", "Can not assign volume mesh to a valid object"},
        {R"(<object id="1"><text_info/></object>)", "can not find part for text_info"},
        {R"(<assemble><assemble_item object_id="9" instance_id="0"/></assemble>)",
         "can not find object for assemble item, id= 9"},
        {R"(<model_instance/>)",
         "_handle_start_config_plater_instance: don't find plate created before"},
    };
    for (const Case& c : cases) {
        // A fresh importer for each case keeps the errors and objects of one body from satisfying
        // or breaking the next.
        _ZNS_3MF_Importer importer;
        EXPECT_FALSE(config_reader_parse(importer, config_reader_document(c.body))) << c.body;
        const std::string errors = project_test::joined_errors(importer);
        EXPECT_NE(errors.find(c.expected), std::string::npos) << c.body << "\n" << errors;
        // An element that stops the parse yields its own text and also the position in the XML, so
        // both are looked for.
        EXPECT_NE(errors.find("while parsing xml file at line"), std::string::npos) << c.body;
    }
}

TEST(ProjectConfigReader, MetadataAfterAVolumeGoesToItsObject) {
    _ZNS_3MF_Importer importer;
    // The part closes itself, so the metadata that follows is outside it. Were the last volume
    // still taken as current, the layer height would end up in that volume.
    ASSERT_TRUE(config_reader_parse(
        importer, config_reader_document(R"(<object id="5"><part id="1" subtype="normal_part"/>
            <metadata key="layer_height" value="0.1"/></object>)")));
    EXPECT_EQ(importer.object_settings.at(5).metadata, (MetadataPairs{{"layer_height", "0.1"}}));
    EXPECT_TRUE(importer.object_settings.at(5).volumes.at(0).metadata.empty());
}

TEST(ProjectConfigReader, PlatesTakeTheirKeysInstancesFilamentsAndWarnings) {
    _ZNS_3MF_Importer importer;
    const std::string xml = config_reader_document(R"(
<plate>
  <metadata key="plater_id" value="1"/>
  <metadata key="plater_name" value="First &amp;amp; best"/>
  <metadata key="locked" value="1"/>
  <metadata key="bed_type" value="Textured PEI Plate"/>
  <metadata key="print_sequence" value="by object"/>
  <metadata key="first_layer_print_sequence" value="2 1 3"/>
  <metadata key="spiral_mode" value="true"/>
  <metadata key="gcode_file" value="Metadata/plate_1.gcode"/>
  <model_instance><metadata key="object_id" value="2"/><metadata key="instance_id" value="0"/><metadata key="identify_id" value="77"/></model_instance>
  <model_instance><metadata key="object_id" value="3"/></model_instance>
  <model_instance><metadata key="instance_id" value="1"/></model_instance>
</plate>
<plate>
  <metadata key="plater_id" value="2"/>
  <metadata key="locked" value="true"/>
  <metadata key="bed_type" value="Glass Plate"/>
  <metadata key="print_sequence" value="sideways"/>
  <metadata key="first_layer_print_sequence" value="2 x 3"/>
</plate>
<plate><metadata key="plater_id" value="2"/><metadata key="plater_name" value="dropped"/></plate>
)");
    ASSERT_TRUE(config_reader_parse(importer, xml)) << project_test::joined_errors(importer);
    // The third plate repeats id 2. It is dropped without failing the parse, and the name it
    // carries does not reach the plate that already has the id.
    ASSERT_EQ(importer.plates.size(), 2u);
    // Both references are used again after the second parse. Slice info therefore has to fill the
    // existing plate records in place and not replace them.
    const PlateRecord& first = *importer.plates.at(1);
    // Plate names are decoded twice. The XML parser turns &amp;amp; into &amp; and the reader then
    // turns that into a plain ampersand.
    EXPECT_EQ(first.plate_name, "First & best");
    // The value 1 does not count as locked, while the value true on the second plate does.
    EXPECT_FALSE(first.locked);
    EXPECT_EQ(first.config.option<ConfigOptionEnum<BedType>>("curr_bed_type")->value,
              btTexturedPEIPlate);
    EXPECT_EQ(first.config.option<ConfigOptionEnum<PrintSequence>>("print_sequence")->value,
              psByObject);
    EXPECT_EQ(first.config.option<ConfigOptionInts>("first_layer_print_sequence")->values,
              (std::vector<int32_t>{2, 1, 3}));
    EXPECT_TRUE(first.config.option<ConfigOptionBool>("spiral_mode")->value);
    EXPECT_EQ(first.gcode_file, "Metadata/plate_1.gcode");
    // Three instances are written and one is kept. The second lacks an instance id and the third
    // lacks an object id, and neither stops the parse.
    ASSERT_EQ(first.object_instances.size(), 1u);
    // The key is the object id, and the pair holds the instance id followed by the identify id.
    EXPECT_EQ(first.object_instances.at(2), std::make_pair(0, 77));
    const PlateRecord& second = *importer.plates.at(2);
    EXPECT_TRUE(second.locked);
    EXPECT_EQ(second.plate_name, "");
    // A bed type that is not known becomes the cool plate, and a print sequence that is not known
    // becomes by layer.
    EXPECT_EQ(second.config.option<ConfigOptionEnum<BedType>>("curr_bed_type")->value, btCoolPlate);
    EXPECT_EQ(second.config.option<ConfigOptionEnum<PrintSequence>>("print_sequence")->value,
              psByLayer);
    // Reading the list ends at the first item that is not a number, so "2 x 3" gives 2 alone and
    // the 3 behind the x is lost.
    EXPECT_EQ(second.config.option<ConfigOptionInts>("first_layer_print_sequence")->values,
              (std::vector<int32_t>{2}));

    // Here the plate is chosen by its index key. The repeated object id would stop a model
    // settings parse, but objects are ignored in slice info.
    const std::string slice_info = config_reader_document(R"(
<object id="1"/><object id="1"/>
<plate>
  <metadata key="index" value="2"/>
  <metadata key="prediction" value="3600"/>
  <metadata key="weight" value="12.5"/>
  <metadata key="outside" value="true"/>
  <metadata key="support_used" value="false"/>
  <filament id="1" type="PLA" color="#FF0000" used_m="1.5" used_g="4.25"/>
  <warning msg="too close" level="2"/>
</plate>
<plate><metadata key="index" value="9"/></plate>
)");
    // Index 9 names no existing plate, so the parse fails there. What was read for plate 2 before
    // that point stays in its record.
    EXPECT_FALSE(config_reader_parse(importer, slice_info, true));
    EXPECT_NE(project_test::joined_errors(importer).find(
                  "_handle_end_config_plater: don't find plate created before"),
              std::string::npos);
    EXPECT_TRUE(importer.object_settings.empty());
    EXPECT_EQ(second.prediction, "3600");
    EXPECT_EQ(second.weight, "12.5");
    EXPECT_TRUE(second.outside);
    EXPECT_FALSE(second.support_used);
    ASSERT_EQ(second.filaments.size(), 1u);
    // Filament ids count from one in the document and from zero in the record, so id 1 is stored
    // as 0.
    EXPECT_EQ(second.filaments[0].id, 0);
    EXPECT_EQ(second.filaments[0].type, "PLA");
    EXPECT_FLOAT_EQ(second.filaments[0].used_g, 4.25f);
    ASSERT_EQ(second.warnings.size(), 1u);
    EXPECT_EQ(second.warnings[0].level, 2);
    EXPECT_EQ(second.warnings[0].message, "too close");
    EXPECT_TRUE(first.filaments.empty());
}

TEST(ProjectConfigReader, AssembleItemPlacesAKnownInstanceOnly) {
    Model model;
    ModelObject* object = model.add_object();
    object->add_instance();
    _ZNS_3MF_Importer importer;
    importer.model = &model;
    // An object id is resolved in two steps: id 4 gives the path of its model file, then path and
    // id together give index 0 in the model's object list.
    importer.object_path_by_id[4] = "3D/3dmodel.model";
    importer.object_index_by_key[ObjectKey{"3D/3dmodel.model", 4}] = 0;
    // The object has one instance, so the items naming instances 5 and -1 match nothing. They are
    // passed over and the parse still succeeds.
    ASSERT_TRUE(config_reader_parse(importer, config_reader_document(R"(<assemble>
        <assemble_item object_id="4" instance_id="0" transform="1 0 0 0 1 0 0 0 1 10 20 30" offset="1 2 3"/>
        <assemble_item object_id="4" instance_id="5" transform="1 0 0 0 1 0 0 0 1 7 7 7"/>
        <assemble_item object_id="4" instance_id="-1"/></assemble>)")));
    const ModelInstance& instance = *object->instances[0];
    EXPECT_TRUE(instance.assemble_initialized);
    // The last three of the twelve transform numbers are the translation. A result of 7 7 7 would
    // mean that the item for instance 5 had been applied to instance 0.
    EXPECT_EQ(instance.assemble_transform.get_matrix().translation(), Vec3d(10, 20, 30));
    EXPECT_EQ(instance.offset_to_assembly, Vec3d(1, 2, 3));
}

} // namespace
} // namespace Plyvex
