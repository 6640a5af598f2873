/*
 * Checks how prepared wipe tower blocks become G-code for the machine. A block holds moves in the
 * tower's own coordinates and placeholders in brackets; the integration turns and shifts the
 * moves, subtracts the tool's offset, fills the placeholders from the filament settings and
 * updates the composer's tool, position and wipe path. next_layer() has to come before
 * tool_change_gcode(), which takes the block of the current layer and counts it in
 * tool_change_idx. With vendor_printer set, append_tcr_inline() fills blocks that give the
 * filament start and end texts places of their own.
 */
#include "engine/gcode/WipeTowerIntegration.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Plyvex::export_test {
namespace {

using testing::HasSubstr;

ToolChangeBlock tower_block(std::string gcode, int from, int to, float print_z = 0.2f) {
    ToolChangeBlock block;
    block.gcode = std::move(gcode);
    block.initial_tool = from;
    block.new_tool = to;
    block.print_z = print_z;
    block.layer_height = 0.2f;
    return block;
}

// The tower stands at (100, 50) mm and is turned by 90 degrees, so a tower point (x, y) lands at
// (100 - y, 50 + x): (10, 0) becomes (100, 60). Tests that keep this placement expect coordinates
// computed this way.
class WipeTowerBlocks : public testing::Test {
protected:
    void SetUp() override {
        print.set("wipe_tower_x", "100");
        print.set("wipe_tower_y", "50");
        print.set("wipe_tower_rotation_angle", "90");
        print.set("extruder_offset", "0x0,0x0");
        // A global flag: its old value is saved when the fixture is constructed, before this line,
        // and TearDown puts it back so that other tests are not affected.
        comment_gcode_lines = false;
        composer.config.apply_all(print.full(), true);
        composer.writer.configure_from_print(print.config());
        composer.set_extruders({0, 1});
        composer.prepare_template_parser(print);
        composer.templates.bind_writer(composer.writer);
    }
    void TearDown() override { comment_gcode_lines = saved_comments; }
    // Built anew on each call, so it starts before the first layer. Tests fill `layers` and set up
    // the composer beforehand.
    WipeTowerIntegration tower() {
        WipeTowerIntegration integration(composer, layers, final_purge, Vec3d::Zero());
        return integration;
    }

    TestPrint print;
    GCodeComposer composer;
    std::vector<std::vector<ToolChangeBlock>> layers;
    ToolChangeBlock final_purge;
    bool saved_comments = comment_gcode_lines;
};

// Only coordinates that change are written: X12 turns into Y62 while X stays at 100, so X is left
// out. Taking out the old words keeps the blanks around them, hence the double spaces. The last
// line has no line break in the block and gains one.
TEST_F(WipeTowerBlocks, MovesTurnIntoMachineCoordinatesKeepingTheirBlanks) {
    WipeTowerIntegration integration = tower();
    ToolChangeBlock block = tower_block("G1 X10 Y0 E1\n"
                                        "G1 E-0.8 F2400\n"
                                        "G1 X10 Y0\n"
                                        "G1 X10 Y0_GCODE_WIPE_TOWER_NEVER_SKIP_TAG\n"
                                        "G1 X12 E0.5\n"
                                        "M104 S200",
                                        0, 1);
    EXPECT_EQ(
        integration.rewrite_tower_gcode(block, integration.tower_pos, 90.f / 180.f * 3.1415927f),
        "G1  X100.000 Y60.000   E1\n"
        // Untagged moves that go nowhere new stay as they were.
        "G1 E-0.8 F2400\n"
        "G1 X10 Y0\n"
        // A tagged one is written with both coordinates.
        "G1  X100.000 Y60.000  \n"
        "G1  Y62.000  E0.5\n"
        "M104 S200\n");
    // A priming block is neither rotated nor shifted.
    EXPECT_EQ(integration.rewrite_tower_gcode(block, Vec2f::Zero(), 0).substr(0, 23),
              "G1  X10.000 Y0.000   E1");
}

// Tool 1 sits 2 and 3 mm off. The head is at X10 Y5 when the tool changes, so a correcting move to
// X8 Y2 follows the placeholder. X20 then becomes X18, while Y stays at 2 and is not repeated.
TEST_F(WipeTowerBlocks, OffsetsFollowTheToolAndUnknownToolsUseNone) {
    WipeTowerIntegration integration = tower();
    integration.extruder_offsets = {Vec2d(0, 0), Vec2d(2, 3)};
    integration.single_extruder_mm = false;
    integration.rotation_deg = 0;
    integration.tower_pos = Vec2f::Zero();
    const ToolChangeBlock block =
        tower_block("G1 X10 Y5\n[change_filament_gcode]\nG1 X20 Y5\n", 0, 1);
    EXPECT_EQ(integration.rewrite_tower_gcode(block, Vec2f::Zero(), 0),
              "G1  X10.000 Y5.000  \n[change_filament_gcode]\nG1 X8.000 Y2.000\n"
              "G1  X18.000  \n\n");
    // Tool 7 has no offset listed: it is read as none, never past the list.
    const ToolChangeBlock beyond = tower_block("G1 X10 Y5\n[change_filament_gcode]\n", 7, 9);
    EXPECT_EQ(integration.rewrite_tower_gcode(beyond, Vec2f::Zero(), 0),
              "G1  X10.000 Y5.000  \n[change_filament_gcode]\n\n");
}

TEST_F(WipeTowerBlocks, AnUnexpectedToolOrAnEmptyLayerStopsTheExport) {
    layers = {{tower_block("G1 X1 Y1\n", 0, 1)}};
    WipeTowerIntegration integration = tower();
    integration.next_layer();
    // The block leads to tool 1 but tool 0 is asked for; both ways of appending refuse it.
    EXPECT_THROW(integration.append_tcr(composer, layers[0][0], 0, -1), InvalidArgument);
    EXPECT_THROW(integration.append_tcr_inline(composer, layers[0][0], 0, -1), InvalidArgument);
    composer.writer.emit_tool_change(0);
    composer.toolchange_count = 1;
    // Points past the layer's only block, so there is none left to take for the change to tool 1.
    integration.tool_change_idx = 1;
    try {
        integration.tool_change_gcode(composer, 1, false);
        FAIL() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(),
                     "Wipe tower generation failed, possibly due to empty first layer.");
    }
    EXPECT_THROW(integration.nothing_to_emit(composer, 1, false), RuntimeError);
}

TEST_F(WipeTowerBlocks, TheBlockCarriesTheGeneratorsToolChange) {
    composer.config.change_filament_gcode.value = "; swap [previous_extruder]>[next_extruder]";
    composer.writer.emit_tool_change(0);
    layers = {{tower_block("G1 X10 Y0 F3000\n[change_filament_gcode]\n"
                           "[deretraction_from_wipe_tower_generator]\nG1 X20 Y0 E2\n",
                           0, 1)}};
    // In tower coordinates like the moves: (20, 0) lands at (100, 70) mm and the wipe's end (15,
    // 0) at (100, 65) mm, compared below in units of 1e-6 mm.
    layers[0][0].end_pos = Vec2f(20, 0);
    layers[0][0].wipe_path = {Vec2f(20, 0), Vec2f(15, 0)};
    WipeTowerIntegration integration = tower();
    integration.next_layer();
    // Asking first does not use up the block: the call after it still returns the whole change.
    EXPECT_FALSE(integration.nothing_to_emit(composer, 1, false));
    const std::string text = integration.tool_change_gcode(composer, 1, false);
    // The template has no tool command of its own, so T1 is added after its text.
    EXPECT_THAT(text, HasSubstr("; swap 0>1\n;_FORCE_RESUME_FAN_SPEED\nT1\n"));
    EXPECT_THAT(text, HasSubstr("G1  X100.000 Y60.000   F3000\n"));
    EXPECT_THAT(text, HasSubstr("G1  Y70.000   E2\n"));
    EXPECT_EQ(composer.writer.current_extruder()->id(), 1u);
    EXPECT_EQ(integration.tool_change_idx, 1);
    // The head is where the block left it, and the wipe follows the block's path.
    EXPECT_EQ(composer.last_pos, Point(100000000, 70000000));
    ASSERT_EQ(composer.wipe.path.points.size(), 2u);
    EXPECT_EQ(composer.wipe.path.points[1], Point(100000000, 65000000));
    // The tool in use without finishing the layer: nothing.
    EXPECT_TRUE(integration.nothing_to_emit(composer, 1, false));
    EXPECT_EQ(integration.tool_change_gcode(composer, 1, false), "");
}

// A quoted string inside braces evaluates to the text itself, so [next_extruder] remains in the
// output. A second expansion of the joined text would replace it with a tool number, and the
// comparison would fail.
TEST_F(WipeTowerBlocks, ExpandedTemplatesAreNotExpandedAgain) {
    // Each template yields text that looks like a placeholder; the block hands it on as it is.
    composer.config.change_filament_gcode.value = R"(; change {"[next_extruder]"} {"{layer_z}"})";
    composer.config.filament_end_gcode.values = {R"(; end {"[previous_extruder]"})"};
    composer.config.filament_start_gcode.values = {R"(; start {"[layer_num]"})"};
    for (const bool inline_block : {false, true}) {
        SCOPED_TRACE(inline_block ? "inline" : "generator's change");
        composer.vendor_printer = inline_block;
        // The first pass leaves tool 1 selected; going back to 0 gives the second the change that
        // its block describes.
        composer.writer.emit_tool_change(0);
        // The generator's change brings the end and start texts inside its own.
        const ToolChangeBlock block =
            tower_block(inline_block ? "[filament_end_gcode]\n[change_filament_gcode]\n[filament_"
                                       "start_gcode]\nG1 X1 Y1\n"
                                     : "[change_filament_gcode]\nG1 X1 Y1\n",
                        0, 1);
        WipeTowerIntegration integration = tower();
        const std::string text = inline_block
                                     ? integration.append_tcr_inline(composer, block, 1, -1)
                                     : integration.append_tcr(composer, block, 1, -1);
        EXPECT_THAT(text, HasSubstr("; change [next_extruder] {layer_z}\n"));
        EXPECT_THAT(text, HasSubstr("; start [layer_num]\n"));
        EXPECT_THAT(text, HasSubstr("; end [previous_extruder]\n"));
    }
}

TEST_F(WipeTowerBlocks, SparseLayersAreLeftOutWhenAsked) {
    composer.config.wipe_tower_no_sparse_layers.value = true;
    composer.writer.emit_tool_change(0);
    // Blocks from tool 0 to tool 0 change no tool and only fill the tower, which makes their
    // layers sparse.
    layers = {{tower_block("G1 X1 Y1 ; first\n", 0, 0)},
              {tower_block("G1 X1 Y1 ; sparse\n", 0, 0)}};
    {
        // Without the vendor flag the first tower layer prints, later sparse ones do not.
        WipeTowerIntegration integration = tower();
        integration.next_layer();
        EXPECT_THAT(integration.tool_change_gcode(composer, 0, true), HasSubstr("; first"));
        integration.next_layer();
        EXPECT_EQ(integration.tool_change_gcode(composer, 0, true), "");
    }
    {
        // With it every sparse block is skipped, the smooth-timelapse one excepted.
        composer.vendor_printer = true;
        // A new integration starts again before the first layer, so the same two layers serve this
        // half too.
        WipeTowerIntegration integration = tower();
        integration.next_layer();
        EXPECT_TRUE(integration.nothing_to_emit(composer, 0, true));
        EXPECT_EQ(integration.tool_change_gcode(composer, 0, true), "");
        integration.smooth_timelapse = true;
        integration.next_layer();
        // Together with the smooth timelapse, this flag lets the block through although tool 0 is
        // already in use and the layer is not being finished. Printing the block clears it.
        integration.first_print_pending = true;
        EXPECT_FALSE(integration.nothing_to_emit(composer, 0, false));
        EXPECT_THAT(integration.tool_change_gcode(composer, 0, false), HasSubstr("; sparse"));
        EXPECT_FALSE(integration.first_print_pending);
    }
}

// With -1 as the height, the block prints at 0.4 mm, where the head already is. With 0.2 the head
// goes down and restores its filament before the block, then draws back 0.8 mm, moves in Z and
// restores the 0.8 mm after it.
TEST_F(WipeTowerBlocks, AtTheSameHeightTheBlockLeavesAWipeElseItTravelsBackUp) {
    composer.writer.emit_tool_change(0);
    composer.writer.travel_z(0.4);
    ToolChangeBlock block = tower_block("G1 X5 Y0 E1\n", 0, 0, 0.4f);
    block.end_pos = Vec2f(5, 0);
    block.wipe_path = {Vec2f(5, 0)};
    WipeTowerIntegration integration = tower();
    const std::string same = integration.append_tcr(composer, block, -1, -1);
    EXPECT_EQ(same.find("Travel"), std::string::npos);
    EXPECT_EQ(composer.wipe.path.points.size(), 1u);
    // Cleared so that a path found at the end could only come from the second call.
    composer.wipe.reset_path();
    const std::string lower = integration.append_tcr(composer, block, -1, 0.2);
    EXPECT_THAT(lower, HasSubstr("G1 Z.2 F720\nG1 E.8 F1800\nG1  X100.000 Y55.000   E1\n"));
    EXPECT_THAT(lower, testing::EndsWith("G1 E-.8 F1800\nG1 Z0 F720\nG1 E.8 F1800\n"));
    EXPECT_TRUE(composer.wipe.path.points.empty());
}

TEST_F(WipeTowerBlocks, TheVendorTowerFillsTheFilamentPlaces) {
    composer.vendor_printer = true;
    composer.config.filament_end_gcode.values = {"M117 end"};
    composer.config.filament_start_gcode.values = {"M117 start [filament_extruder_id]"};
    composer.config.change_filament_gcode.value = "M117 flush {flush_length}";
    composer.writer.emit_tool_change(0);
    ToolChangeBlock block = tower_block(
        "[filament_end_gcode]\n[change_filament_gcode]\n[filament_start_gcode]\nG1 X1 Y1\n", 0, 1);
    block.purge_volume = 50; // below 100 mm³ counts as 100
    WipeTowerIntegration integration = tower();
    const std::string text = integration.append_tcr_inline(composer, block, 1, -1);
    EXPECT_THAT(text, HasSubstr("M117 end\n"));
    // The 50 mm³ are raised to 100; divided by the 2.405 mm² cross-section of a 1.75 mm filament,
    // that makes 41.57 mm.
    EXPECT_THAT(text, HasSubstr("M117 flush 41.57"));
    EXPECT_THAT(text, HasSubstr("T1\n"));
    EXPECT_THAT(text, HasSubstr("M117 start 1\n"));
    EXPECT_EQ(composer.toolchange_count, 1);
    // The final purge belongs to the other tower.
    EXPECT_EQ(integration.final_purge_gcode(composer), "");
}

} // namespace
} // namespace Plyvex::export_test
