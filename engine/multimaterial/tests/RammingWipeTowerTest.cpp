/*
 * Checks the ramming tower on three levels: the command text of its writer, the numbers it derives
 * while planning, and the G-code and preview extrusions of finished blocks. The fixture holds one
 * configuration, which a test changes before it calls tower() or planned(), because the tower is
 * built from it there. Changes are planned from the lowest layer up. A test then either calls
 * compute_depths() and reads the plan or steps through set_layer(), or it lets generate_blocks()
 * fill one list of blocks per layer, with no separate compute_depths() call before it.
 */
#include "engine/multimaterial/RammingWipeTower.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/multimaterial/tests/TowerTestConfig.hpp"
#include "engine/multimaterial/tests/TowerTestTags.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Plyvex {
namespace {

size_t ramming_test_count(const std::string& text, const std::string& what) {
    size_t count = 0;
    // The search resumes one character after the last match, not after its end, so overlapping
    // matches count too: "aa" is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST(RammingTowerWriterCommands, FirmwareDecidesTheCommands) {
    TowerTagsInstalled tags;
    const std::vector<TowerFilamentParams> filaments(1);
    struct Case {
        GCodeFlavor flavour;
        const char* current;
        const char* restore;
        const char* advance;
    };
    for (const Case& c : {Case{gcfMarlinLegacy, "M907 E750\n", "M220 R\n", "M900 K0\n"},
                          Case{gcfMarlinFirmware, "M907 E750\n", "M220 R\n", "M900 K0\n"},
                          Case{gcfRepRapFirmware, "M906 E750\n", "", "M572 D0 S0\n"},
                          Case{gcfRepRapSprinter, "M906 E750\n", "", "M572 D0 S0\n"},
                          Case{gcfKlipper, "", "", "SET_PRESSURE_ADVANCE ADVANCE=0\n"},
                          Case{gcfNorvantaOS, "", "", "SET_PRESSURE_ADVANCE ADVANCE=0\n"},
                          Case{gcfSmoothie, "M907 E750\n", "", "M900 K0\n"}}) {
        RammingTowerWriter w(0.2f, 0.5f, uint8_t(c.flavour), filaments);
        // The constructor already writes header lines. Their length is taken before any command
        // and serves for the writers r and a as well, since they are built from the same arguments
        // and start with the same text.
        const size_t header = w.text().size();
        w.set_motor_current(750);
        EXPECT_EQ(w.text().substr(header), c.current) << int(c.flavour);
        // A fresh writer for each command keeps the text after the header down to that one
        // command, so an empty expectation really means that nothing was written.
        RammingTowerWriter r(0.2f, 0.5f, uint8_t(c.flavour), filaments);
        r.restore_speed_factor();
        EXPECT_EQ(r.text().substr(header), c.restore) << int(c.flavour);
        RammingTowerWriter a(0.2f, 0.5f, uint8_t(c.flavour), filaments);
        a.disable_pressure_advance();
        EXPECT_EQ(a.text().substr(header), c.advance) << int(c.flavour);
    }
    RammingTowerWriter w(0.2f, 0.5f, gcfMarlinLegacy, filaments);
    EXPECT_EQ(w.text(), ";HEIGHT:0.2\n;TYPE:Prime tower\n;WIDTH:0.5\n");
    const size_t header = w.text().size();
    // Calls without effect must leave no text: the zero dwell, the zero feed and the travel to the
    // point where the writer already stands are missing from the expected output. The retraction
    // carries no F word because 4200 is already the current feedrate.
    w.dwell(0.f).dwell(2.5f).set_feedrate(4200.f).feed_e(0.f, 0.f).feed_e(-15.f, 4200.f);
    w.set_start(Vec2f(0.f, 0.f), 10.f, 10.f, 0.f).travel(0.f, 0.f);
    EXPECT_EQ(w.text().substr(header), "G4 S2.500\nG1 F4200\nG1 E-15.0000\n");
}

struct RammingTowers : ::testing::Test {
    // Declared first, so it is constructed before the other members and destroyed after them.
    TowerTagsInstalled tags;
    PrintConfig config = tower_test_three_filaments();
    PrintRegionConfig region;

    RammingTowers() {
        // The text starts with the width and step factors in percent, followed by the flows: 120
        // becomes 1.2, 100 becomes 1.0, and 5, 6 and 7 stay as three flows.
        config.filament_ramming_parameters.values = {"120 100 5 6 7"};
        config.filament_multitool_ramming.values = {0};
        config.single_extruder_multi_material.value = true;
        config.gcode_flavor.value = gcfMarlinLegacy;
        config.cooling_tube_retraction.value = 91.5;
        config.cooling_tube_length.value = 5;
        config.parking_pos_retraction.value = 92;
        config.extra_loading_move.value = -2;
        config.filament_loading_speed.values = {28};
        config.filament_loading_speed_start.values = {3};
        config.filament_unloading_speed.values = {90};
        config.filament_unloading_speed_start.values = {100};
        config.filament_toolchange_delay.values = {0};
        config.filament_cooling_moves.values = {4};
        config.filament_cooling_initial_speed.values = {2.2};
        config.filament_cooling_final_speed.values = {3.4};
        region.sparse_infill_speed.value = 100;
        region.inner_wall_speed.value = 60;
    }

    // Adds one filament per entry of filament_type, in index order. Options must be set before
    // this call, as the constructor and add_filament() both read the configuration.
    RammingWipeTower tower(size_t first_tool = 0) {
        RammingWipeTower t(config, region, 0, first_tool);
        for (size_t i = 0; i < config.filament_type.values.size(); ++i)
            t.add_filament(i, config);
        return t;
    }

    // `layers` layers 0.2 mm high, each with the changes (from, to) of `volume` mm³.
    RammingWipeTower planned(size_t layers, const std::vector<std::pair<size_t, size_t>>& changes,
                             float volume) {
        // The tower starts with the tool that the first change leaves, so the plan begins with the
        // tool that is really loaded. Without changes it starts with tool 0.
        RammingWipeTower t = tower(changes.empty() ? 0 : changes.front().first);
        for (size_t i = 0; i < layers; ++i) {
            const float z = 0.2f * float(i + 1);
            const size_t first = changes.empty() ? 0 : changes.front().first;
            // Naming the same tool twice with no volume enters the layer in the plan even if no
            // change follows, so an empty list of changes still gives a tower of the full number
            // of layers.
            t.plan_purge(z, 0.2f, first, first, 0.f);
            for (const auto& [from, to] : changes)
                t.plan_purge(z, 0.2f, from, to, volume);
        }
        return t;
    }
};

TEST_F(RammingTowers, RammingTextAndPlanning) {
    config.filament_ramming_parameters.values = {"120 100 5 6 7", "100 100"};
    RammingWipeTower t = tower();
    const RammingFilamentParams& p = t.ramming_params()[0];
    EXPECT_FLOAT_EQ(p.ramming_width_factor, 1.2f);
    EXPECT_FLOAT_EQ(p.ramming_step_factor, 1.f);
    EXPECT_EQ(p.ramming_flows, (std::vector<float>{5.f, 6.f, 7.f}));

    t.plan_purge(0.2f, 0.2f, 1, 1, 0.f);
    // The height is 0.0005 mm off the one before, close enough to join the same layer, so the plan
    // keeps one entry.
    t.plan_purge(0.2005f, 0.2f, 1, 0, 0.f);
    ASSERT_EQ(t.plan().size(), 1u);
    // No ramming flows for filament 1's text: one ramming line; no purge: one purge line.
    const RammingToolChange& change = t.plan()[0].changes[0];
    // With a line width of 0.5 mm the ramming takes 0.5 mm of depth, the first line has 35 - 1.5 =
    // 33.5 mm left, and the change needs 0.5 + 0.5 = 1 mm of depth.
    const float w = 0.5f;
    EXPECT_FLOAT_EQ(change.ramming_depth, w * 1.f);
    EXPECT_FLOAT_EQ(change.first_line_rest, 35.f - 3.f * w);
    EXPECT_FLOAT_EQ(change.depth_needed, w + change.ramming_depth);
}

TEST_F(RammingTowers, SetLayerAlternatesDirectionAndSetsFlow) {
    RammingWipeTower t = planned(4, {{0, 1}}, 30.f);
    t.compute_depths();
    std::vector<int> directions;
    for (const float z : {0.2f, 0.4f, 0.6f, 0.8f}) {
        t.set_layer(z, 0.2f);
        directions.push_back(t.direction());
    }
    EXPECT_EQ(directions, (std::vector<int>{1, -1, 1, -1}));
    // Four layers were set and the count is 3, so it starts at 0 with the first layer.
    EXPECT_EQ(t.layer_count(), 3);
    // The cross-section of 1.75 mm filament, about 2.405 mm². The line's own section is (0.5 -
    // 0.0429) * 0.2 = 0.0914 mm², so the flow is about 0.038 mm of filament per mm of line.
    const float area = float(1.75 * 1.75 * 0.7853981633974483);
    EXPECT_FLOAT_EQ(t.layer_flow(), (0.5f - 0.2f * 0.21460181f) * 0.2f / area);
    // A negative height leaves the flow of the 0.2 mm layers in force.
    t.set_layer(1.0f, -1.f);
    EXPECT_FLOAT_EQ(t.layer_flow(), (0.5f - 0.2f * 0.21460181f) * 0.2f / area);
}

TEST_F(RammingTowers, DepthsNeverShrinkDownwardsAndProfileSteps) {
    RammingWipeTower t = tower();
    t.plan_purge(0.2f, 0.2f, 0, 1, 200.f);
    t.plan_purge(0.4f, 0.2f, 1, 0, 40.f);
    t.plan_purge(0.6f, 0.2f, 0, 0, 0.f);
    t.compute_depths();
    for (size_t i = 0; i < t.plan().size(); ++i) {
        // A layer must hold its own changes, with a little slack for float rounding, and must be
        // at least as deep as each layer above it, or the upper one would stand over empty space.
        // The small 40 mm³ change thus never limits the layer beneath it.
        EXPECT_GE(t.plan()[i].depth + 1e-6f, t.plan()[i].changes_depth());
        for (size_t j = i + 1; j < t.plan().size(); ++j)
            EXPECT_GE(t.plan()[i].depth, t.plan()[j].depth);
    }
    const auto profile = t.depth_profile();
    ASSERT_GE(profile.size(), 3u);
    // The profile holds pairs of height and depth, from the full depth at the bed to zero depth at
    // the top of the last planned layer.
    EXPECT_EQ(profile.front(), std::make_pair(0.f, t.depth()));
    EXPECT_EQ(profile.back(), std::make_pair(0.6f, 0.f));
}

TEST_F(RammingTowers, RammingLinesSplitAtTheRightEdge) {
    // One step of 40 mm³/s: 10 mm³, about 107 mm of line, more than three lines across.
    config.filament_ramming_parameters.values = {"100 100 40"};
    RammingWipeTower t = planned(2, {{0, 1}}, 20.f);
    std::vector<std::vector<ToolChangeBlock>> out;
    t.generate_blocks(out);
    ASSERT_EQ(out.size(), 2u);
    const std::string& text = out[0][0].gcode;
    // Even the full 35 mm of width takes no more than three lines of 105 mm in total, so 107 mm
    // needs a fourth.
    EXPECT_EQ(ramming_test_count(text, "; Ramming\n"), 4u) << text;
    EXPECT_EQ(ramming_test_count(text, " F7200\n"), 4u);
    // M220 B stores the current speed factor before S100 sets it to 100 percent, so that a later
    // M220 R can bring it back.
    EXPECT_NE(text.find("M220 B\nM220 S100\n"), std::string::npos);
    EXPECT_NE(text.find("; Cooling park\n"), std::string::npos);
    EXPECT_NE(
        text.find("_GCODE_WIPE_TOWER_NEVER_SKIP_TAG\n[deretraction_from_wipe_tower_generator]"),
        std::string::npos);
    EXPECT_NE(text.find("M104 S245\n"), std::string::npos);
}

// A flow of 0 would end up as a divisor and put "inf" or "nan" into the text. The remaining step
// of 5 is an eighth of the flow 40 used above, so about 13 mm of line, which fits into one ramming
// line.
TEST_F(RammingTowers, AStepWithoutFlowIsSkipped) {
    config.filament_ramming_parameters.values = {"100 100 0 5"};
    RammingWipeTower t = planned(2, {{0, 1}}, 20.f);
    std::vector<std::vector<ToolChangeBlock>> out;
    t.generate_blocks(out);
    const std::string& text = out[0][0].gcode;
    EXPECT_EQ(ramming_test_count(text, "; Ramming\n"), 1u);
    EXPECT_EQ(text.find("inf"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

// Each case takes one setting to its limit. Three line widths of 0.5 mm use up a 1.5 mm tower and
// exceed a 1.0 mm one, and the other two cases set spacing and bridging gap to 0. Reaching the end
// is itself a check, because a fill loop that makes no progress would never return.
TEST_F(RammingTowers, DegenerateTowersFinish) {
    struct Case {
        double width;
        double spacing;
        double gap;
    };
    for (const Case& c :
         {Case{1.5, 100, 10}, Case{1.0, 100, 10}, Case{35, 0, 10}, Case{35, 100, 0}}) {
        config.prime_tower_width.value = c.width;
        config.wipe_tower_extra_spacing.value = c.spacing;
        config.wipe_tower_bridging.value = c.gap;
        RammingWipeTower t = planned(3, {{0, 1}, {1, 2}}, 60.f);
        std::vector<std::vector<ToolChangeBlock>> out;
        t.generate_blocks(out);
        for (const auto& layer : out)
            for (const ToolChangeBlock& block : layer) {
                EXPECT_EQ(block.gcode.find("nan"), std::string::npos) << c.width;
                EXPECT_EQ(block.gcode.find("inf"), std::string::npos) << c.width;
            }
    }
}

// Extent in y of the extrusions of a layer's blocks.
std::pair<float, float> ramming_test_y_extent(const std::vector<ToolChangeBlock>& blocks) {
    // The limits start inverted so that the first extrusion sets both. Blocks without extrusions
    // give a negative extent, which cannot pass for a wide layer.
    float low = 1e9f, high = -1e9f;
    for (const ToolChangeBlock& block : blocks)
        for (const BlockExtrusion& e : block.preview_extrusions) {
            low = std::min(low, e.y);
            high = std::max(high, e.y);
        }
    return {low, high};
}

TEST_F(RammingTowers, TheConeWidensLowLayersAndTheTopHasFourCorners) {
    config.wipe_tower_cone_angle.value = 160;
    // Without a brim, the extra extent low down can only come from the cone.
    config.prime_tower_brim_width.value = 0;
    RammingWipeTower t = planned(20, {{0, 1}, {1, 0}}, 40.f);
    std::vector<std::vector<ToolChangeBlock>> out;
    t.generate_blocks(out);
    ASSERT_EQ(out.size(), 20u);
    const auto low = ramming_test_y_extent(out[1]);
    const auto top = ramming_test_y_extent(out[19]);
    // The cone arcs bulge beyond the tower's depth low down; at the top the outline
    // is the plain rectangle of the layer, one line deeper than the layer.
    EXPECT_GT(low.second - low.first, t.depth() + 0.5f);
    EXPECT_NEAR(top.second - top.first, t.plan()[19].depth + 0.5f, 0.6f);
}

TEST_F(RammingTowers, TheFinalBlockOnlyUnloads) {
    RammingWipeTower t = planned(2, {{0, 1}}, 20.f);
    std::vector<std::vector<ToolChangeBlock>> out;
    t.generate_blocks(out);
    // Read after all planned changes are done, so the comparison below shows whether the final
    // block counts as one more.
    const int32_t changes = t.tool_change_count();
    // The planned layers end at 0.4 mm, so the tower is moved to a layer above them before the
    // last unload.
    t.set_layer(0.6f, 0.2f);
    const ToolChangeBlock last = t.final_tool_change();
    EXPECT_EQ(t.tool_change_count(), changes);
    EXPECT_EQ(last.gcode.find("; material"), std::string::npos);
    EXPECT_EQ(last.gcode.find("[change_filament_gcode]"), std::string::npos);
    // The unload still needs the speed factor fixed at 100 percent, while the parts that bring in
    // a new filament must be absent: change placeholder, load and wipe.
    EXPECT_NE(last.gcode.find("M220 B\nM220 S100\n"), std::string::npos);
    EXPECT_NE(last.gcode.find("; CP TOOLCHANGE UNLOAD\n"), std::string::npos);
    EXPECT_EQ(last.gcode.find("; CP TOOLCHANGE LOAD\n"), std::string::npos);
    EXPECT_EQ(last.gcode.find("; CP TOOLCHANGE WIPE\n"), std::string::npos);
}

} // namespace
} // namespace Plyvex
