// The project load driver on small archives written entry by entry.

#include "engine/format/ProjectLoadDriver.hpp"
#include "engine/config/options/ConfigOptionVector.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/format/ProjectImporter.hpp"
#include "engine/format/ProjectNames.hpp"
#include "engine/format/tests/SideFileArchive.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelBackupFolder.hpp"
#include "engine/model/ModelBackupHooks.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <tuple>

#include <unistd.h>

namespace Plyvex {
namespace {

namespace fs = std::filesystem;

using DriverEntries = std::vector<std::pair<std::string, std::string>>;

// Names the start part of the package. Without a relationship of this type the driver finds no
// main model and the load fails, as the archive with just a thumbnail shows.
const char* driver_package_rels() {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
 <Relationship Target="/3D/3dmodel.model" Id="rel-1" Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/>
</Relationships>)";
}

// Builds a closed tetrahedron with one corner at the origin and three edges of the given length
// along the axes. The triangles are wound so that their normals point outwards, which gives a
// positive volume, for example 1000 / 6 for size 10.
std::string driver_mesh(double size) {
    const std::string s = std::to_string(size);
    return "<mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"" + s +
           "\" y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"" + s +
           "\" z=\"0\"/><vertex x=\"0\" y=\"0\" z=\"" + s +
           "\"/></vertices><triangles><triangle v1=\"0\" v2=\"2\" v3=\"1\"/><triangle v1=\"0\" "
           "v2=\"1\" v3=\"3\"/><triangle v1=\"0\" v2=\"3\" v3=\"2\"/><triangle v1=\"1\" v2=\"2\" "
           "v3=\"3\"/></triangles></mesh>";
}

// A main model: `resources` and `build` inside, written by our application
// unless `foreign`.
std::string driver_model(const std::string& resources, const std::string& build,
                         bool foreign = false) {
    // Leaving out the Application line is all that makes a project foreign here, and it changes
    // the result: build items that share an object are then split into separate objects.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"millimeter\" "
                       "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n") +
           (foreign ? "" : " <metadata name=\"Application\">MirelStudio-01.09.01.00</metadata>\n") +
           " <resources>" + resources + "</resources>\n <build>" + build + "</build>\n</model>\n";
}

std::string driver_settings(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n" + body + "</config>\n";
}

// Object `id` holding one component (mesh object `id` + 100) moved by `offset`.
std::string component_object(int id, const std::string& name, const std::string& offset = "0 0 0") {
    // The mesh object is written before the object that refers to it. Id 1 gives mesh object 101,
    // the id that the settings use in their part elements, so ids passed here have to stay below
    // 101 to keep the two ranges apart.
    return "<object id=\"" + std::to_string(id + 100) + "\" type=\"model\">" + driver_mesh(10) +
           "</object><object id=\"" + std::to_string(id) + "\" type=\"model\" name=\"" + name +
           "\"><components><component objectid=\"" + std::to_string(id + 100) +
           "\" transform=\"1 0 0 0 1 0 0 0 1 " + offset + "\"/></components></object>";
}

std::string build_item(int id, const std::string& offset) {
    // The transform is nine numbers of an identity rotation followed by the offset, so an item
    // moves its object without turning or scaling it.
    return "<item objectid=\"" + std::to_string(id) + "\" transform=\"1 0 0 0 1 0 0 0 1 " + offset +
           "\" printable=\"1\"/>";
}

// Holds one importer, one model and the output lists that a load fills. A test writes an archive,
// loads it and then reads these members; for a second load it calls start_over first.
class ProjectLoadDriver : public ::testing::Test {
protected:
    std::string write(const DriverEntries& entries, const std::string& name = "p.3mf") {
        const std::string path = scratch.path(name);
        ZipArchive out;
        // The method returns a value, so the fatal ASSERT macros cannot be used in it. A failed
        // write is recorded and the test goes on.
        EXPECT_TRUE(zip_writer_open(&out, path));
        // Entries are stored in the order given, which matters to tests that expect results in
        // archive order.
        for (const auto& [entry, text] : entries)
            EXPECT_TRUE(zip_writer_add_entry(&out, entry, text));
        EXPECT_TRUE(zip_writer_close(&out));
        return path;
    }
    // Runs the driver into `model` with a backup folder in the scratch folder.
    bool load(const std::string& path) {
        // The importer may have been replaced since the last load, so its folder and model are set
        // again each time.
        importer->backup_path = backup.dir().string();
        importer->model = &model;
        return importer->_load_model_from_file(path, model, plates, presets, config, substitutions);
    }
    std::string errors() {
        std::string text;
        // Each error ends in a line break. Tests that compare the whole text thereby also prove
        // that there was no further message.
        for (const std::string& error : importer->errors())
            text += error + "\n";
        return text;
    }

    testing_support::ScratchDir scratch{"driver"};
    testing_support::ScratchDir backup{"driver_backup"};
    // A fresh reader and an empty model for a further load in one test.
    void start_over() {
        // The new importer starts without errors, records or changed limits. The plates, presets,
        // configuration and substitution log are not touched, so a test that looks at them after a
        // second load has to clear them itself.
        importer = std::make_unique<_ZNS_3MF_Importer>();
        model.clear_objects();
    }

    std::unique_ptr<_ZNS_3MF_Importer> importer = std::make_unique<_ZNS_3MF_Importer>();
    Model model;
    DynamicPrintConfig config;
    SubstitutionLog substitutions;
    std::vector<std::unique_ptr<PlateRecord>> plates;
    std::vector<std::unique_ptr<PresetRecord>> presets;
};

TEST_F(ProjectLoadDriver, UnreadableArchivesFailWithTheirTexts) {
    // The stream below lives in its own block so that the file is closed, and its text written
    // out, before the load opens it.
    const std::string not_zip = scratch.path("text.3mf");
    { std::ofstream(not_zip) << "plain text"; }
    EXPECT_FALSE(load(not_zip));
    EXPECT_EQ(errors(), "Unable to open the file " + not_zip + "\n");

    start_over();
    // This is a readable zip file whose single relationship is a thumbnail. The load fails for
    // want of a start part, but records no error text.
    const std::string no_start =
        write({{"_rels/.rels", R"(<Relationships xmlns="x"><Relationship Target="/a.png" Id="r"
                Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail"/></Relationships>)"}},
              "nostart.3mf");
    EXPECT_FALSE(load(no_start));
    EXPECT_EQ(errors(), "");
}

TEST_F(ProjectLoadDriver, SettingsEntryFoundUnderAnyCaseOrSeparatorAndPathsWithDotsSkipped) {
    // The first name uses a backslash as separator and the second is all upper case. Both have to
    // be recognised as the model settings entry.
    for (const char* name : {"Metadata\\model_settings.config", "METADATA/MODEL_SETTINGS.CONFIG"}) {
        SCOPED_TRACE(name);
        start_over();
        const std::string path = write(
            {{"_rels/.rels", driver_package_rels()},
             {"3D/3dmodel.model",
              driver_model(component_object(1, "file name"), build_item(1, "50 50 0"))},
             {name,
              driver_settings(
                  R"(<object id="1"><metadata key="name" value="Renamed"/><part id="101" subtype="normal_part"/></object>)")},
             {"Metadata/../../escaped.png", "png"},
             {"Metadata/plate_1.png", "png"}});
        // The entry with parent steps in its path does not fail the load. It is passed over while
        // the other entries are still read.
        ASSERT_TRUE(load(path)) << errors();
        ASSERT_EQ(model.objects.size(), 1u);
        // The model file calls the object "file name", so the name Renamed can come only from the
        // settings entry.
        EXPECT_EQ(model.objects[0]->name, "Renamed");
        EXPECT_TRUE(fs::exists(backup.dir() / "Metadata/plate_1.png"));
        // Taken from the backup folder, Metadata/../../escaped.png would resolve to the folder's
        // parent, which is why the check looks there.
        EXPECT_FALSE(fs::exists(backup.dir().parent_path() / "escaped.png"));
    }
}

TEST_F(ProjectLoadDriver, EmptyOrOversizedModelSettingsFailTheLoad) {
    // The settings entry is present but has no bytes. That is treated as an error, unlike a
    // project that has no such entry at all, which other tests load without trouble.
    const std::string path =
        write({{"_rels/.rels", driver_package_rels()},
               {"3D/3dmodel.model", driver_model(component_object(1, "a"), build_item(1, "0 0 0"))},
               {"Metadata/model_settings.config", ""}});
    EXPECT_FALSE(load(path));
    EXPECT_EQ(errors(), "Found invalid size\nArchive does not contain a valid model config\n");

    start_over();
    // The limit belongs to the importer, so it has to be set after start_over has made a new one.
    // The 2000 blanks below exceed the 1000 bytes allowed and give the same two messages as the
    // empty entry.
    importer->limits.config_entry_bytes = 1000;
    const std::string big =
        write({{"_rels/.rels", driver_package_rels()},
               {"3D/3dmodel.model", driver_model(component_object(1, "a"), build_item(1, "0 0 0"))},
               {"Metadata/model_settings.config", driver_settings(std::string(2000, ' '))}},
              "big.3mf");
    EXPECT_FALSE(load(big));
    EXPECT_EQ(errors(), "Found invalid size\nArchive does not contain a valid model config\n");
}

TEST_F(ProjectLoadDriver, ForeignProjectSplitsInstancesIntoObjectsLastFirst) {
    // One object is placed three times, at x 10, 20 and 30, in a project without the Application
    // line.
    const std::string path =
        write({{"_rels/.rels", driver_package_rels()},
               {"3D/3dmodel.model", driver_model(component_object(1, "thing"),
                                                 build_item(1, "10 0 0") + build_item(1, "20 0 0") +
                                                     build_item(1, "30 0 0"),
                                                 true)}});
    ASSERT_TRUE(load(path)) << errors();
    ASSERT_EQ(model.objects.size(), 3u);
    // Besides returning the position, the lambda checks that every resulting object has exactly
    // one instance and one volume.
    const auto x = [&](size_t i) {
        EXPECT_EQ(model.objects[i]->instances.size(), 1u);
        EXPECT_EQ(model.objects[i]->volumes.size(), 1u);
        return model.objects[i]->instances[0]->transformation.get_offset().x();
    };
    // The first instance stays with the original object. The others are taken off from the end and
    // appended as new objects, so 30 comes before 20.
    EXPECT_DOUBLE_EQ(x(0), 10.);
    EXPECT_DOUBLE_EQ(x(1), 30.);
    EXPECT_DOUBLE_EQ(x(2), 20.);
}

TEST_F(ProjectLoadDriver, ExtrudersOutsideTheFilamentsBecomeTheFirst) {
    // The number of filament names sets the valid range. Three names allow extruders 1 to 3, and
    // they have to be in the configuration before the load begins.
    config.put_owned_option("filament_settings_id", std::make_unique<ConfigOptionStrings>(
                                                        std::vector<std::string>{"a", "b", "c"}));
    std::string resources, build, settings;
    // One value above the range, one below it and one inside it.
    const int extruders[] = {4, 0, 2};
    for (int i = 1; i <= 3; ++i) {
        resources += component_object(i, "o" + std::to_string(i));
        build += build_item(i, std::to_string(20 * i) + " 0 0");
        // The part asks for extruder 3, which is in range. If it is missing after the load, the
        // reason is that the volume is alone in its object and not that the number was invalid.
        settings += "<object id=\"" + std::to_string(i) + "\"><metadata key=\"extruder\" value=\"" +
                    std::to_string(extruders[i - 1]) + "\"/><part id=\"" + std::to_string(100 + i) +
                    "\" subtype=\"normal_part\"><metadata key=\"extruder\" value=\"3\"/></part>"
                    "</object>";
    }
    const std::string path = write({{"_rels/.rels", driver_package_rels()},
                                    {"3D/3dmodel.model", driver_model(resources, build)},
                                    {"Metadata/model_settings.config", driver_settings(settings)}});
    ASSERT_TRUE(load(path)) << errors();
    ASSERT_EQ(model.objects.size(), 3u);
    std::vector<int32_t> found;
    for (const ModelObject* object : model.objects) {
        found.push_back(object->config.config.get_option("extruder")->getInt());
        // A lone volume prints with its object's filament.
        EXPECT_EQ(object->volumes[0]->config.config.get_option("extruder"), nullptr);
    }
    // The 4 and the 0 both become 1, and the valid 2 is kept.
    EXPECT_EQ(found, (std::vector<int32_t>{1, 1, 2}));
}

TEST_F(ProjectLoadDriver, LoneVolumeOffsetMovesIntoTheInstance) {
    // The first object's component is shifted by 10 along x inside the object, while the second
    // object's component is not shifted. This shows the correction next to a case that needs none.
    const std::string path =
        write({{"_rels/.rels", driver_package_rels()},
               {"3D/3dmodel.model",
                driver_model(component_object(1, "moved", "10 0 0") + component_object(2, "still"),
                             build_item(1, "50 50 0") + build_item(2, "0 50 0"))}});
    ASSERT_TRUE(load(path)) << errors();
    ASSERT_EQ(model.objects.size(), 2u);
    const ModelObject& moved = *model.objects[0];
    // The component offset 10 0 0 is added to the build offset 50 50 0. The part stays where it
    // was in the scene, now placed by the instance alone.
    EXPECT_TRUE(moved.instances[0]->transformation.get_offset().isApprox(Vec3d(60, 50, 0)));
    // The volume's own offset has to become zero at the same time, or the 10 would be counted
    // twice.
    EXPECT_TRUE(moved.volumes[0]->get_transformation().get_offset().isZero());
    EXPECT_TRUE(
        model.objects[1]->instances[0]->transformation.get_offset().isApprox(Vec3d(0, 50, 0)));
    // Every part remembers the project it came from.
    EXPECT_EQ(moved.volumes[0]->source.input_file, path);
    // The source also keeps the index of the object within the project, counted from zero, so the
    // second object has 1.
    EXPECT_EQ(model.objects[1]->volumes[0]->source.object_idx, 1);
}

TEST_F(ProjectLoadDriver, PlatesMustBeNumberedWithoutGaps) {
    // Writes a project whose first plate is always number 1 and whose second plate gets the number
    // passed in, so the two loads differ in that one value.
    const auto project = [&](const std::string& second_plate, const std::string& name) {
        return write(
            {{"_rels/.rels", driver_package_rels()},
             {"3D/3dmodel.model", driver_model(component_object(1, "a") + component_object(2, "b"),
                                               build_item(1, "0 0 0") + build_item(2, "30 0 0"))},
             {"Metadata/model_settings.config",
              driver_settings(R"(<plate><metadata key="plater_id" value="1"/>
                          <metadata key="thumbnail_file" value="Metadata/plate_1.png"/>
                          <model_instance><metadata key="object_id" value="1"/><metadata key="instance_id" value="0"/><metadata key="identify_id" value="77"/></model_instance>
                          <model_instance><metadata key="object_id" value="2"/><metadata key="instance_id" value="5"/><metadata key="identify_id" value="78"/></model_instance>
                          </plate><plate><metadata key="plater_id" value=")" +
                              second_plate + R"("/></plate>)")}},
            name);
    };
    ASSERT_TRUE(load(project("2", "two.3mf"))) << errors();
    ASSERT_EQ(plates.size(), 2u);
    // Plates are numbered from one in the settings and from zero in the loaded list.
    EXPECT_EQ(plates[0]->plate_index, 0);
    EXPECT_EQ(plates[1]->plate_index, 1);
    // The path from the archive is turned into one below the backup folder. This project contains
    // no such picture, so the path is set whether or not a file is there.
    EXPECT_EQ(plates[0]->thumbnail_file, backup.dir().string() + "/Metadata/plate_1.png");
    // The plate has no key for this file, and its path stays empty instead of becoming the bare
    // backup folder.
    EXPECT_EQ(plates[0]->top_file, "");
    // The identify id of the plate entry ends up on the instance that the entry names.
    EXPECT_EQ(model.objects[0]->instances[0]->loaded_id, 77u);
    // The entry naming a missing instance is skipped, the others applied.
    EXPECT_EQ(model.objects[1]->instances[0]->loaded_id, 0u);

    start_over();
    // Number 3 directly after number 1 leaves a gap, and that fails the whole load.
    EXPECT_FALSE(load(project("3", "gap.3mf")));
    EXPECT_EQ(errors(), "invalid plate index\n");
}

} // namespace
} // namespace Plyvex

namespace Plyvex {
namespace {

// Five split parts named by the start part's relationships; `part` changes
// the text of a part (an empty result leaves it out of the archive).
DriverEntries split_project(const std::function<std::string(int, std::string)>& part) {
    // The relationships, the wrapper objects and the build items are collected during the loop,
    // because the main model and its relationships can be written only when all five parts are
    // known.
    std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                       "relationships\">";
    std::string resources, build;
    DriverEntries entries{{"_rels/.rels", driver_package_rels()}};
    for (int i = 1; i <= 5; ++i) {
        // The path begins with a slash in the relationships and in the component, while the
        // archive entry is stored without it. For i = 3 the path is /3D/Objects/o3.model, and
        // wrapper object 13 is placed at x 90.
        const std::string path = "/3D/Objects/o" + std::to_string(i) + ".model";
        rels += "<Relationship Target=\"" + path + "\" Id=\"r" + std::to_string(i) +
                "\" Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>";
        // Every part calls its mesh object 1, so a component can be resolved only by path and id
        // together.
        resources += "<object id=\"" + std::to_string(10 + i) +
                     "\" type=\"model\"><components><component p:path=\"" + path +
                     "\" objectid=\"1\"/></components></object>";
        build += build_item(10 + i, std::to_string(30 * i) + " 50 0");
        // Each part defines a colour group with the same id, 5, and a different colour. The colour
        // that survives the merge tells which part was taken first.
        std::string text =
            part(i, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
                        "<model unit=\"millimeter\" xmlns=\"http://schemas.microsoft."
                        "com/3dmanufacturing/core/2015/02\"><resources>"
                        "<m:colorgroup id=\"5\"><m:color color=\"#C" +
                        std::to_string(i) + "\"/></m:colorgroup><object id=\"1\" type=\"model\">" +
                        driver_mesh(5) + "</object></resources><build/></model>");
        // Leaving out the entry does not remove its relationship or its component, so the project
        // then refers to a part that is not there.
        if (!text.empty())
            entries.emplace_back(path.substr(1), std::move(text));
    }
    entries.emplace_back("3D/_rels/3dmodel.model.rels", rels + "</Relationships>");
    entries.emplace_back("3D/3dmodel.model", driver_model(resources, build));
    return entries;
}

size_t split_objects_read(const _ZNS_3MF_Importer& importer) {
    // Split parts use object id 1 and the wrapper objects use 11 to 15, so counting id 1 gives the
    // number of parts whose mesh was read.
    return size_t(std::count_if(importer.current_objects.begin(), importer.current_objects.end(),
                                [](const auto& entry) { return entry.first.id == 1; }));
}

TEST_F(ProjectLoadDriver, SplitPartsReadInParallelAndMergedInFileOrder) {
    ASSERT_TRUE(load(write(split_project([](int, std::string text) { return text; })))) << errors();
    EXPECT_EQ(model.objects.size(), 5u);
    // All five parts define group 5. The colour of the first part has to win however the reading
    // threads finish, which shows that merging follows the file order.
    EXPECT_EQ(importer->colour_groups.at(5), "#C1");
    for (const ModelObject* object : model.objects)
        EXPECT_EQ(object->volumes.size(), 1u);
}

// Everything a load puts into the model's objects, floats exact.
std::string loaded_model_text(const Model& loaded) {
    std::ostringstream text;
    // Default output rounds to six digits and could hide a small difference between two loads.
    // Hexadecimal output keeps the full value.
    text << std::hexfloat;
    const auto mesh = [&](const TriangleMesh& m) {
        for (const Vec3f& v : m.its.vertices)
            text << v.x() << ' ' << v.y() << ' ' << v.z() << ';';
        for (const Vec3i32& f : m.its.indices)
            text << f[0] << ' ' << f[1] << ' ' << f[2] << ';';
        text << m.stats.number_of_facets << ' ' << m.stats.volume << '\n';
    };
    for (const ModelObject* object : loaded.objects) {
        // An object without an extruder is written as a dash, so a missing setting differs from
        // any value.
        const ConfigOption* extruder = object->config.config.get_option("extruder");
        text << "object " << object->name << ' ' << (extruder ? extruder->serialize() : "-")
             << '\n';
        for (const ModelInstance* instance : object->instances)
            text << "instance " << instance->transformation.get_matrix().matrix() << '\n';
        for (const ModelVolume* volume : object->volumes) {
            text << "volume " << volume->name << ' ' << volume->get_matrix().matrix() << '\n';
            mesh(volume->mesh());
            // A volume without a hull adds no text here, so a caller comparing two models has to
            // check separately that the hulls exist.
            if (volume->get_convex_hull())
                mesh(*volume->get_convex_hull());
        }
    }
    return text.str();
}

// The split parts are read, and their meshes and hulls built, on worker
// threads: the model must not depend on how many.
TEST_F(ProjectLoadDriver, SplitProjectLoadsTheSameModelOnOneAndEightThreads) {
    const std::string path = write(split_project([](int i, std::string text) {
        // Each part a mesh of its own size, so that a mix-up shows.
        const std::string from = "<mesh>";
        // Everything from the mesh tag to the end is replaced, so the closing tags have to be
        // supplied again. The sizes run from 3 for the first part to 7 for the fifth.
        return text.replace(text.find(from), std::string::npos,
                            driver_mesh(2. + i) + "</object></resources><build/></model>");
    }));
    std::string texts[2];
    for (int run = 0; run < 2; ++run) {
        start_over();
        // The arena caps the number of threads, one in the first run and eight in the second. The
        // load has to run inside execute, since parallel work started there stays within that cap.
        tbb::task_arena arena(run == 0 ? 1 : 8);
        ASSERT_TRUE(arena.execute([&] { return load(path); })) << errors();
        ASSERT_EQ(model.objects.size(), 5u);
        // If both runs had built no hulls, their texts would still be equal. Requiring a hull for
        // each object rules that out.
        for (const ModelObject* object : model.objects)
            ASSERT_TRUE(object->volumes.front()->get_convex_hull());
        texts[run] = loaded_model_text(model);
    }
    EXPECT_EQ(texts[0], texts[1]);
}

TEST_F(ProjectLoadDriver, FailingSplitPartFailsTheLoadWhileTheOthersAreRead) {
    // The third part is cut off halfway through its text, which leaves XML that cannot be parsed
    // to its end.
    const std::string broken = write(split_project([](int i, std::string text) {
                                         return i == 3 ? text.substr(0, text.size() / 2) : text;
                                     }),
                                     "broken.3mf");
    EXPECT_FALSE(load(broken));
    std::string text = errors();
    // Two messages are expected for one part: the parser's with the position, naming the entry
    // without a leading slash, and the loader's with the path as the relationship gives it.
    EXPECT_NE(text.find("while parsing '3D/Objects/o3.model' at line"), std::string::npos) << text;
    EXPECT_NE(text.find("Archive does not contain a valid model for /3D/Objects/o3.model"),
              std::string::npos)
        << text;
    // One bad part fails the load as a whole, but the other four are still read and kept in the
    // importer.
    EXPECT_EQ(split_objects_read(*importer), 4u);

    start_over();
    const std::string missing =
        write(split_project([](int i, std::string text) { return i == 3 ? std::string() : text; }),
              "missing.3mf");
    EXPECT_FALSE(load(missing));
    text = errors();
    EXPECT_NE(text.find("File /3D/Objects/o3.model not found from archive\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Archive does not contain a valid model for /3D/Objects/o3.model\n"),
              std::string::npos)
        << text;
    // A missing part is handled like a broken one: the load fails and the remaining four parts are
    // present.
    EXPECT_EQ(split_objects_read(*importer), 4u);
}

// Object 1 of two parts and object 2 of one; the cut record of object 1
// names its second part as a connector, and a part it does not have.
TEST_F(ProjectLoadDriver, CutInformationReachesTheLoadedObjects) {
    // The mesh ids 201 and 202 stay clear of 102, which component_object uses for the mesh of
    // object 2. The smaller mesh is raised by 10 along z.
    const std::string two_parts =
        "<object id=\"201\" type=\"model\">" + driver_mesh(10) +
        "</object><object id=\"202\" type=\"model\">" + driver_mesh(4) +
        "</object><object id=\"1\" type=\"model\" name=\"cut\"><components>"
        "<component objectid=\"201\"/><component objectid=\"202\" "
        "transform=\"1 0 0 0 1 0 0 0 1 0 0 10\"/></components></object>";
    const std::string path = write(
        {{"_rels/.rels", driver_package_rels()},
         {"3D/3dmodel.model", driver_model(two_parts + component_object(2, "whole"),
                                           build_item(1, "50 50 0") + build_item(2, "90 50 0"))},
         {"Metadata/cut_information.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<objects>
 <object id="1">
  <cut_id id="7" check_sum="3" connectors_cnt="1"/>
  <connectors>
   <connector volume_id="1" type="2" r_tolerance="0.1" h_tolerance="0.2"/>
   <connector volume_id="5" type="1" r_tolerance="0" h_tolerance="0"/>
  </connectors>
 </object>
</objects>
)"}});
    ASSERT_TRUE(load(path)) << errors();
    // Volume ids in the record count from zero, so 1 is the second part, while 5 is beyond the two
    // that exist. That connector is reported and skipped, and the load still succeeds.
    EXPECT_EQ(errors(), "Invalid connector is found\n");
    ASSERT_EQ(model.objects.size(), 2u);
    const ModelObject& cut = *model.objects[0];
    EXPECT_EQ(cut.cut_id.id(), 7u);
    EXPECT_EQ(cut.cut_id.check_sum, 3u);
    EXPECT_EQ(cut.cut_id.connectors_cnt, 1u);
    ASSERT_EQ(cut.volumes.size(), 2u);
    // No connector names volume 0, so it has to stay an ordinary part.
    EXPECT_FALSE(cut.volumes[0]->cut_info.is_connector);
    const CutInfo& connector = cut.volumes[1]->cut_info;
    EXPECT_TRUE(connector.is_connector);
    EXPECT_EQ(connector.connector_type, 2);
    EXPECT_FLOAT_EQ(connector.radius_tolerance, 0.1f);
    EXPECT_FLOAT_EQ(connector.height_tolerance, 0.2f);
    // An object without a record keeps the identity of an uncut object.
    EXPECT_EQ(model.objects[1]->cut_id.id(), 0u);
    EXPECT_FALSE(model.objects[1]->volumes[0]->cut_info.is_connector);
}

// Embedded presets of the three kinds come out of the load in archive order;
// a load that skips the settings leaves them out.
TEST_F(ProjectLoadDriver, EmbeddedPresetsReachTheLoadsOutput) {
    // The first preset is INI text and the others are JSON. The print and process entries are both
    // of the process type, with a filament and a machine preset between them.
    const std::string path = write({
        {"_rels/.rels", driver_package_rels()},
        {"3D/3dmodel.model", driver_model(component_object(1, "a"), build_item(1, "50 50 0"))},
        {"Metadata/print_setting_1.config", "print_settings_id = Fine\nlayer_height = 0.12\n"},
        {"Metadata/filament_settings_1.config", R"({"filament_settings_id": ["Red PLA"]})"},
        {"Metadata/machine_settings_1.config",
         R"({"printer_settings_id": "Box", "nozzle_diameter": ["0.6"]})"},
        {"Metadata/process_settings_2.config",
         R"({"print_settings_id": "Draft", "layer_height": "0.3"})"},
    });
    ASSERT_TRUE(load(path)) << errors();
    ASSERT_EQ(presets.size(), 4u) << errors();
    // The expected list mixes the types on purpose. If the presets were grouped by type, Draft
    // would come directly after Fine.
    const std::tuple<std::string, int32_t, std::string> expected[] = {
        {"Fine", ptProcess, "Metadata/print_setting_1.config"},
        {"Red PLA", ptFilament, "Metadata/filament_settings_1.config"},
        {"Box", ptMachine, "Metadata/machine_settings_1.config"},
        {"Draft", ptProcess, "Metadata/process_settings_2.config"}};
    for (size_t i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(presets[i]->name, std::get<0>(expected[i]));
        EXPECT_EQ(presets[i]->type, std::get<1>(expected[i])) << presets[i]->name;
        EXPECT_EQ(presets[i]->file, std::get<2>(expected[i]));
        EXPECT_TRUE(presets[i]->project_embedded);
    }
    // Each record has to hold its own values: the two process presets set different layer heights,
    // and neither may take over the other's.
    EXPECT_EQ(presets[0]->config.serialize_option("layer_height"), "0.12");
    EXPECT_EQ(presets[2]->config.serialize_option("nozzle_diameter"), "0.6");
    EXPECT_EQ(presets[3]->config.serialize_option("layer_height"), "0.3");

    start_over();
    // The list belongs to the fixture and still holds the four presets of the first load, so it is
    // emptied to make the check below meaningful.
    presets.clear();
    // Set on the new importer, after start_over. It switches off the settings, while the object
    // itself is still loaded.
    importer->load_config = false;
    ASSERT_TRUE(load(path)) << errors();
    EXPECT_TRUE(presets.empty());
    EXPECT_EQ(model.objects.size(), 1u);
}

// The model's archive entry with the reader installed, as a host reaches it.
TEST_F(ProjectLoadDriver, ProjectsReachTheModelsArchiveEntry) {
    // Installs the project reader behind the general archive entry, which is called by the lambda
    // below, so this has to come first.
    install_project_files();
    // Gives every read its own configuration and lists. An exception is turned into the failure
    // text and leaves the model pointer empty, so the caller can test either.
    const auto read = [&](const std::string& path, std::string& failure) {
        DynamicPrintConfig read_config;
        SubstitutionLog read_log;
        int32_t file_type = -1;
        PlateDataList read_plates;
        ProjectPresets read_presets;
        SemverRecord version;
        std::unique_ptr<Model> read_model;
        try {
            read_model = read_model_from_archive(path, read_config, read_log, file_type,
                                                 LoadAddDefaultInstances, read_plates, read_presets,
                                                 version, nullptr, nullptr);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // The plates are counted before the lists are released, since the count is all that the
        // tests need from them.
        const size_t plate_count = read_plates.size();
        release_project_lists(read_plates, read_presets);
        return std::make_tuple(std::move(read_model), file_type, plate_count);
    };
    std::string failure;
    const std::string ours = write(
        {{"_rels/.rels", driver_package_rels()},
         {"3D/3dmodel.model", driver_model(component_object(1, "a") + component_object(2, "b"),
                                           build_item(1, "50 50 0") + build_item(2, "90 50 0"))},
         {"Metadata/model_settings.config",
          driver_settings(R"(<plate><metadata key="plater_id" value="1"/></plate>
                             <plate><metadata key="plater_id" value="2"/></plate>)")}},
        "ours.3mf");
    // No failure is expected here. Its text is printed only if the model comes back empty.
    auto [loaded, type, plate_count] = read(ours, failure);
    ASSERT_TRUE(loaded) << failure;
    EXPECT_EQ(type, ProjectFileRecognised);
    EXPECT_EQ(plate_count, 2u);
    EXPECT_EQ(loaded->objects.size(), 2u);
    // The object remembers the file it was read from, with the full path passed to the load.
    EXPECT_EQ(loaded->objects[0]->input_file, ours);
    // Every load gives the model its backup folder.
    EXPECT_TRUE(fs::is_directory(loaded->backup_path + "/3D/Objects"));

    // This sample comes from an optional system package. Skipping ends the test at that point, so
    // the checks from there on run only where the sample is installed.
    const std::string box = "/usr/share/assimp/models/3MF/box.3mf";
    if (!fs::exists(box))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    auto [foreign, foreign_type, foreign_plates] = read(box, failure);
    ASSERT_TRUE(foreign) << failure;
    // The file loads, but its type says that it is not one of our projects.
    EXPECT_EQ(foreign_type, ProjectFileUnrecognised);
    ASSERT_EQ(foreign->objects.size(), 1u);
    // A record without a name gives the object its place in the list.
    EXPECT_EQ(foreign->objects[0]->name, "Object_1");
    // A box has six faces of two triangles each, which makes 12.
    EXPECT_EQ(foreign->objects[0]->volumes[0]->mesh().its.indices.size(), 12u);

    // A path that does not exist gives no model, and the exception carries a general text without
    // the file name.
    EXPECT_FALSE(std::get<0>(read(scratch.path("absent.3mf"), failure)));
    EXPECT_EQ(failure, "Loading of a model file failed.");
}

// Loads through the format alone, with the system temporary folder pointed
// at a scratch folder and no backup manager installed.
class SharedTemporaryFolder : public ::testing::Test {
protected:
    // The hooks are global to the process, so the installed ones are saved before they are
    // replaced with empty ones.
    SharedTemporaryFolder() : saved_hooks(model_backup_hooks()) {
        // The variable may be unset, which is not the same as being empty. The optional keeps that
        // difference for the destructor.
        if (const char* old = std::getenv("TMPDIR"))
            saved_tmpdir = old;
        setenv("TMPDIR", scratch.dir().c_str(), 1);
        set_model_backup_hooks({});
    }
    ~SharedTemporaryFolder() override {
        // Both the hooks and the environment are put back before the members are destroyed, so the
        // scratch folder is removed only after the variable no longer points to it.
        set_model_backup_hooks(saved_hooks);
        if (saved_tmpdir)
            setenv("TMPDIR", saved_tmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    fs::path user_folder() const {
        // The name contains the user id, so each user has a separate folder below the shared
        // temporary one.
        return scratch.dir() / ("tarnslicer_model_" + std::to_string(::getuid()));
    }
    // A project of one object with its settings and a plate picture; the
    // picture is stored as `picture` with `unicode_path` as its decoded name.
    std::string project(const std::string& path,
                        const std::string& picture = "Metadata/plate_1.png",
                        const std::string& unicode_path = {}, size_t copies = 1) {
        std::vector<project_test::SideEntry> entries = {
            {"_rels/.rels", driver_package_rels()},
            {"3D/3dmodel.model", driver_model(component_object(1, "a"), build_item(1, "50 50 0"))},
            {"Metadata/project_settings.config",
             R"({"name": "project_settings", "layer_height": "0.16"})"}};
        // The first copy uses the requested name and later ones are numbered from plate_2. The
        // decoded name, when given, is applied to every copy.
        for (size_t k = 0; k < copies; ++k)
            entries.push_back(
                {k == 0 ? picture : "Metadata/plate_" + std::to_string(k + 1) + ".png",
                 "picture bytes", unicode_path});
        project_test::SideFileArchive archive(entries);
        // The bytes of the archive in memory are written out unchanged, which keeps a decoded name
        // that differs from the stored one. The unnamed stream closes at the end of the statement,
        // so the file is complete on return.
        std::ofstream(path, std::ios::binary) << archive.archive().memory->bytes;
        return path;
    }

    testing_support::ScratchDir scratch{"shared_tmp"};
    ModelBackupHooks saved_hooks;
    std::optional<std::string> saved_tmpdir;
    DynamicPrintConfig config;
    SubstitutionLog substitutions;
    ProjectLoadOutput output;
};

TEST_F(SharedTemporaryFolder, ARefusedUserFolderIsNeverUsed) {
    // The place where the user's folder belongs is taken by a link to another folder. A load that
    // accepted it would put its copies into elsewhere.
    const fs::path elsewhere = scratch.dir() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, user_folder());
    const std::string path = project(scratch.path("p.3mf"));
    std::string folder;
    {
        Model model;
        ASSERT_TRUE(load_project_3mf(path, &config, &substitutions, &model, output));
        // The path is remembered outside the block because the model is destroyed at its end, and
        // the folder is expected to disappear with it.
        folder = model.backup_path;
        // The load does not fail when the user's folder is refused. It uses a different folder
        // that is not below the refused one.
        EXPECT_FALSE(path_is_below(folder, user_folder())) << folder;
        EXPECT_TRUE(fs::exists(folder + "/Metadata/plate_1.png"));
    }
    EXPECT_EQ(config.serialize_option("layer_height"), "0.16");
    // Nothing went through the link, and nothing is left behind.
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(SharedTemporaryFolder, LoadsLeaveNothingBehind) {
    const std::string path = project(scratch.path("p.3mf"));
    for (int load = 0; load < 3; ++load) {
        // The model is local to the loop, so each pass ends with its destruction and the removal
        // of its backup folder.
        Model model;
        ASSERT_TRUE(load_project_3mf(path, &config, &substitutions, &model, output));
        EXPECT_TRUE(fs::exists(model.backup_path + "/Metadata/plate_1.png"));
    }
    // The user's folder stays, empty.
    EXPECT_TRUE(fs::is_empty(user_folder()));
}

TEST_F(SharedTemporaryFolder, EntriesAreMatchedAndWrittenUnderOneName) {
    // Stored as a plate picture, decoded as the backup's own lock file.
    const std::string path = project(scratch.path("p.3mf"), "Metadata/harmless3.png", "lock.txt");
    Model model;
    // The load succeeds, and what happened to the picture has to be seen from the two files
    // checked below.
    ASSERT_TRUE(load_project_3mf(path, &config, &substitutions, &model, output));
    std::ifstream lock(model.backup_path + "/lock.txt");
    std::string text;
    std::getline(lock, text);
    // The lock file holds the id of the running process. The words "picture bytes" here would mean
    // that the entry had been written over it.
    EXPECT_EQ(text, std::to_string(::getpid()));
    // The entry was not written under its stored name either, so one name decides both whether an
    // entry is copied and where it goes.
    EXPECT_FALSE(fs::exists(model.backup_path + "/Metadata/harmless3.png"));
}

TEST_F(SharedTemporaryFolder, TheCopiesOfOneLoadHaveATotalCap) {
    const std::string path = project(scratch.path("p.3mf"), "Metadata/plate_1.png", {}, 3);
    ProjectLoadOptions options;
    options.limits.backup_total_bytes = 30; // room for two 13-byte pictures
    Model model;
    // Reaching the cap does not fail the load. Two pictures make 26 bytes and fit, while a third
    // would make 39, so that one is left out.
    ASSERT_TRUE(load_project_3mf(path, &config, &substitutions, &model, output, options));
    EXPECT_TRUE(fs::exists(model.backup_path + "/Metadata/plate_2.png"));
    EXPECT_FALSE(fs::exists(model.backup_path + "/Metadata/plate_3.png"));
}

TEST_F(SharedTemporaryFolder, RestoreTakesOnlyBackupFoldersBelowTheRoot) {
    ProjectLoadOptions restore;
    restore.restore = true;
    // A folder with a lock file, but outside the backup root.
    const fs::path outside = scratch.dir() / "outside";
    fs::create_directory(outside);
    // The lock file makes this folder look like a backup, so the refusal has to rest on where the
    // folder is.
    std::ofstream(outside / "lock.txt") << "1";
    const std::string stray = project((outside / "p.3mf").string());
    {
        Model model;
        EXPECT_FALSE(load_project_3mf(stray, &config, &substitutions, &model, output, restore));
        // After a refusal the model must not have taken the folder as its own, and the check after
        // the block confirms that destroying the model removed nothing there.
        EXPECT_TRUE(model.backup_path.empty());
    }
    EXPECT_TRUE(fs::exists(outside / "lock.txt"));
    // A backup folder of ours is restored.
    std::string folder;
    {
        Model maker;
        // Asking for the path creates a real backup folder below the root. Detaching then makes
        // the model let go of it, so the folder is still there when the model is destroyed.
        folder = maker.get_backup_path();
        maker.set_backup_path("detach");
    }
    const std::string backup = project(folder + "/backup.3mf");
    Model model;
    EXPECT_TRUE(load_project_3mf(backup, &config, &substitutions, &model, output, restore));
    // A restored model goes on using the folder its project lies in and does not get a new one.
    EXPECT_EQ(model.backup_path, folder);
}

} // namespace
} // namespace Plyvex
