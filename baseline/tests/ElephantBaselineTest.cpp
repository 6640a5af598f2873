// The refined elephant (CGAL's data, x100) through the slice entry with a
// baseline: generated, then compared with itself.

#include "baseline/tests/BaselineFixture.hpp"
#include "baseline/tests/BaselineSliceTest.hpp"

#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>

namespace {

// What the baseline records does not depend on how much is printed: thick
// layers, one wall and no infill keep the two sanitized slices short.
const testing_support::SceneSettings elephant_baseline_settings = {
    {"layer_height", "0.4"},   {"initial_layer_print_height", "0.4"},
    {"wall_loops", "1"},       {"sparse_infill_density", "0%"},
    {"top_shell_layers", "1"}, {"bottom_shell_layers", "1"},
    {"skirt_loops", "0"},      {"brim_type", "no_brim"}};

TEST(BaselineElephant, GeneratedThenComparedReportsSuccess) {
    const std::optional<Plyvex::IndexedMesh> elephant = Plyvex::test::refined_elephant_on_bed();
    if (!elephant)
        GTEST_SKIP() << "the refined elephant of libcgal-demo is not installed";
    testing_support::ScratchDir scratch;
    const std::string baselines = scratch.path("baselines");
    std::filesystem::create_directories(baselines);
    const std::string gcode = scratch.path("elephant.gcode");
    auto run =
        baseline_test::slice_with_baseline(*elephant, gcode, 1, "elephant", baselines,
                                           scratch.path("errors"), elephant_baseline_settings);
    ASSERT_TRUE(run.failures.empty()) << run.failures.front();
    EXPECT_EQ(run.messages.back(), "${UnitTest}BaseLine Test Success");
    baseline_test::StdoutLines lines;
    run = baseline_test::slice_with_baseline(*elephant, gcode, 2, "elephant", baselines,
                                             scratch.path("errors"), elephant_baseline_settings);
    EXPECT_EQ(lines.take(), std::vector<std::string>{});
    EXPECT_EQ(run.messages.back(), "${UnitTest}BaseLine Test Success");
}

} // namespace
