// The refined elephant (CGAL's data, x100) through the slice entry with a
// baseline: generated, then compared with itself.

#include "baseline/tests/BaselineFixture.hpp"
#include "baseline/tests/BaselineSliceTest.hpp"

#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What the baseline records does not depend on how much is printed, and each
// slice stops once the baseline has reported.
const testing_support::SceneSettings elephant_baseline_settings = {
    {"layer_height", "0.4"},   {"initial_layer_print_height", "0.4"},
    {"wall_loops", "1"},       {"sparse_infill_density", "0%"},
    {"top_shell_layers", "1"}, {"bottom_shell_layers", "1"},
    {"skirt_loops", "0"},      {"brim_type", "no_brim"}};

// Three slices share one baseline name and folder, and their order matters: mode 1 stores the
// baseline, and the two runs in mode 2 are compared with it.
TEST(BaselineElephant, GeneratedThenComparedReportsSuccess) {
    const std::optional<Plyvex::IndexedMesh> elephant = Plyvex::test::refined_elephant_on_bed();
    if (!elephant)
        GTEST_SKIP() << "the refined elephant of libcgal-demo is not installed";
    testing_support::ScratchDir scratch;
    const std::string baselines = scratch.path("baselines");
    std::filesystem::create_directories(baselines);
    const std::string gcode = scratch.path("elephant.gcode");
    // Looks for a whole message equal to the text, not for a part of one.
    const auto reported = [](const baseline_test::BaselineSliceRun& run, const std::string& text) {
        return std::find(run.messages.begin(), run.messages.end(), text) != run.messages.end();
    };
    auto run = baseline_test::slice_with_baseline(*elephant, gcode, 1, "elephant", baselines,
                                                  scratch.path("errors"),
                                                  elephant_baseline_settings, true);
    EXPECT_TRUE(reported(run, "${UnitTest}BaseLine Test Success"));
    {
        // The slice runs inside the capture, so that lines printed by the comparison are
        // collected. take() ends it, which has to happen before the next capture starts further
        // down.
        baseline_test::StdoutLines lines;
        run = baseline_test::slice_with_baseline(*elephant, gcode, 2, "elephant", baselines,
                                                 scratch.path("errors"), elephant_baseline_settings,
                                                 true);
        EXPECT_EQ(lines.take(), std::vector<std::string>{});
        EXPECT_TRUE(reported(run, "${UnitTest}BaseLine Test Success"));
    }
    // One setting changed: the comparison fails on the configuration block.
    testing_support::SceneSettings changed = elephant_baseline_settings;
    // Appended, not replaced: the list now holds `wall_loops` twice. Settings are applied in list
    // order, so 2 is set after 1 and is the value expected in the printed line.
    changed.push_back({"wall_loops", "2"});
    baseline_test::StdoutLines lines;
    run = baseline_test::slice_with_baseline(*elephant, gcode, 2, "elephant", baselines,
                                             scratch.path("errors"), changed, true);
    // Taken before the checks, because GoogleTest writes its failure messages to standard output
    // too.
    const std::vector<std::string> printed = lines.take();
    EXPECT_TRUE(reported(run, "${UnitTest}BaseLine Test Failed"));
    // One matching line is enough here, whatever else is printed. rfind() with position 0 tests
    // for a prefix.
    EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [](const std::string& line) {
        return line.rfind("error:dynamic_print_config->wall_loopsThe baseline value is ", 0) == 0 &&
               line.find("while the entity value is 2") != std::string::npos;
    })) << ::testing::PrintToString(printed);
}

} // namespace
