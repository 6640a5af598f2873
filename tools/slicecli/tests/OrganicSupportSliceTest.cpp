// Organic tree support through the example host program, read back by real
// consumers of G-code: a T-shape (a post under a wide bar) in both tree
// styles that grow organic branches.

#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SliceCliRun.hpp"
#include "tools/slicecli/tests/SupportGCodeScan.hpp"
#include "tools/slicecli/tests/SupportShapes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Seams at the back: their visibility raycast is about half of the T-shape's
// slice in the sanitizer build, and seams are not tested here.
const char* const organic_cli_settings = " --set enable_support=1 --set 'support_type=tree(auto)'"
                                         " --set support_object_xy_distance=0.35"
                                         " --set seam_position=back";

std::string organic_slice(const testing_support::ScratchDir& scratch, const std::string& stl,
                          const std::string& name, const std::string& extra, int threads) {
    const std::string out = scratch.path(name + ".gcode");
    const slicecli_testing::SliceCliRun run =
        slicecli_testing::slice_cli_run("'" + stl + "' -o '" + out + "' --quiet --threads " +
                                        std::to_string(threads) + organic_cli_settings + extra);
    EXPECT_EQ(run.status, 0) << run.output;
    // The support's notes for its developers stay out of a user's sight.
    EXPECT_EQ(run.output.find("[warn]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
    return testing_support::file_bytes(out);
}

// Support under both arms, none in the post or its xy gap, none above the
// bar's underside; the slice reads back in gpx and gcoder.
void expect_t_shape_branches(const std::string& gcode) {
    const slicecli_testing::SupportGCodeScan scan = slicecli_testing::scan_support_gcode(gcode);
    ASSERT_FALSE(scan.support.empty());
    // The object's surfaces from its outer walls' centre lines, half a
    // 0.42 mm line inside them.
    const double left = scan.wall_x_min - 0.21;
    const double post_x0 = left + 15, post_x1 = left + 25;
    const double y0 = scan.wall_y_min - 0.21;
    const double gap = 0.33;
    const double bar_underside = scan.wall_z_min - 0.2 + 10;
    size_t left_arm = 0, right_arm = 0;
    for (const slicecli_testing::SupportExtrusion& s : scan.support) {
        EXPECT_LE(s.z, bar_underside + 1e-3) << "support above the bar's underside at z " << s.z;
        const bool in_post_gap =
            s.x > post_x0 - gap && s.x < post_x1 + gap && s.y > y0 - gap && s.y < y0 + 10 + gap;
        EXPECT_FALSE(in_post_gap) << "support within the xy gap of the post at " << s.x << ","
                                  << s.y << "," << s.z;
        left_arm += s.x < post_x0 ? 1 : 0;
        right_arm += s.x > post_x1 ? 1 : 0;
    }
    EXPECT_GT(left_arm, 100u);
    EXPECT_GT(right_arm, 100u);
}

TEST(SliceCliOrganicSupport, TShapeGrowsBranchesUnderBothArmsOnAnyThreadCount) {
    testing_support::ScratchDir scratch;
    const std::string stl = slicecli_testing::write_t_shape(scratch);
    const std::string organic_8 =
        organic_slice(scratch, stl, "organic_8", " --set support_style=organic", 8);
    const std::string organic_1 =
        organic_slice(scratch, stl, "organic_1", " --set support_style=organic", 1);
    slicecli_testing::expect_consumers_accept(scratch.path("organic_8.gcode"), organic_8, 14., 0.2);
    EXPECT_TRUE(Plyvex::gcode_consumers::without_stamp(organic_8) ==
                Plyvex::gcode_consumers::without_stamp(organic_1))
        << "8 and 1 threads differ first at: "
        << Plyvex::gcode_consumers::first_difference(
               Plyvex::gcode_consumers::without_stamp(organic_8),
               Plyvex::gcode_consumers::without_stamp(organic_1));
    expect_t_shape_branches(organic_8);
}

// The default style grows the same kind of branches (a suite of its own to
// keep each suite's run short).
TEST(SliceCliOrganicDefaultStyle, TShapeGrowsBranchesUnderBothArms) {
    testing_support::ScratchDir scratch;
    const std::string stl = slicecli_testing::write_t_shape(scratch);
    const std::string by_default =
        organic_slice(scratch, stl, "default_8", " --set support_style=default", 8);
    slicecli_testing::expect_consumers_accept(scratch.path("default_8.gcode"), by_default, 14.,
                                              0.2);
    expect_t_shape_branches(by_default);
}

// On a raft: the trees stand on it, and the first layer is all support.
TEST(SliceCliOrganicRaft, TShapeOnARaftStandsOnIt) {
    testing_support::ScratchDir scratch;
    const std::string stl = slicecli_testing::write_t_shape(scratch);
    const std::string gcode =
        organic_slice(scratch, stl, "raft", " --set support_style=organic --set raft_layers=3", 8);
    slicecli_testing::expect_consumers_accept(scratch.path("raft.gcode"), gcode, 14., 0.2);
    const slicecli_testing::SupportGCodeScan scan = slicecli_testing::scan_support_gcode(gcode);
    ASSERT_FALSE(scan.support.empty());
    for (const std::string& type : scan.first_layer_types)
        EXPECT_TRUE(type == "Support" || type == "Support interface" || type == "Skirt") << type;
}

} // namespace
