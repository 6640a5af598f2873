/*
 * Tests the layer that runs the engine on behalf of the host, from small decisions about colours
 * and printers up to complete slicing runs. The early tests call single helpers on hand-built
 * configurations, models and meshes. The run tests go in by two ways, a whole scene or a print
 * with its model and configuration, and read the outcome from a RecordingTracer and the files left
 * in a scratch directory. Failures inside a run reach the tracer as messages, whereas the helper
 * for slicing failures throws a VxSliceException.
 */
#include <stratum/VxSliceException.h>

#include "engine_api/MeshConversion.hpp"
#include "engine_api/SceneModel.hpp"
#include "engine_api/SliceDriver.hpp"

#include "engine/config/DynamicConfig.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include "testing/RecordingTracer.hpp"
#include "testing/ScratchDir.hpp"

#include <scrivo/KVLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

// The colours are one text with semicolons between filaments; an empty stretch is a filament with
// no colour.
Plyvex::DynamicPrintConfig slice_driver_colours(const std::string& colours) {
    Plyvex::DynamicPrintConfig config;
    Plyvex::config_set_option_text(&config, "default_filament_colour", colours);
    return config;
}

// Puts one object per kind on plate 0, with the kind stored in the field the colour check reads.
std::map<int32_t, stratum::PlateInfo> slice_driver_plates(std::initializer_list<int> kinds) {
    std::map<int32_t, stratum::PlateInfo> plates;
    for (int kind : kinds) {
        stratum::PlateObjectInfo info;
        info.first = kind;
        plates[0].objects.push_back(info);
    }
    // A later plate never counts.
    plates[5].objects.push_back(stratum::PlateObjectInfo{0, 2, 0, "", ""});
    return plates;
}

TEST(ApiSliceDriver, PrinterFlags) {
    struct Case {
        const char* colours;
        std::initializer_list<int> plate_kinds;
        bool multi;
    };
    // Two filled colours settle the answer without plates. With one filled, a lone kind 1 on the
    // first plate means a single colour, while 1 with 2, or a lone 0, means several. No colours
    // and no plates give false.
    const Case cases[] = {
        {"#FF0000;;#00FF00", {}, true}, // two filled of three
        {"#FF0000;", {1}, false},       // one filled: the first plate decides
        {"#FF0000;", {1, 2}, true},     {"#FF0000;", {0}, true}, {"", {}, false},
    };
    for (const Case& c : cases) {
        // An empty list stands for no plates at all; the helper would still have added plate 5.
        const auto plates = c.plate_kinds.size() ? slice_driver_plates(c.plate_kinds)
                                                 : std::map<int32_t, stratum::PlateInfo>();
        EXPECT_EQ(stratum::detect_multi_color(slice_driver_colours(c.colours), plates), c.multi)
            << c.colours;
    }

    Plyvex::DynamicPrintConfig config;
    // A configuration without a printer model must be answered with false, not with an exception.
    EXPECT_FALSE(stratum::is_maker_series_printer(config));
    Plyvex::config_set_option_text(&config, "printer_model", "Plyvex Forge M");
    EXPECT_TRUE(stratum::is_maker_series_printer(config));
    Plyvex::config_set_option_text(&config, "printer_model", "Mirel 3");
    EXPECT_FALSE(stratum::is_maker_series_printer(config));

    Plyvex::config_set_option_text(&config, "material_flow_dependent_temperature", "1");
    Plyvex::Print print;
    testing_support::RecordingTracer tracer;
    // All three calls return false, so the message is what tells them apart: it appears once the
    // print is marked as multi-coloured. The last call shows that a null tracer is accepted.
    EXPECT_FALSE(stratum::notify_flow_temperature_off(config, print, &tracer));
    EXPECT_TRUE(tracer.messages.empty());
    print.set_multi_colour(true);
    EXPECT_FALSE(stratum::notify_flow_temperature_off(config, print, &tracer));
    EXPECT_EQ(tracer.messages, std::vector<std::string>{
                                   "@@Multi color slicing has turned off automatic temperature."});
    EXPECT_FALSE(stratum::notify_flow_temperature_off(config, print, nullptr));
}

TEST(ApiSliceDriver, SlicingFailuresNameTheModelObject) {
    Plyvex::Model model;
    Plyvex::ModelObject& object = *model.add_object();
    object.add_volume(Plyvex::TriangleMesh(Plyvex::test::cube(10, Plyvex::Vec3f(0, 0, 5))));
    object.add_instance();
    Plyvex::DynamicPrintConfig config;
    // Fills in the options the empty configuration lacks before the print is set up from it.
    stratum::add_missing_print_options(config);
    Plyvex::Print print;
    print.apply(model, config);
    ASSERT_EQ(print.objects().size(), 1u);
    // A slicing error carries the id of the print object, but the host knows the model object, so
    // the two ids are read here to check the translation from one to the other.
    const uint64_t print_object = print.objects()[0]->id();
    const uint64_t model_object = print.objects()[0]->model_object()->id();

    // Turns the outcome into a pair of message and object id that can be compared in one step.
    // Exceptions of other types pass through the lambda and fail the test.
    auto failure = [&print](const std::function<void()>& process) {
        try {
            stratum::process_reporting_failures(print, process);
        } catch (const stratum::VxSliceException& error) {
            return std::make_pair(std::string(error.what()), error.objectId());
        }
        return std::make_pair(std::string("no failure"), uint64_t(0));
    };
    EXPECT_EQ(failure([&] { throw Plyvex::SlicingError("empty layers", print_object); }),
              std::make_pair(std::string("empty layers"), model_object));
    // The print has a single object, so this id belongs to nothing; the message is kept and the
    // object id falls back to 0.
    EXPECT_EQ(failure([&] { throw Plyvex::SlicingError("gone", print_object + 1000); }),
              std::make_pair(std::string("gone"), uint64_t(0)));
    // From a collection of errors the first one supplies both the message and the object.
    EXPECT_EQ(failure([&] {
                  throw Plyvex::SlicingErrors(std::vector<Plyvex::SlicingError>{
                      Plyvex::SlicingError("first", print_object), Plyvex::SlicingError("second")});
              }),
              std::make_pair(std::string("first"), model_object));
    // An exception that is not a slicing error keeps its own type on the way out.
    EXPECT_THROW(stratum::process_reporting_failures(
                     print, [] { throw std::invalid_argument("configuration"); }),
                 std::invalid_argument);
}

TEST(ApiSliceDriver, MeshesAreSetOnTheBedUnlessSunk) {
    struct Case {
        float lowest;
        double expected;
    };
    // The cube has side 10 and its centre 5 above the lowest value, so its bottom starts at 5,
    // -0.0005 or -2. The floating one is lowered to 0, the one a hair below the bed is lifted to
    // 0, and the one sunk by 2 stays where it is.
    for (const Case& c : {Case{5, 0}, Case{-0.0005f, 0}, Case{-2, -2}}) {
        stratum::SliceCore::Meshes meshes{
            std::shared_ptr<trimesh::TriMesh>(stratum::indexed_mesh_to_trimesh(
                Plyvex::test::cube(10, Plyvex::Vec3f(0, 0, c.lowest + 5))))};
        Plyvex::Model model;
        const Plyvex::ModelObject& object = stratum::add_meshes_as_object(model, meshes);
        ASSERT_EQ(object.volumes.size(), 1u);
        // The tolerance is far below 0.0005, so a mesh left at that depth would not pass as lying
        // on the bed.
        EXPECT_NEAR(object.instance_min_z(0), c.expected, 1e-6) << c.lowest;
    }
    Plyvex::Model model;
    EXPECT_TRUE(stratum::add_meshes_as_object(model, {}).volumes.empty());
}

TEST(ApiSliceDriver, LayerHeightServicesReadTheSettingsOwnEntries) {
    stratum::EngineSliceCore core;
    stratum::SliceCore::Meshes meshes{std::shared_ptr<trimesh::TriMesh>(
        stratum::indexed_mesh_to_trimesh(Plyvex::test::cube(10, Plyvex::Vec3f(0, 0, 5))))};
    stratum::Settings parent;
    parent.add("layer_height", "0.5");
    stratum::Settings settings;
    settings.setParent(&parent);
    settings.add("initial_layer_print_height", "0.3");
    // An unknown key must not stop the layer height services.
    settings.add("no_such_option", "1");
    // The parent's layer height is not seen: the default 0.2 mm applies.
    const std::vector<double> profile = core.update_profile_for_meshes(settings, meshes, {});
    ASSERT_FALSE(profile.empty());
    const std::vector<double> layers = core.object_layers_for_meshes(settings, meshes, profile);
    ASSERT_GE(layers.size(), 4u);
    // The values come in pairs of bottom and top. The first layer ends at 0.3, the store's own
    // entry, and the second is 0.2 thick, not the parent's 0.5. The top can only be near 10, since
    // 48 further layers end at 9.9 and 49 at 10.1.
    EXPECT_NEAR(layers[1], 0.3, 1e-9);
    EXPECT_NEAR(layers[3] - layers[2], 0.2, 1e-9);
    EXPECT_NEAR(layers.back(), 10, 0.2);
    // Without meshes there is nothing to measure, and the profile is empty.
    EXPECT_TRUE(core.adaptive_profile_for_meshes(settings, {}, 0.5f).empty());
}

} // namespace

namespace {

// A 10 mm cube in the middle of the default bed, sliced to `gcode`.
std::shared_ptr<stratum::VxScene> slice_driver_cube_scene(const std::string& gcode) {
    auto scene = std::make_shared<stratum::VxScene>();
    const int group = scene->addOneGroup();
    scene->setGroupSceneObjectId(group, 31);
    // The slot index is produced while the arguments are evaluated, so the slot exists when the
    // mesh is set. The setter recentres the mesh and keeps the shift of (128, 128, 5) in the
    // object's transform, so the cube stays on the bed at that spot.
    scene->setOjbectMesh(group, scene->addObject2Group(group),
                         std::shared_ptr<trimesh::TriMesh>(stratum::indexed_mesh_to_trimesh(
                             Plyvex::test::cube(10, Plyvex::Vec3f(128, 128, 5)))));
    scene->setOutputGCodeFileName(gcode);
    return scene;
}

TEST(ApiSliceDriverRun, SceneRoadWritesTheParameterFileAndReportsCancellation) {
    testing_support::ScratchDir scratch;
    auto scene = slice_driver_cube_scene(scratch.path("cube.gcode"));
    // The name is glued to the folder text as it stands.
    scene->setTempDirectory(scratch.path("run_"));
    scene->baselineMode = 5; // no such mode: baselines stay off
    stratum::EngineSliceCore core;
    testing_support::RecordingTracer tracer(1); // asks to stop at the first report
    Plyvex::GCodeProcessorResult result;
    scrivo::ScopedCapture log;
    core.slice_scene(scene, tracer, result, stratum::SceneMeshes::Keep);
    // Stopping is reported as a failure text, not thrown. The parameter file is already there
    // because it is written before the run gives up, while no G-code file is left behind.
    EXPECT_EQ(tracer.failures, std::vector<std::string>{"User Cancelled@"});
    EXPECT_TRUE(std::filesystem::exists(scratch.path("run_kv_parameter.json")));
    EXPECT_FALSE(std::filesystem::exists(scratch.path("cube.gcode")));
    EXPECT_FALSE(log.contains("Input baseline"));
}

// The host's bar starts at 0 with the model, never goes back, and a run that
// wrote its G-code ends it full.
TEST(ApiSliceDriverRun, ProgressRunsFromTheModelToAFullBar) {
    testing_support::ScratchDir scratch;
    auto scene = slice_driver_cube_scene(scratch.path("cube.gcode"));
    stratum::EngineSliceCore core;
    testing_support::RecordingTracer tracer;
    Plyvex::GCodeProcessorResult result;
    // The meshes are kept because the same scene is sliced a second time below.
    core.slice_scene(scene, tracer, result, stratum::SceneMeshes::Keep);
    // The streamed text is evaluated when the check fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(tracer.failures.empty()) << tracer.failures.front();
    ASSERT_TRUE(std::filesystem::exists(scratch.path("cube.gcode")));
    ASSERT_GE(tracer.progress_values.size(), 3u);
    EXPECT_EQ(tracer.progress_values.front(), 0.f);
    EXPECT_EQ(tracer.messages.front(), "Preparing the model");
    EXPECT_TRUE(std::is_sorted(tracer.progress_values.begin(), tracer.progress_values.end()));
    EXPECT_EQ(tracer.progress_values.back(), 1.f);
    EXPECT_EQ(tracer.messages.back(), "Slicing finished");
    // The values are in ascending order, so a last but one below 1 means the full bar is reported
    // a single time, at the very end.
    EXPECT_LT(tracer.progress_values[tracer.progress_values.size() - 2], 1.f);

    // A run whose export fails never claims to be done.
    testing_support::RecordingTracer failing;
    // The folder does not exist, so slicing can run but the G-code cannot be written.
    scene->setOutputGCodeFileName(scratch.path("no/such/folder/cube.gcode"));
    core.slice_scene(scene, failing, result, stratum::SceneMeshes::Keep);
    ASSERT_EQ(failing.failures.size(), 1u);
    EXPECT_LT(failing.progress_values.back(), 1.f);
}

TEST(ApiSliceDriverRun, PrintRoadKeepsTheFirstExportFailure) {
    testing_support::ScratchDir scratch;
    Plyvex::Model model;
    Plyvex::ModelObject& object = *model.add_object();
    object.add_volume(Plyvex::TriangleMesh(Plyvex::test::cube(10, Plyvex::Vec3f(128, 128, 5))));
    object.add_instance();
    Plyvex::DynamicPrintConfig config;
    // The variable-width wall road is not built yet.
    ASSERT_TRUE(config.set_from_text("wall_generator", "classic"));
    ASSERT_TRUE(config.set_from_text("detect_narrow_internal_solid_infill", "0"));
    stratum::SlicePrintJob job;
    job.gcode_path = scratch.path("no/such/folder/cube.gcode");
    stratum::SliceOutcome outcome;
    // Stands for a failure noted before the export; the run must report its own to the tracer
    // without overwriting this entry.
    outcome.warnings["failed"] = {"earlier", 5};
    Plyvex::Print print;
    testing_support::RecordingTracer tracer;
    stratum::EngineSliceCore().slice_print(print, model, config, job, outcome, tracer);
    ASSERT_EQ(tracer.failures.size(), 1u);
    EXPECT_EQ(tracer.failures[0].back(), '@');
    EXPECT_EQ(outcome.warnings["failed"].message, "earlier");
    // Without an earlier one, the export's failure is the entry.
    outcome.warnings.clear();
    // The same print and job run again with the entry gone. The export failure concerns no single
    // object, so its object id is -1.
    stratum::EngineSliceCore().slice_print(print, model, config, job, outcome, tracer);
    EXPECT_EQ(outcome.warnings["failed"].message, "export");
    EXPECT_EQ(outcome.warnings["failed"].object_id, -1);
}

} // namespace
