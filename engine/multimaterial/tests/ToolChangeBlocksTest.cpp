/*
 * Checks two helpers for tower blocks: one tells whether G-code text holds a line to run, the
 * other joins two consecutive blocks into one.
 */
#include "engine/multimaterial/ToolChangeBlocks.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// Spaces before a semicolon are skipped but a tab is not, so the tabbed comment counts as
// effective. A last line without a newline does not count.
TEST(ToolChangeBlocks, EffectiveGCodeNeedsACompleteNonCommentLine) {
    struct Case {
        const char* text;
        bool effective;
    };
    for (const Case& c :
         {Case{"", false}, Case{"; comment\n   \n", false}, Case{"  G1 X1\n", true},
          Case{"G1 X1", false}, Case{"\t; tabbed comment\n", true}, Case{"  ;G1 X1  \n", false}})
        EXPECT_EQ(has_effective_gcode(c.text), c.effective) << '"' << c.text << '"';
}

TEST(ToolChangeBlocks, MergeTravelsOnlyBetweenSeparateEnds) {
    ToolChangeBlock first;
    first.gcode = "G1 X1 E1\n";
    first.print_z = 0.4f;
    first.initial_tool = 0;
    first.new_tool = 1;
    first.purge_volume = 20.f;
    first.start_pos = Vec2f(0.f, 0.f);
    first.end_pos = Vec2f(10.f, 5.f);
    ToolChangeBlock second;
    second.gcode = "G1 X2 E1\n";
    second.initial_tool = 1;
    second.new_tool = 2;
    second.purge_volume = 15.f;
    second.start_pos = Vec2f(10.f, 5.f);
    second.end_pos = Vec2f(3.f, 4.f);
    second.wipe_path = {Vec2f(3.f, 5.f)};

    const ToolChangeBlock joined = merge_blocks(first, second);
    EXPECT_EQ(joined.gcode, "G1 X1 E1\nG1 X2 E1\n");
    EXPECT_EQ(joined.new_tool, 2);
    EXPECT_EQ(joined.initial_tool, 0);
    EXPECT_EQ(joined.purge_volume, 35.f);
    // The second block has no height set, so the joined height comes from the first.
    EXPECT_EQ(joined.print_z, 0.4f);
    EXPECT_EQ(joined.start_pos, first.start_pos);
    EXPECT_EQ(joined.end_pos, second.end_pos);
    EXPECT_EQ(joined.wipe_path, second.wipe_path);

    // The second start now differs from the first end at (10, 5), so a travel to the new start
    // goes between the two texts.
    second.start_pos = Vec2f(12.5f, 7.25f);
    EXPECT_EQ(merge_blocks(first, second).gcode, "G1 X1 E1\nG1 X12.500 Y7.250 F7200\nG1 X2 E1\n");
}

} // namespace
} // namespace Plyvex
