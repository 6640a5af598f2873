/*
 * Runs the public slicing entries against a scripted print core and checks both directions: what
 * an entry hands to the core and what it gives back to the host. The fixture installs the fake
 * before a test and takes it away afterwards, and the test sets a hook that fills in a result,
 * records ids or throws. The core speaks in engine ids, so much of the checking is that conflicts,
 * notices and failures come back with the host's id, or -1 where no host id is known. The two
 * tests that do not use the fixture run without the fake.
 */
#include <stratum/CacheSlice.h>
#include <stratum/GCodeUtilities.h>
#include <stratum/LayerHeights.h>
#include <stratum/VxSlice.h>
#include <stratum/VxSliceException.h>

#include "engine_api/SliceCore.hpp"
#include "engine_api/SliceDriver.hpp"
#include "engine_api/SliceModelBlocks.hpp"

#include "engine/model/ModelObject.hpp"

#include <scrivo/KVLog.h>

#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using stratum::VxScene;
using stratum::VxSlice;

// Records every tracer call.
class SliceEntryTracer : public wqglobal::Tracer {
public:
    void progress(float) override {}
    bool interrupt() override { return false; }
    void message(const char* text) override { messages.push_back(text); }
    void failed(const char* text) override { failures.push_back(text); }
    // Derived from held, so a test that fills held changes the count and the notices together.
    int noticeCount() override { return int(held.size()); }
    std::map<std::string, wqglobal::TracerNotice> notices() override {
        // Counted so that a test can prove the entry stopped at noticeCount() and never came here.
        ++notice_reads;
        return held;
    }

    std::vector<std::string> messages;
    std::vector<std::string> failures;
    std::map<std::string, wqglobal::TracerNotice> held;
    int notice_reads = 0;
};

// Stands in for the print core; each test scripts what a run does.
class SliceEntryFakeCore : public stratum::SliceCore {
public:
    // The run is counted and the scene kept before the hook is called, so both can be checked even
    // when the hook throws or none is set.
    void slice_scene(const std::shared_ptr<VxScene>& scene, wqglobal::Tracer& tracer,
                     Plyvex::GCodeProcessorResult& result, stratum::SceneMeshes) override {
        ++scene_runs;
        last_scene = scene;
        if (on_scene)
            on_scene(*scene, tracer, result);
    }
    // Records the pair (host id 7, new engine id) for each group, which is what later lets a
    // failure that carries the engine id come out as "@7". Two groups would both map to 7.
    void scene_to_model(const std::shared_ptr<VxScene>& scene, Plyvex::Model& model,
                        Plyvex::DynamicPrintConfig&) override {
        // Scene files keep no host ids: each group stands for host object 7 here.
        for (size_t i = 0; i < scene->groups.size(); ++i)
            scene->recordObjectIdInfo(7, model.add_object()->id());
    }
    // Only notes which input arrived. The file is never opened, so tests can pass names of
    // projects that do not exist.
    void slice_3mf_file(const std::string& input, const std::string&,
                        const stratum::FileSliceOptions&, wqglobal::Tracer&) override {
        project_inputs.push_back(input);
    }
    // The job is copied before the hook runs, so a test can still inspect it after a hook that
    // throws.
    void slice_print(Plyvex::Print&, Plyvex::Model& model, Plyvex::DynamicPrintConfig&,
                     const stratum::SlicePrintJob& job, stratum::SliceOutcome& outcome,
                     wqglobal::Tracer&) override {
        last_job = job;
        if (on_print)
            on_print(model, outcome);
    }
    // Hands the profile back unchanged, so {0.2} in gives {0.2} out and shows that the argument
    // got through.
    std::vector<double> object_layers_for_meshes(const stratum::Settings&, const Meshes&,
                                                 const std::vector<double>& profile) override {
        return profile;
    }
    // Encodes the arguments in the answer: one mesh with empty settings gives {1, 0}.
    std::vector<double> adaptive_profile_for_meshes(const stratum::Settings& settings,
                                                    const Meshes& meshes, float) override {
        return {double(meshes.size()), double(settings.entries().size())};
    }
    // Echoes the radius as the only value, so a radius of 5 must come back as {5}.
    std::vector<double> smooth_profile_for_meshes(const stratum::Settings&, const Meshes&,
                                                  const std::vector<double>&, unsigned radius,
                                                  bool) override {
        return {double(radius)};
    }
    std::vector<double> update_profile_for_meshes(const stratum::Settings&, const Meshes&,
                                                  const std::vector<double>&) override {
        return {};
    }
    // Notes the requested mode and answers with baseline_passes, which lets a test choose the
    // verdict and also see whether the core was asked at all.
    bool run_input_baseline(const stratum::BaselineJob& job) override {
        baseline_modes.push_back(job.mode);
        return baseline_passes;
    }

    std::function<void(VxScene&, wqglobal::Tracer&, Plyvex::GCodeProcessorResult&)> on_scene;
    std::function<void(Plyvex::Model&, stratum::SliceOutcome&)> on_print;
    int scene_runs = 0;
    std::shared_ptr<VxScene> last_scene;
    std::vector<std::string> project_inputs;
    stratum::SlicePrintJob last_job;
    std::vector<int> baseline_modes;
    bool baseline_passes = true;
};

// GoogleTest builds a new fixture object for each test, so the counters, hooks and tracer lists
// start fresh every time.
class SliceEntryTest : public ::testing::Test {
protected:
    void SetUp() override { stratum::set_slice_core(core_); }
    // The core is shared by the whole process. Without this reset the fake of one test would stay
    // in place for the tests that expect the library's own core.
    void TearDown() override { stratum::set_slice_core(nullptr); }

    std::shared_ptr<SliceEntryFakeCore> core_ = std::make_shared<SliceEntryFakeCore>();
    SliceEntryTracer tracer_;
};

// Builds a conflict between "A" and "B". The layer counts from 0, the height is in mm, and
// `second` is an engine id that the entry must translate for the host.
Plyvex::PathConflictReport slice_entry_conflict(int layer, double height, uint64_t second) {
    Plyvex::PathConflictReport conflict;
    conflict.first_name = "A";
    conflict.second_name = "B";
    conflict.layer = layer;
    conflict.height = height;
    conflict.second_model_object_id = second;
    return conflict;
}

// Checks that ids recorded during the run are used for the conflict and for the tracer's notices
// alike.
TEST_F(SliceEntryTest, SceneConflictAndNoticesUseHostIds) {
    core_->on_scene = [](VxScene& scene, wqglobal::Tracer&, Plyvex::GCodeProcessorResult& result) {
        // Host id 17 now stands for engine id 500. The core records this while it runs, so the
        // entry can translate only after the core has returned.
        scene.recordObjectIdInfo(17, 500);
        result.path_conflict = slice_entry_conflict(4, 1.2, 500);
    };
    // Id 500 has a record and must become 17, while 501 in the next notice has none and must
    // become -1.
    tracer_.held["SlicingNeedSupportOn"] = {"needs support", 500};
    tracer_.held["Other"] = {"unknown object", 501};
    VxSlice slice;
    // Was there before the slice and must survive it. With the conflict and the two notices that
    // makes the four messages expected below.
    slice.resultMessages["Earlier"] = {"kept", 3};
    slice.sliceFromScene(std::make_shared<VxScene>(), &tracer_);

    ASSERT_EQ(slice.resultMessages.size(), 4u);
    // Layer 4 counts from 0 and is shown as 5, and the height 1.2 is printed with two decimals.
    // The first object's name follows the "@".
    EXPECT_EQ(slice.resultMessages["Path_Conflict"].message,
              "Conflicts of gcode paths have been found at layer# 5, #height$ 1.20 mm.$ Please "
              "separate the conflicted objects further@A");
    EXPECT_EQ(slice.resultMessages["Path_Conflict"].objectId, 17);
    EXPECT_EQ(slice.resultMessages["SlicingNeedSupportOn"].objectId, 17);
    EXPECT_EQ(slice.resultMessages["Other"].objectId, -1);
    EXPECT_EQ(slice.resultMessages["Earlier"].message, "kept");
}

TEST_F(SliceEntryTest, SceneEdgeCases) {
    // Null scene: one log line, no core run.
    {
        // Captures the log within this block only, so the later slices do not add to it.
        scrivo::ScopedCapture log;
        VxSlice slice;
        slice.sliceFromScene(nullptr, &tracer_);
        EXPECT_TRUE(log.contains("VxSlice::sliceFromSceneTarn empty scene."));
        EXPECT_EQ(core_->scene_runs, 0);
    }
    // Layer -1 reads as layer 0; a null tracer gives the core a quiet one.
    core_->on_scene = [](VxScene&, wqglobal::Tracer& tracer, Plyvex::GCodeProcessorResult& result) {
        // Would be a call through a null pointer if the entry passed the host's null tracer on.
        tracer.failed("ignored@");
        result.path_conflict = slice_entry_conflict(-1, 0.5, 9);
    };
    VxSlice slice;
    slice.sliceFromScene(std::make_shared<VxScene>(), nullptr);
    // Only the conflict is expected, since there is no host tracer to bring notices.
    ASSERT_EQ(slice.resultMessages.size(), 1u);
    EXPECT_NE(slice.resultMessages["Path_Conflict"].message.find("layer# 0, #height$ 0.50"),
              std::string::npos);
    // Engine id 9 was never recorded in this scene, so the host gets -1.
    EXPECT_EQ(slice.resultMessages["Path_Conflict"].objectId, -1);

    // A tracer holding no notices is not asked for them.
    slice.sliceFromScene(std::make_shared<VxScene>(), &tracer_);
    EXPECT_EQ(tracer_.notice_reads, 0);
}

// The export's time estimate reaches the host in process_file's codes; a slice that wrote
// no G-code leaves none, not the lists of an earlier run.
TEST_F(SliceEntryTest, SceneTimesAreTheExports) {
    core_->on_scene = [](VxScene&, wqglobal::Tracer&, Plyvex::GCodeProcessorResult& result) {
        // The name marks this result as one that wrote G-code. The second run below sets neither a
        // name nor times.
        result.filename = "out.gcode";
        Plyvex::ModeStatistics& normal = result.statistics.modes[0];
        normal.time = 7;
        normal.time_by_move_type = {{Plyvex::MoveType::Travel, 1.f}};
        normal.time_by_role = {{Plyvex::ExtrusionRole::OuterWall, 5.f}};
        normal.time_by_layer = {2.f, 4.f};
    };
    VxSlice slice;
    slice.sliceFromScene(std::make_shared<VxScene>(), &tracer_);
    using Lists = std::vector<std::vector<std::pair<int, float>>>;
    // The first list holds move types and then roles, so Travel becomes 13 and OuterWall becomes
    // 1. The second numbers the layers from -1, so the times 2 and 4 land at -1 and 0. The third
    // holds the total of 7 under 0.
    EXPECT_EQ(slice.timeLists, (Lists{{{13, 1.f}, {1, 5.f}}, {{-1, 2.f}, {0, 4.f}}, {{0, 7.f}}}));
    EXPECT_EQ(stratum::extrusionRoleName(1), "Outer wall");

    // The same slice object is used again on purpose: its lists are still filled from the first
    // run and have to be emptied by this one.
    core_->on_scene = nullptr;
    slice.sliceFromScene(std::make_shared<VxScene>(), &tracer_);
    EXPECT_TRUE(slice.timeLists.empty());
}

// A project is a project whatever the letter case of its suffix: hosts and
// the example program take "X.3MF" the same way.
TEST_F(SliceEntryTest, FileEntryChoosesTheRoadBySuffixInAnyCase) {
    const testing_support::ScratchDir scratch;
    const auto path = (scratch.dir() / "api_slice_entry.scene").string();
    VxScene saved;
    // One group is enough to tell the loaded scene from an empty one further down.
    saved.addOneGroup();
    saved.save(path);

    // Both spellings must reach the project road with the name as it was given, not lowered.
    stratum::tarnSliceFromFile("plate.3mf", "out.gcode", &tracer_);
    stratum::tarnSliceFromFile("PLATE.3MF", "out.gcode", &tracer_);
    EXPECT_EQ(core_->project_inputs, (std::vector<std::string>{"plate.3mf", "PLATE.3MF"}));
    EXPECT_EQ(core_->scene_runs, 0);
    EXPECT_TRUE(stratum::isProjectFile("a/b.3Mf"));
    // The suffix needs its dot and must come last, so a bare "3mf" and a name that goes on after
    // ".3mf" are no projects.
    EXPECT_FALSE(stratum::isProjectFile("3mf"));
    EXPECT_FALSE(stratum::isProjectFile("b.3mf.bin"));

    stratum::tarnSliceFromFile(path, "out.gcode", &tracer_);
    // Stops the test here on failure, because last_scene would still be null and is read next.
    ASSERT_EQ(core_->scene_runs, 1);
    EXPECT_EQ(core_->last_scene->gcodeFileName, "out.gcode");
    EXPECT_EQ(core_->last_scene->groups.size(), 1u);

    // A file that cannot be read is a failure, not an empty slice.
    scrivo::ScopedCapture log;
    stratum::tarnSliceFromFile("/nonexistent/scene.bin", "out.gcode", &tracer_);
    // Still 1 from the readable scene, so the core was not started for the missing file.
    EXPECT_EQ(core_->scene_runs, 1);
    ASSERT_EQ(tracer_.failures.size(), 1u);
    EXPECT_NE(tracer_.failures[0].find("/nonexistent/scene.bin"), std::string::npos);
    std::filesystem::remove(path);
}

// Throws from inside the print run and checks how the failing engine id ends up behind the "@" of
// the message.
TEST_F(SliceEntryTest, DirectSliceTranslatesFailuresToHostIds) {
    stratum::VxSliceModel model;
    stratum::VxSliceObject* object = model.add_object();
    object->setHostID(17);
    // The core reports failures with this id, which the host does not know. Host id 17 is what it
    // has to be turned into.
    const uint64_t engine_id = object->record()->object->id();

    struct Case {
        uint64_t failing_id;
        std::string expected;
    };
    // A known id gives "@17", id 0 names no object and leaves nothing after the "@", and an id
    // that fits no object gives "@-1".
    for (const Case& c :
         {Case{engine_id, "broken@17"}, Case{0, "broken@"}, Case{engine_id + 1000, "broken@-1"}}) {
        core_->on_print = [&](Plyvex::Model&, stratum::SliceOutcome& outcome) {
            // Set before the throw: the outcome belongs to the caller, so what was filled in by
            // then must still reach the result.
            outcome.result.statistics.tool_change_count = 3;
            throw stratum::VxSliceException("broken", c.failing_id);
        };
        // The tracer is shared by the three cases, and each compares the whole list with a single
        // failure.
        tracer_.failures.clear();
        stratum::VxSlicePrint print;
        const stratum::VxSliceResult result = stratum::slice(print, model, {}, {}, &tracer_);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.tool_change_count, 3);
        EXPECT_EQ(tracer_.failures, std::vector<std::string>{c.expected});
    }
}

// Slices three times with one model: a warning without an object, then a conflict with a failing
// baseline, then a baseline mode that the core is not asked about.
TEST_F(SliceEntryTest, DirectSliceConflictsWarningsAndBaselines) {
    stratum::VxSliceModel model;
    stratum::VxSliceObject* object = model.add_object();
    object->setHostID(42);
    const uint64_t engine_id = object->record()->object->id();

    // A warning without an object is not passed on.
    core_->on_print = [](Plyvex::Model&, stratum::SliceOutcome& outcome) {
        outcome.warnings["ExportFailed"] = {"disk full", -1};
    };
    stratum::VxSlicePrint print;
    stratum::VxSliceResult result = stratum::slice(print, model, {}, {}, &tracer_);
    EXPECT_TRUE(result.success);
    EXPECT_TRUE(result.resultMessages.empty());
    EXPECT_TRUE(tracer_.messages.empty());

    // The id is captured by value. Both the conflict and the warning carry the engine id and must
    // come back as host id 42.
    core_->on_print = [engine_id](Plyvex::Model&, stratum::SliceOutcome& outcome) {
        outcome.result.path_conflict = slice_entry_conflict(9, 2.5, engine_id);
        outcome.warnings["SlicingNeedSupportOn"] = {"overhang", int64_t(engine_id)};
    };
    // One pixel with four bytes is the smallest image whose size can still be checked on the other
    // side.
    stratum::ThumbnailData image;
    image.width = image.height = 1;
    image.value2 = 9;
    image.pixels = {1, 2, 3, 4};
    stratum::CacheSliceParam param;
    param.outputGCodeFileName = "out.gcode";
    // The print itself succeeds here, so the false result below comes from the baseline alone.
    param.baselineMode = 2;
    core_->baseline_passes = false;
    result = stratum::slice(print, model, {image}, param, &tracer_);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.resultMessages["Path_Conflict"].first,
              "Conflicts of gcode paths have been found at layer# 10, #height$ 2.50 mm.$ Please "
              "separate the conflicted objects further@A");
    EXPECT_EQ(result.resultMessages["Path_Conflict"].second, 42);
    EXPECT_EQ(result.resultMessages["SlicingNeedSupportOn"],
              (std::pair<std::string, int64_t>{"overhang", 42}));
    EXPECT_EQ(core_->last_job.gcode_path, "out.gcode");
    // The job carries a function rather than a list of images, so it has to be called to see what
    // the core would get.
    const auto thumbnails = core_->last_job.thumbnails({});
    ASSERT_EQ(thumbnails.size(), 1u);
    // The image's value2 of 9 arrives at index 2 of host_values.
    EXPECT_EQ(thumbnails[0].host_values[2], 9);
    EXPECT_EQ(thumbnails[0].pixels.size(), 4u);
    EXPECT_EQ(core_->baseline_modes, std::vector<int>{2});
    EXPECT_EQ(tracer_.messages, std::vector<std::string>{"${UnitTest}BaseLine Test Failed"});

    // Mode 4 has nothing to run and passes.
    core_->on_print = nullptr;
    // baseline_passes is still false, so the success message can only come from the entry itself.
    // The count of modes stays at 1 for the same reason.
    param.baselineMode = 4;
    tracer_.messages.clear();
    stratum::slice(print, model, {}, param, &tracer_);
    EXPECT_EQ(core_->baseline_modes.size(), 1u);
    EXPECT_EQ(tracer_.messages, std::vector<std::string>{"${UnitTest}BaseLine Test Success"});
}

// The scene is written by slice() itself: the fake's print run does nothing here, yet the file
// must hold the model's settings and its visible objects.
TEST_F(SliceEntryTest, SceneFileParameterRecordsTheModel) {
    const testing_support::ScratchDir scratch;
    const auto path = (scratch.dir() / "api_slice_record.scene").string();
    stratum::VxSliceModel model;
    model.setParameter("layer_height", "0.25");
    model.add_object()->add_volume();
    model.add_object()->setVisible(false);
    stratum::CacheSliceParam param;
    param.sceneFile = path;
    stratum::VxSlicePrint print;
    stratum::slice(print, model, {}, param, &tracer_);

    VxScene recorded;
    ASSERT_TRUE(recorded.load(path));
    EXPECT_EQ(recorded.sceneSettings->getString("layer_height"), "0.25");
    ASSERT_EQ(recorded.groups.size(), 1u); // the hidden object is left out
    // The one volume of the visible object becomes one object of the recorded group.
    EXPECT_EQ(recorded.groups[0]->objects.size(), 1u);
    // The model snapshot lies beside the scene, which it leaves readable.
    std::ifstream snapshot(path + ".snapshot", std::ios::binary);
    // The snapshot starts with its version as a 32-bit integer, read here in the machine's own
    // byte order.
    int32_t version = 0;
    ASSERT_TRUE(snapshot.read(reinterpret_cast<char*>(&version), sizeof version));
    EXPECT_EQ(version, 101);
    std::filesystem::remove(path);
}

// Runs without the fixture, so the library's own core meets the empty scene. Its failure must
// reach the tracer once and must not leave the entry as an exception.
TEST(ApiSliceEntryEmpty, AnEmptySceneFailsThroughTheTracer) {
    SliceEntryTracer tracer;
    VxSlice slice;
    EXPECT_NO_THROW(slice.sliceFromScene(std::make_shared<VxScene>(), &tracer));
    EXPECT_EQ(tracer.failures.size(), 1u);
}

} // namespace

namespace {

TEST_F(SliceEntryTest, CacheSliceRunsTheCoreOnARecordedScene) {
    const testing_support::ScratchDir scratch;
    const auto path = (scratch.dir() / "api_cache_slice.scene").string();
    stratum::CacheSliceParam param;
    param.sceneFile = path;
    param.outputGCodeFileName = "cached.gcode";
    stratum::CacheSlice cache;

    // A scene without groups is saved first, and the scene with one group later replaces it at the
    // same path.
    VxScene{}.save(path);
    int print_runs = 0;
    core_->on_print = [&](Plyvex::Model&, stratum::SliceOutcome&) { ++print_runs; };
    EXPECT_FALSE(cache.slice(param, &tracer_)); // no group
    EXPECT_EQ(print_runs, 0);

    VxScene scene;
    scene.addOneGroup();
    scene.save(path);
    EXPECT_TRUE(cache.slice(param, &tracer_));
    EXPECT_EQ(print_runs, 1);
    EXPECT_EQ(core_->last_job.gcode_path, "cached.gcode");
    EXPECT_EQ(core_->last_job.directory_prefix, "./");

    // The model was built by the fake's scene_to_model, which recorded host id 7 for this object,
    // hence "cannot slice@7" below.
    core_->on_print = [](Plyvex::Model& model, stratum::SliceOutcome&) {
        throw stratum::VxSliceException("cannot slice", model.objects.at(0)->id());
    };
    EXPECT_FALSE(cache.slice(param, &tracer_));
    EXPECT_EQ(tracer_.failures, std::vector<std::string>{"cannot slice@7"});
    std::filesystem::remove(path);
}

TEST(ApiCacheSlice, InitializeReadsTheCachedLayerHeights) {
    const testing_support::ScratchDir scratch;
    const auto directory = scratch.dir() / "api_cache_slice_dump";
    std::filesystem::create_directories(directory);
    // Writes one cache file named after its index: first the 32-bit integers of the head, then the
    // heights as floats, without separators.
    const auto write = [&](int index, std::initializer_list<int32_t> head,
                           std::initializer_list<float> heights) {
        std::ofstream out(directory / ("slices_zs_" + std::to_string(index)), std::ios::binary);
        for (int32_t value : head)
            out.write(reinterpret_cast<const char*>(&value), 4);
        for (float value : heights)
            out.write(reinterpret_cast<const char*>(&value), 4);
    };
    // The second integer of the head is the number of heights, here 2, and must match the floats
    // that follow.
    write(0, {0, 2}, {0.2f, 0.4f});
    write(3, {0, 1}, {0.3f});
    // The head promises 2147483647 heights while the file holds one, so a reader that trusted the
    // count would ask for about 8 GB.
    write(5, {0, 0x7fffffff}, {0.3f}); // a count beyond the file: nothing read

    scrivo::ScopedCapture log;
    stratum::CacheSlice cache;
    // Copied before the heights are read. That it sees them afterwards shows that copies share one
    // state.
    stratum::CacheSlice shared = cache;
    cache.initialize(directory.string());
    EXPECT_EQ(shared.impl().layerHeights[0], (std::vector<float>{0.2f, 0.4f}));
    EXPECT_EQ(shared.impl().layerHeights[3], (std::vector<float>{0.3f}));
    EXPECT_TRUE(shared.impl().layerHeights[5].empty());
    // A search from position 0 backwards can match only at the start of a line, so each line with
    // this prefix adds one.
    size_t errors = 0;
    for (const auto& line : log.lines())
        errors += line.text.rfind("kvndSave error. [", 0) == 0;
    EXPECT_EQ(errors, 7u);
    std::filesystem::remove_all(directory);
}

} // namespace

namespace {

TEST_F(SliceEntryTest, LayerHeightServicesForwardToTheCore) {
    const stratum::MeshList meshes{std::make_shared<trimesh::TriMesh>()};
    // The fake would answer {0, 0} for no meshes, so the empty result shows that the entry returns
    // before asking the core.
    EXPECT_TRUE(stratum::getLayerHeightProfileAdaptive(nullptr, {}, 0.5f).empty());
    // A null settings object counts as empty settings.
    EXPECT_EQ(stratum::getLayerHeightProfileAdaptive(nullptr, meshes, 0.5f),
              (std::vector<double>{1, 0}));
    EXPECT_EQ(stratum::generateObjectLayers(std::make_shared<stratum::Settings>(), meshes, {0.2}),
              std::vector<double>{0.2});
    EXPECT_EQ(stratum::smooth_height_profile(nullptr, meshes, {}, 5, true), std::vector<double>{5});

    // Taking the fake away puts the library's own core back.
    stratum::set_slice_core(nullptr);
    // The cast gives null for any other type, the fake included, so this proves which core is in
    // place.
    EXPECT_NE(dynamic_cast<stratum::EngineSliceCore*>(stratum::slice_core().get()), nullptr);
}

} // namespace
