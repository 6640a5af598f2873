// Support through the example host program, read back by real consumers of
// G-code: a T-shape (a post under a wide bar) and the refined elephant on a
// raft, with support enabled.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SliceCliRun.hpp"
#include "tools/slicecli/tests/SupportGCodeScan.hpp"
#include "tools/slicecli/tests/SupportShapes.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using slicecli_testing::support_box;
using slicecli_testing::SupportTriangle;
using slicecli_testing::write_binary_stl;
using slicecli_testing::write_refined_elephant;
using slicecli_testing::write_t_shape;

// Support settings whose fillers the engine has: rectilinear base and
// interfaces on a raft (support standing on the bed is first filled concentric).
// Seams at the back: their visibility raycast is about half of a small
// model's slice in the sanitizer build, and seams are not tested here.
const char* const support_cli_settings =
    " --set enable_support=1 --set 'support_type=normal(auto)' --set raft_layers=3"
    " --set seam_position=back"
    " --set support_base_pattern=zigzag --set support_interface_spacing=0"
    " --set support_object_xy_distance=0.35 --set support_threshold_angle=30";

using slicecli_testing::expect_consumers_accept;
using slicecli_testing::scan_support_gcode;
using slicecli_testing::slice_cli_run;
using slicecli_testing::SupportExtrusion;
using slicecli_testing::SupportGCodeScan;

TEST(SliceCliSupport, TShapeGetsSupportUnderBothArmsOnly) {
    testing_support::ScratchDir scratch;
    const std::string stl = write_t_shape(scratch);
    std::string gcode[2];
    for (const int threads : {8, 1}) {
        const std::string out = scratch.path("t_shape_" + std::to_string(threads) + ".gcode");
        const slicecli_testing::SliceCliRun run =
            slice_cli_run("'" + stl + "' -o '" + out + "' --quiet --threads " +
                          std::to_string(threads) + support_cli_settings);
        ASSERT_EQ(run.status, 0) << run.output;
        gcode[threads == 8 ? 0 : 1] = testing_support::file_bytes(out);
        if (threads == 8)
            expect_consumers_accept(out, gcode[0], 14., 0.2);
    }
    EXPECT_TRUE(Plyvex::gcode_consumers::without_stamp(gcode[0]) ==
                Plyvex::gcode_consumers::without_stamp(gcode[1]))
        << "8 and 1 threads differ first at: "
        << Plyvex::gcode_consumers::first_difference(
               Plyvex::gcode_consumers::without_stamp(gcode[0]),
               Plyvex::gcode_consumers::without_stamp(gcode[1]));

    const SupportGCodeScan scan = scan_support_gcode(gcode[0]);
    ASSERT_FALSE(scan.support.empty());
    // The raft: nothing but support, and the skirt around it, on the first layer.
    for (const std::string& type : scan.first_layer_types)
        EXPECT_TRUE(type == "Support" || type == "Support interface" || type == "Skirt") << type;
    // The object's surfaces on the bed, from its outer walls' centre lines
    // half a 0.42 mm line inside them.
    const double left = scan.wall_x_min - 0.21;
    const double post_x0 = left + 15, post_x1 = left + 25;
    const double y0 = scan.wall_y_min - 0.21;
    // Support keeps 0.35 mm from the post; centre lines may touch that edge.
    const double gap = 0.33;
    const double bar_underside = scan.wall_z_min - 0.2 + 10;
    size_t left_arm = 0, right_arm = 0, interface = 0;
    for (const SupportExtrusion& s : scan.support) {
        interface += s.interface ? 1 : 0;
        EXPECT_LE(s.z, bar_underside + 1e-3) << "support above the bar's underside at z " << s.z;
        if (s.z <= scan.wall_z_min - 0.2 + 1e-3)
            continue; // the raft spreads under the post too
        const bool in_post_gap =
            s.x > post_x0 - gap && s.x < post_x1 + gap && s.y > y0 - gap && s.y < y0 + 10 + gap;
        EXPECT_FALSE(in_post_gap) << "support within the xy gap of the post at " << s.x << ","
                                  << s.y << "," << s.z;
        left_arm += s.x < post_x0 ? 1 : 0;
        right_arm += s.x > post_x1 ? 1 : 0;
    }
    EXPECT_GT(left_arm, 100u);
    EXPECT_GT(right_arm, 100u);
    EXPECT_GT(interface, 10u);
}

TEST(SliceCliElephantSupport, RefinedElephantGetsSupportOnARaft) {
    testing_support::ScratchDir scratch;
    float height = 0;
    const std::optional<std::string> elephant = write_refined_elephant(scratch, height);
    if (!elephant)
        GTEST_SKIP() << "libcgal-demo (the refined elephant) is not installed";
    const std::string& stl = *elephant;
    const std::string out = scratch.path("elephant.gcode");
    // 0.3 mm layers keep the sanitizer build's run short, and so does the
    // seam at the back: the placer's visibility rays over 88,928 triangles
    // are a third of the run.
    const slicecli_testing::SliceCliRun run =
        slice_cli_run("'" + stl + "' -o '" + out + "' --quiet --set layer_height=0.3" +
                      std::string(support_cli_settings));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string gcode = testing_support::file_bytes(out);
    expect_consumers_accept(out, gcode, double(height), 0.3);
    const SupportGCodeScan scan = scan_support_gcode(gcode);
    for (const std::string& type : scan.first_layer_types)
        EXPECT_TRUE(type == "Support" || type == "Support interface" || type == "Skirt") << type;
    // Support reaches up under the head (its trunk and ears, at the front of
    // the body, the walls' high y) well above the feet, and everything that
    // high stands in front of the middle of the body.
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

// The cross base and the joined base lines of the raft: the T-shape slices,
// and gpx and gcoder read the file.
TEST(SliceCliSupport, CrossBaseOnARaftSlices) {
    testing_support::ScratchDir scratch;
    const std::string stl = write_t_shape(scratch);
    const std::string out = scratch.path("t.gcode");
    const slicecli_testing::SliceCliRun run = slice_cli_run(
        "'" + stl + "' -o '" + out + "' --quiet --set enable_support=1 --set raft_layers=3" +
        " --set support_base_pattern=cross");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string gcode = testing_support::file_bytes(out);
    EXPECT_NE(gcode.find(";TYPE:Support"), std::string::npos);
    expect_consumers_accept(out, gcode, 14., 0.2);
}

} // namespace
