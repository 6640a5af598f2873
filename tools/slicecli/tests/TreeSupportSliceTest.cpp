// The layer-based tree support through the example host program in each of
// its styles, read back by real consumers of G-code: a T-shape (a post under
// a wide bar) and the refined elephant.

#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SliceCliRun.hpp"
#include "tools/slicecli/tests/SupportGCodeScan.hpp"
#include "tools/slicecli/tests/SupportShapes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

using slicecli_testing::scan_support_gcode;
using slicecli_testing::SupportExtrusion;
using slicecli_testing::SupportGCodeScan;

// Seams at the back: their visibility raycast is a third to a half of each
// slice in the sanitizer build, and seams are not tested here.
std::string tree_cli_settings(const std::string& style) {
    return " --set enable_support=1 --set 'support_type=tree(auto)' --set support_style=" + style +
           " --set support_object_xy_distance=0.35 --set seam_position=back";
}

// Sliced on 8 and 1 threads (0.3 mm layers keep the sanitizer build's
// runs short): byte-identical moves, accepted by gpx and
// gcoder, support under both arms and none in the post, its xy gap or above
// the bar's underside.
void expect_tree_t_shape(const std::string& style) {
    testing_support::ScratchDir scratch;
    const std::string stl = slicecli_testing::write_t_shape(scratch);
    std::string gcode[2];
    for (const int threads : {8, 1}) {
        const std::string out = scratch.path(style + "_" + std::to_string(threads) + ".gcode");
        const slicecli_testing::SliceCliRun run =
            slicecli_testing::slice_cli_run("'" + stl + "' -o '" + out + "' --quiet --threads " +
                                            std::to_string(threads) + tree_cli_settings(style));
        ASSERT_EQ(run.status, 0) << run.output;
        gcode[threads == 8 ? 0 : 1] = testing_support::file_bytes(out);
        if (threads == 8)
            slicecli_testing::expect_consumers_accept(out, gcode[0], 14., 0.3);
    }
    const std::string eight = Plyvex::gcode_consumers::without_stamp(gcode[0]);
    const std::string one = Plyvex::gcode_consumers::without_stamp(gcode[1]);
    EXPECT_TRUE(eight == one) << "8 and 1 threads differ first at: "
                              << Plyvex::gcode_consumers::first_difference(eight, one);

    const SupportGCodeScan scan = scan_support_gcode(gcode[0]);
    ASSERT_FALSE(scan.support.empty());
    // The object's surfaces from its outer walls' centre lines, half a
    // 0.42 mm line inside them.
    const double left = scan.wall_x_min - 0.21;
    const double post_x0 = left + 15, post_x1 = left + 25;
    const double y0 = scan.wall_y_min - 0.21;
    // Centre lines may touch the 0.35 mm gap's edge.
    const double gap = 0.33;
    const double first_z = scan.wall_z_min;
    const double bar_underside = first_z - 0.2 + 10;
    size_t left_arm = 0, right_arm = 0;
    for (const SupportExtrusion& s : scan.support) {
        EXPECT_LE(s.z, bar_underside + 1e-3) << "support above the bar's underside at z " << s.z;
        // The first layer keeps only the brim's gap from the object.
        const double clearance = s.z <= first_z + 1e-3 ? 0. : gap;
        const bool in_post = s.x > post_x0 - clearance && s.x < post_x1 + clearance &&
                             s.y > y0 - clearance && s.y < y0 + 10 + clearance;
        EXPECT_FALSE(in_post) << "support in the post or its xy gap at " << s.x << "," << s.y << ","
                              << s.z;
        left_arm += s.x < post_x0 ? 1 : 0;
        right_arm += s.x > post_x1 ? 1 : 0;
    }
    EXPECT_GT(left_arm, 100u);
    EXPECT_GT(right_arm, 100u);
}

TEST(SliceCliTreeSlim, TShapeGetsBranchesUnderBothArms) {
    expect_tree_t_shape("tree_slim");
}

TEST(SliceCliTreeStrong, TShapeGetsBranchesUnderBothArms) {
    expect_tree_t_shape("tree_strong");
}

TEST(SliceCliTreeHybrid, TShapeGetsBranchesUnderBothArms) {
    expect_tree_t_shape("tree_hybrid");
}

// The refined elephant, scaled down to keep the sanitizer build's runs
// short (the full-size one is measured by the Release benchmark), in 0.3 mm
// layers: accepted by gpx and gcoder, the same moves on 8 and 1 threads, with
// branches reaching up under the head (its trunk and ears, at the front of
// the body, the walls' high y) and everything that high in front of the
// middle of the body.
void expect_tree_elephant(const std::string& style, float scale) {
    testing_support::ScratchDir scratch;
    float height = 0;
    const std::optional<std::string> stl =
        slicecli_testing::write_refined_elephant(scratch, height, scale);
    if (!stl)
        GTEST_SKIP() << "libcgal-demo (the refined elephant) is not installed";
    std::string gcode[2];
    for (const int threads : {8, 1}) {
        const std::string out = scratch.path(style + "_" + std::to_string(threads) + ".gcode");
        const slicecli_testing::SliceCliRun run = slicecli_testing::slice_cli_run(
            "'" + *stl + "' -o '" + out + "' --quiet --threads " + std::to_string(threads) +
            " --set layer_height=0.3" + tree_cli_settings(style));
        ASSERT_EQ(run.status, 0) << run.output;
        gcode[threads == 8 ? 0 : 1] = testing_support::file_bytes(out);
        if (threads == 8)
            slicecli_testing::expect_consumers_accept(out, gcode[0], double(height), 0.3);
    }
    const std::string eight = Plyvex::gcode_consumers::without_stamp(gcode[0]);
    const std::string one = Plyvex::gcode_consumers::without_stamp(gcode[1]);
    EXPECT_TRUE(eight == one) << "8 and 1 threads differ first at: "
                              << Plyvex::gcode_consumers::first_difference(eight, one);
    const SupportGCodeScan scan = scan_support_gcode(gcode[0]);
    ASSERT_FALSE(scan.support.empty());
    const double middle_y = 0.5 * (scan.wall_y_min + scan.wall_y_max);
    double highest = 0;
    for (const SupportExtrusion& s : scan.support) {
        highest = std::max(highest, s.z);
        if (s.z > 0.7 * double(height)) {
            EXPECT_GT(s.y, middle_y) << "support high above the bed at " << s.x << "," << s.y;
        }
    }
    EXPECT_GT(highest, 0.75 * double(height));
}

TEST(SliceCliTreeElephant, HybridBranchesReachTheHeadOfASmallElephantAlikeOnOneAndEightThreads) {
    expect_tree_elephant("tree_hybrid", 0.2f);
}

} // namespace
