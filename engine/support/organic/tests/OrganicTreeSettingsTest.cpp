// The organic tree support's settings read from an object, the working
// parameters derived from them, and the error report.

#include "engine/support/organic/OrganicTreeSettings.hpp"
#include "engine/print/SlicingParameters.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/TreeSupportError.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace Plyvex::support_test {
namespace {

// Checks how organic tree settings are read from an object's options, how working parameters are
// derived from them, and how errors are reported. The object tests change options on a small
// two-layer stack, refresh the slicing and then read the settings, so an option has to be set
// before the read. The parameter tests skip the object and start from settings written by hand in
// scaled units, 1000000 to the millimetre. Bad values must end in a slicing error that names the
// option to change.
struct OrganicSettingsStack {
    SupportStack stack;
    OrganicSettingsStack() {
        stack.build_layers({{rect(0, 0, 10, 10)}, {rect(0, 0, 10, 10)}}, 0.2);
        PrintObjectConfig& c = stack.object->config();
        c.tree_support_branch_angle_organic.value = 40;
        c.tree_support_angle_slow.value = 25;
        c.tree_support_branch_diameter_organic.value = 2;
        c.tree_support_branch_diameter_angle.value = 5;
        c.tree_support_tip_diameter.value = 0.8;
        c.tree_support_branch_distance_organic.value = 1;
        c.tree_support_top_rate.value = 30;
        c.min_feature_size.value = 25;
        stack.print.config().resolution.value = 0.012;
    }
    // Refreshes the slicing first, so that options changed since the constructor are taken into
    // account when the settings are built from the object.
    OrganicTreeSettings read() {
        stack.update_slicing();
        return OrganicTreeSettings(*stack.object);
    }
};

// Joins the stack to the test fixture class, so a test can use the stack and read directly as its
// own members.
struct OrganicSettingsScene : OrganicSettingsStack, ::testing::Test {};

// A table of option changes, each with its own check. The first case changes nothing and pins the
// plain conversion, for example a resolution of 0.012 mm to 12000 units.
TEST_F(OrganicSettingsScene, ReadsAndClampsOptions) {
    struct Case {
        const char* name;
        std::function<void(PrintObjectConfig&)> set;
        std::function<void(const OrganicTreeSettings&)> check;
    };
    const Case cases[] = {
        {"lengths scaled by dividing by 1e-6", [](PrintObjectConfig&) {},
         [](const OrganicTreeSettings& s) {
             EXPECT_EQ(s.layer_height, 200000);
             EXPECT_EQ(s.resolution, 12000);
             EXPECT_EQ(s.min_feature_size, 25000000);
             EXPECT_EQ(s.support_xy_distance, 350000);
             EXPECT_EQ(s.support_tree_branch_diameter, 2000000);
             EXPECT_EQ(s.support_tree_tip_diameter, 800000);
             EXPECT_EQ(s.support_top_distance, 200000);
             EXPECT_DOUBLE_EQ(s.support_tree_top_rate, 30);
             EXPECT_NEAR(s.support_tree_angle, 40 * M_PI / 180, 1e-12);
             EXPECT_EQ(s.support_wall_count, 1);
             EXPECT_LE(s.support_xy_distance_overhang, s.support_xy_distance);
             EXPECT_GT(s.support_line_width, 0);
             // The distance between roof lines includes the line's own width on top of a gap of
             // 500000 units, which is 0.5 mm.
             EXPECT_EQ(s.support_roof_line_distance, 500000 + s.support_roof_line_width);
         }},
        {"a branch angle of 90 degrees stops short of a right angle",
         [](PrintObjectConfig& c) { c.tree_support_branch_angle_organic.value = 95; },
         [](const OrganicTreeSettings& s) {
             // The option is set to 95 degrees and ends at pi / 2 - 1e-4 radians. The move
             // distance per layer comes from the tangent of this angle, which grows without bound
             // at a right angle and turns negative beyond it.
             EXPECT_DOUBLE_EQ(s.support_tree_angle, 1.5706963267948966);
         }},
        {"a slow angle at the branch angle drops below it",
         [](PrintObjectConfig& c) { c.tree_support_angle_slow.value = 40; },
         [](const OrganicTreeSettings& s) {
             // With both options at 40 degrees the slow angle is lowered by 1e-4 radians, which
             // keeps it strictly smaller than the branch angle.
             EXPECT_DOUBLE_EQ(s.support_tree_angle_slow, s.support_tree_angle - 1e-4);
         }},
        {"a tip wider than the branch becomes the branch",
         [](PrintObjectConfig& c) { c.tree_support_tip_diameter.value = 3; },
         [](const OrganicTreeSettings& s) { EXPECT_EQ(s.support_tree_tip_diameter, 2000000); }},
        {"a negative tip becomes 0",
         [](PrintObjectConfig& c) { c.tree_support_tip_diameter.value = -1; },
         [](const OrganicTreeSettings& s) { EXPECT_EQ(s.support_tree_tip_diameter, 0); }},
        {"threshold 89 leaves no support angle",
         [](PrintObjectConfig& c) { c.support_threshold_angle.value = 89; },
         [](const OrganicTreeSettings& s) { EXPECT_DOUBLE_EQ(s.support_angle, 0); }},
        {"threshold 30", [](PrintObjectConfig& c) { c.support_threshold_angle.value = 30; },
         [](const OrganicTreeSettings& s) {
             // One degree is added to the threshold before it is taken from the right angle: 30
             // gives 90 - 31 = 59 degrees. By the same rule the threshold of 89 above gives
             // exactly 0.
             EXPECT_NEAR(s.support_angle, M_PI / 2 - 31 * M_PI / 180, 1e-12);
         }},
        {"no top interface: no roof, floor or bottom",
         [](PrintObjectConfig& c) {
             c.support_interface_top_layers.value = 0;
             c.support_interface_bottom_layers.value = 3;
         },
         [](const OrganicTreeSettings& s) {
             // The three bottom layers asked for are ignored, since without a top interface the
             // floor and the bottom are switched off as well.
             EXPECT_FALSE(s.support_roof_enable || s.support_floor_enable ||
                          s.support_bottom_enable);
             EXPECT_EQ(s.support_roof_layers, 0);
             EXPECT_EQ(s.support_floor_layers, 0);
             EXPECT_EQ(s.support_bottom_height, 0);
         }},
        {"bottom -1 with top 3: three bottom layers high, no floor",
         [](PrintObjectConfig& c) {
             c.support_interface_top_layers.value = 3;
             c.support_interface_bottom_layers.value = -1;
         },
         [](const OrganicTreeSettings& s) {
             // A bottom count of -1 takes over the top count, so the height is 3 x 200000 = 600000
             // units. The floor flag stays off all the same, which means that bottom and floor
             // cannot be treated as one switch.
             EXPECT_TRUE(s.support_bottom_enable);
             EXPECT_EQ(s.support_bottom_height, 3 * 200000);
             EXPECT_FALSE(s.support_floor_enable);
             EXPECT_EQ(s.support_roof_layers, 3);
         }},
        {"support only on the plate",
         [](PrintObjectConfig& c) { c.support_on_build_plate_only.value = true; },
         [](const OrganicTreeSettings& s) { EXPECT_TRUE(s.support_material_buildplate_only); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stack for each case keeps one case's options from leaking into the next.
        OrganicSettingsStack scene;
        c.set(scene.stack.object->config());
        c.check(scene.read());
    }
}

TEST_F(OrganicSettingsScene, LengthOutsideTheScaledRangeNamesTheOption) {
    // 5000 mm would be 5000000000 units, beyond the 2147483647 that a 32-bit integer holds. The
    // read has to fail with the option's name instead of wrapping round to a wrong distance.
    stack.object->config().support_object_xy_distance.value = 5000;
    try {
        read();
        FAIL() << "no error";
    } catch (const SlicingError& e) {
        EXPECT_NE(std::string(e.what()).find("support_object_xy_distance"), std::string::npos)
            << e.what();
    }
}

TEST(OrganicTreeSettingsText, DebugTextListsEveryItem) {
    OrganicTreeSettings s;
    s.support_bottom_enable = true;
    // The argument is the threshold option in degrees, which the settings do not keep; the text
    // prints it beside the angle stored in radians.
    const std::string text = s.debug_text(30);
    // A backward search limited to position 0 matches only at the very start, so this tests the
    // prefix without scanning the whole text.
    EXPECT_EQ(text.rfind("\n---------------\nlayer_height: 150000\nresolution: 25000\n", 0), 0u);
    // 0.872665 is 50 degrees in radians, the default of a fresh settings object. It is independent
    // of the 30 passed in, since printing derives nothing.
    EXPECT_NE(text.find("\nsupport_angle: 0.872665\nconfig.support_threshold_angle: 30\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nsupport_bottom_enable: 1\n"), std::string::npos);
    EXPECT_NE(text.find("\nsupport_tree_tip_diameter: 400000\n---------------\n"),
              std::string::npos);
    // Two rules of one line each around 29 items.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 28 + 2);
}

// Base values for the parameter tests. The bottom distance is 1.5 layer heights, so it depends on
// the rounding rule, and the overhang distance of 0 shows whether a zero top gap raises the
// minimum.
OrganicTreeSettings organic_small_settings() {
    OrganicTreeSettings s;
    s.layer_height = 200000;
    s.support_line_width = 450000;
    s.support_tree_branch_diameter = 2000000;
    s.support_tree_tip_diameter = 800000;
    s.support_tree_angle = 40 * M_PI / 180;
    s.support_tree_angle_slow = 25 * M_PI / 180;
    s.support_top_distance = 200000;
    s.support_bottom_distance = 300000;
    s.support_xy_distance = 800000;
    s.support_xy_distance_overhang = 0;
    return s;
}

TEST(OrganicTreeParametersTest, DerivesTheWorkingQuantities) {
    const OrganicTreeParameters p(organic_small_settings(), ObjectSlicingParams{}, false);
    EXPECT_EQ(p.branch_radius, 1000000);
    EXPECT_EQ(p.min_radius, 400000);
    // The sideways move allowed per layer is the tangent of the angle times the layer height,
    // truncated: 167819 units at 40 degrees and 93261 at 25 degrees.
    EXPECT_EQ(p.max_move_distance, int32_t(std::tan(40 * M_PI / 180) * 200000));
    EXPECT_EQ(p.max_move_distance_slow, int32_t(std::tan(25 * M_PI / 180) * 200000));
    // max(600000 / 150000, 1000000 / 200000)
    EXPECT_EQ(p.tip_layers, 5u);
    EXPECT_EQ(p.radius_increase_until_layer, p.tip_layers);
    EXPECT_EQ(p.z_distance_top_layers, 1u);
    // 1.5 layers round away from zero.
    EXPECT_EQ(p.z_distance_bottom_layers, 2u);
    EXPECT_EQ(p.min_to_model_layers, 5u);
    EXPECT_EQ(p.xy_min_distance, 0);
    EXPECT_EQ(p.base_radius, 3750000);
    // The tangent term is about 168457 units and so wins over the cap of 225000.
    EXPECT_DOUBLE_EQ(p.base_radius_increase_per_layer, std::min(225000., std::tan(0.7) * 200000));
    EXPECT_TRUE(p.raft_layers.empty());
    EXPECT_EQ(p.radius_below_tip(0), 400000);
    EXPECT_EQ(p.radius_below_tip(5), 1000000);
    // Within the 5 tip layers the radius grows linearly: two layers down it is 400000 + 240000 =
    // 640000 units. Beyond them, as in the next check, the branch radius grows by the per-layer
    // increase.
    EXPECT_EQ(p.radius_below_tip(2), 400000 + 600000 * 2 / 5);
    EXPECT_EQ(p.radius_below_tip(7), int32_t(1000000 + 2 * p.radius_increase_per_layer));
    EXPECT_EQ(p.tip_radius(), p.min_radius);
    EXPECT_EQ(p.max_move_fast(), p.max_move_distance);
}

TEST(OrganicTreeParametersTest, ZeroTopGapIsTheCallersChoicePerRun) {
    // The same settings give the plain distances again after a run with a
    // zero top gap: nothing process-wide survives it.
    const OrganicTreeParameters zero(organic_small_settings(), ObjectSlicingParams{}, true);
    EXPECT_EQ(zero.xy_min_distance, 100000);
    EXPECT_EQ(zero.xy_distance, 800000);
    const OrganicTreeParameters plain(organic_small_settings(), ObjectSlicingParams{}, false);
    EXPECT_EQ(plain.xy_min_distance, 0);
    OrganicTreeSettings close = organic_small_settings();
    close.support_xy_distance = 50000;
    const OrganicTreeParameters raised(close, ObjectSlicingParams{}, true);
    // Both distances start below 100000 units here, 0 and 50000, and both are raised to it, so the
    // general distance does not end up under the minimum. The 800000 above was large enough to
    // stay.
    EXPECT_EQ(raised.xy_min_distance, 100000);
    EXPECT_EQ(raised.xy_distance, 100000);
}

TEST(OrganicTreeParametersTest, UnusableSettingsNameTheOption) {
    struct Case {
        const char* name;
        std::function<void(OrganicTreeSettings&)> set;
        const char* option;
    };
    const Case cases[] = {
        {"layer height 0", [](OrganicTreeSettings& s) { s.layer_height = 0; }, "layer_height"},
        {"line width 2 units", [](OrganicTreeSettings& s) { s.support_line_width = 2; },
         "support_line_width"},
        {"branch radius 0", [](OrganicTreeSettings& s) { s.support_tree_branch_diameter = 1; },
         "tree_support_branch_diameter_organic"},
        {"no tip layers",
         [](OrganicTreeSettings& s) {
             // Equal diameters leave no radius to gain, and the radius of 150000 units is less
             // than one layer height of 200000. Both quotients for the tip layers are then 0 in
             // whole numbers.
             s.support_tree_branch_diameter = 300000;
             s.support_tree_tip_diameter = 300000;
         },
         "tree_support_branch_diameter_organic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrganicTreeSettings s = organic_small_settings();
        c.set(s);
        try {
            OrganicTreeParameters p(s, ObjectSlicingParams{}, false);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const SlicingError& e) {
            EXPECT_NE(std::string(e.what()).find(c.option), std::string::npos) << e.what();
        }
    }
}

TEST(OrganicTreeParametersTest, RaftLayersUpToTheObject) {
    ObjectSlicingParams slicing;
    slicing.layer_height = 0.2;
    slicing.first_layer_height = 0.3;
    slicing.max_support_layer_height = 0.25;
    slicing.raft_base_layer_count = 1;
    slicing.object_bottom_z = 1.0;
    const OrganicTreeParameters one(organic_small_settings(), slicing, false);
    // One raft layer at 0.3 mm, then 0.7 mm in ceil(0.7 / 0.25) = 3 steps.
    ASSERT_EQ(one.raft_layers.size(), 4u);
    EXPECT_DOUBLE_EQ(one.raft_layers[0], 0.3);
    EXPECT_NEAR(one.raft_layers[3], 1.0, 1e-12);
    // The 0.7 mm between the first raft layer and the object is split evenly, so a step is about
    // 0.233 mm and stays under the 0.25 mm maximum.
    EXPECT_NEAR(one.raft_layers[1], 0.3 + 0.7 / 3, 1e-12);

    // The slicing is reused, so the first layer height of 0.3 mm still applies. The heights add up
    // as 0.3 + 0.3 = 0.6 and 0.6 + 0.2 = 0.8, and the second interface layer is the contact at 1.0
    // mm. That meets the object's bottom, so there is no gap to fill.
    slicing.raft_base_layer_count = 2;
    slicing.raft_interface_layer_count = 2;
    slicing.raft_base_layer_height = 0.3;
    slicing.raft_interface_layer_height = 0.2;
    slicing.raft_contact_top = 1.0;
    slicing.object_bottom_z = 1.0;
    const OrganicTreeParameters four(organic_small_settings(), slicing, false);
    // 0.3, 0.6, 0.8, then the contact top; no filler.
    ASSERT_EQ(four.raft_layers.size(), 4u);
    EXPECT_NEAR(four.raft_layers[1], 0.6, 1e-12);
    EXPECT_NEAR(four.raft_layers[2], 0.8, 1e-12);
    EXPECT_DOUBLE_EQ(four.raft_layers[3], 1.0);
}

TEST(TreeSupportErrorTest, LogsTheTextAndFlag) {
    EXPECT_EQ(tree_support_error_text("x failed", true), "Error: x failed, critical: 1");
    scrivo::ScopedCapture capture;
    // The braces must come out unchanged in the logged text, which means that the message is
    // treated as plain text and not as a format to be filled in.
    tree_support_error("Not precalculated {} requested.", false);
    ASSERT_EQ(capture.lines().size(), 1u);
    // A note for developers: a user's log at the warning level stays quiet.
    EXPECT_EQ(capture.lines()[0].level, scrivo::Level::debug);
    EXPECT_EQ(capture.lines()[0].text, "Error: Not precalculated {} requested., critical: 0");
}

} // namespace
} // namespace Plyvex::support_test
