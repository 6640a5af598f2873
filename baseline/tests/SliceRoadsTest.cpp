// Baselines through the engine API: both slice roads record, compare and
// report a changed setting.

#include "baseline/tests/BaselineFixture.hpp"
#include "baseline/tests/BaselineSliceTest.hpp"

#include "engine_api/tests/CentredScene.hpp"

#include "engine/model/tests/MeshFixtures.hpp"

#include <stratum/VxScene.h>
#include <stratum/VxSlice.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// These texts are matched whole. C++ expands nothing inside a literal, so ${UnitTest} is part of
// the expected message as it stands.
const char* const roads_success = "${UnitTest}BaseLine Test Success";
const char* const roads_failed = "${UnitTest}BaseLine Test Failed";

// Exactly one match is required: zero means the run never announced this outcome, and two would
// mean it announced it twice.
bool roads_said(const baseline_test::BaselineSliceRun& run, const char* text) {
    return std::count(run.messages.begin(), run.messages.end(), text) == 1;
}

TEST(BaselineSliceEntry, GeneratesComparesAndReportsAChangedSetting) {
    testing_support::ScratchDir scratch;
    const std::string baselines = scratch.path("baselines");
    const std::string errors = scratch.path("errors");
    // Only the baselines folder is made here. The failing comparison further down still has to
    // leave its report in the errors folder.
    std::filesystem::create_directories(baselines);
    const Plyvex::IndexedMesh cube = Plyvex::test::cube(6, Plyvex::Vec3f(0, 0, 3));
    const std::string gcode = scratch.path("cube.gcode");

    auto run = baseline_test::slice_with_baseline(cube, gcode, 1, "cube", baselines, errors);
    // The streamed part of a gtest assertion is evaluated only when the assertion fails, so
    // front() is not reached while the list is empty.
    ASSERT_TRUE(run.failures.empty()) << run.failures.front();
    EXPECT_TRUE(roads_said(run, roads_success));
    ASSERT_TRUE(std::filesystem::exists(baselines + "/cube.001.kvbl"));

    {
        // The capture has to exist before the slice starts, or lines printed by the comparison
        // would be missed.
        baseline_test::StdoutLines lines;
        run = baseline_test::slice_with_baseline(cube, gcode, 2, "cube", baselines, errors);
        EXPECT_EQ(lines.take(), std::vector<std::string>{});
        EXPECT_TRUE(roads_said(run, roads_success));
        EXPECT_FALSE(std::filesystem::exists(errors + "/result.errtxt"));
    }

    baseline_test::StdoutLines lines;
    // Mesh, name and folders are those of the recorded run, so the extra wall_loops setting is the
    // one input that differs from the baseline.
    run = baseline_test::slice_with_baseline(cube, gcode, 2, "cube", baselines, errors,
                                             {{"wall_loops", "5"}});
    const std::vector<std::string> printed = lines.take();
    EXPECT_TRUE(roads_said(run, roads_failed));
    // rfind with position 0 tests whether the line starts with the text. The recorded value is
    // left open, since the test does not set it, and only the value 5 given above is pinned.
    const auto changed = std::find_if(printed.begin(), printed.end(), [](const std::string& line) {
        return line.rfind("error:dynamic_print_config->wall_loopsThe baseline value is ", 0) == 0 &&
               line.find("while the entity value is 5") != std::string::npos;
    });
    EXPECT_NE(changed, printed.end()) << ::testing::PrintToString(printed);
    const std::string report = baseline_test::BaselineFolders::read(errors + "/result.errtxt");
    // The report file sets the block name and the path on lines of their own, whereas the printed
    // line runs the path straight into the message.
    EXPECT_NE(
        report.find("_CompareBlockDynamicPrintConfig:\nerror:dynamic_print_config->wall_loops\n"),
        std::string::npos)
        << report;
    EXPECT_TRUE(std::filesystem::exists(errors + "/cube_compare.001.kvbl"));

    // A name that leaves the folder fails instead of writing there.
    run = baseline_test::slice_with_baseline(cube, gcode, 1, "../cube", baselines, errors);
    EXPECT_TRUE(roads_said(run, roads_failed));
    // The baselines folder lies directly in the scratch folder, so "../cube" would resolve to this
    // path if the name were followed.
    EXPECT_FALSE(std::filesystem::exists(scratch.path("cube.001.kvbl")));
}

TEST(BaselineSceneRoad, RecordsAndComparesItsInput) {
    testing_support::ScratchDir scratch;
    const std::string baselines = scratch.path("baselines");
    const std::string errors = scratch.path("errors");
    std::filesystem::create_directories(baselines);
    // Each call builds a fresh scene under the same name and folders, so a mode 2 call compares
    // with what the mode 1 call recorded. Mode, name and folders must be set before
    // sliceFromScene, which reads the scene.
    const auto slice_scene = [&](int mode, const testing_support::SceneSettings& settings) {
        auto scene =
            testing_support::centred_scene(Plyvex::test::cube(6, Plyvex::Vec3f(0, 0, 3)), settings);
        scene->setOutputGCodeFileName(scratch.path("scene.gcode"));
        scene->baselineMode = mode;
        scene->setBLName("scene");
        scene->setSliceBLDirectory(baselines);
        scene->setBLCompareErrorDirectory(errors);
        testing_support::RecordingTracer tracer;
        stratum::VxSlice().sliceFromScene(scene, &tracer);
        return tracer.failures;
    };
    ASSERT_EQ(slice_scene(1, {}), std::vector<std::string>{});
    ASSERT_TRUE(std::filesystem::exists(baselines + "/scene.001.kvbl"));
    {
        baseline_test::StdoutLines lines;
        // The returned failures are not looked at here: silence on stdout and the absent report
        // show that the comparison matched.
        slice_scene(2, {});
        EXPECT_EQ(lines.take(), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(errors + "/result.errtxt"));
    }
    baseline_test::StdoutLines lines;
    // Only the density differs from the recorded scene. The test asks that something is printed
    // and a report exists, not for the exact wording.
    slice_scene(2, {{"sparse_infill_density", "40%"}});
    EXPECT_FALSE(lines.take().empty());
    EXPECT_TRUE(std::filesystem::exists(errors + "/result.errtxt"));
}

} // namespace
