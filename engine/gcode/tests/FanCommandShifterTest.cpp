// The fan-command shifter on moves of known times: speed-ups written a lead time earlier
// (splitting a move where they fall inside it), slow-downs in place, kick-starts.

#include "engine/gcode/FanCommandShifter.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"

#include <gmock/gmock.h>

namespace Plyvex {
namespace {

class FanShifterTest : public testing::Test {
protected:
    void SetUp() override {
        saved_comments = comment_gcode_lines;
        comment_gcode_lines = false;
        set("gcode_flavor", "marlin");
        set("fan_speedup_overhangs", "0");
        set("use_relative_e_distances", "0");
    }
    void TearDown() override { comment_gcode_lines = saved_comments; }
    void set(const std::string& key, const std::string& value) {
        ASSERT_TRUE(config.set_from_text(key, value)) << key;
    }
    std::string shift(const std::string& text) {
        FanCommandShifter shifter(config);
        return shifter.process_block(text, true);
    }

    PrintConfig config;
    bool saved_comments = true;
};

// Moves of 5 mm along X at 10 mm/s (0.5 s each), from X = 5 × first; E absolute or
// relative, 0.5 mm per move.
std::string fan_shifter_moves(int first, int count, bool relative) {
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += "G1 X" + std::to_string(5 * (i + 1)) + " Y0 E" +
                (relative ? std::string(".5") : std::to_string(0.5 * (i + 1)).substr(0, 4)) + "\n";
    return text;
}

TEST_F(FanShifterTest, ASpeedUpIsWrittenTheLeadTimeEarlier) {
    struct Case {
        const char* name;
        const char* lead;
        bool relative;
        // Expected text of the four moves before the command, the command among them.
        const char* expected;
    };
    const Case cases[] = {
        // 2 s lead over 0.5 s moves: before the fourth move back.
        {"on a move's start", "2", false,
         "M106 S255\nG1 X25 Y0 E2.50\nG1 X30 Y0 E3.00\nG1 X35 Y0 E3.50\nG1 X40 Y0 E4.00\n"},
        {"halfway, absolute E", "1.75", false,
         "G1 X22.500 Y0 E2.25000\nM106 S255\nG1 X25 Y0 E2.50\nG1 X30 Y0 E3.00\n"
         "G1 X35 Y0 E3.50\nG1 X40 Y0 E4.00\n"},
        {"halfway, relative E", "1.75", true,
         "G1 X22.500 Y0 E0.25000\nM106 S255\nG1 X25 Y0 E0.25000\nG1 X30 Y0 E.5\n"
         "G1 X35 Y0 E.5\nG1 X40 Y0 E.5\n"},
        {"at 80 %", "1.6", false,
         "G1 X24.000 Y0 E2.40000\nM106 S255\nG1 X25 Y0 E2.50\nG1 X30 Y0 E3.00\n"
         "G1 X35 Y0 E3.50\nG1 X40 Y0 E4.00\n"},
        // Within the last 10 % of a move: after it.
        {"last tenth", "1.52", false,
         "G1 X25 Y0 E2.50\nM106 S255\nG1 X30 Y0 E3.00\nG1 X35 Y0 E3.50\nG1 X40 Y0 E4.00\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set("fan_speedup_time", c.lead);
        set("use_relative_e_distances", c.relative ? "1" : "0");
        const std::string head = "G1 F600\n" + fan_shifter_moves(0, 4, c.relative);
        const std::string tail = fan_shifter_moves(4, 4, c.relative);
        const std::string out = shift(head + tail + "M106 S255\n");
        EXPECT_EQ(out, head.substr(0, head.size()) + c.expected) << out;
    }
}

TEST_F(FanShifterTest, SlowDownsAndRepeatsStayInPlace) {
    set("fan_speedup_time", "2");
    const std::string moves = "G1 F600\n" + fan_shifter_moves(0, 8, false);
    // A slow-down after a speed-up stays behind the moves before it; a command repeating
    // the speed written last is dropped (M107 and an M106 without S mean 0).
    const std::string out =
        shift(moves + "M106 S255\n" + fan_shifter_moves(8, 2, false) + "M106 S255\nM106 S0\n" +
              fan_shifter_moves(10, 1, false) + "M107\nM106\n" + fan_shifter_moves(11, 6, false));
    EXPECT_EQ(out, "G1 F600\n" + fan_shifter_moves(0, 4, false) + "M106 S255\n" +
                       fan_shifter_moves(4, 6, false) + "M106 S0\n" +
                       fan_shifter_moves(10, 7, false));
}

TEST_F(FanShifterTest, OverhangsOnlyAndCustomGCodeKeepCommandsInPlace) {
    set("fan_speedup_time", "2");
    set("fan_speedup_overhangs", "1");
    const std::string moves = "G1 F600\n" + fan_shifter_moves(0, 8, false);
    // Not an overhang wall: where it was.
    EXPECT_EQ(shift(";TYPE:Outer wall\n" + moves + "M106 S255\n"),
              ";TYPE:Outer wall\n" + moves + "M106 S255\n");
    // An overhang wall: moved.
    EXPECT_EQ(shift(";TYPE:Overhang wall\n" + moves + "M106 S255\n"),
              ";TYPE:Overhang wall\nG1 F600\n" + fan_shifter_moves(0, 4, false) + "M106 S255\n" +
                  fan_shifter_moves(4, 4, false));
    // Inside custom G-code nothing moves, and the queue goes out before the command.
    set("fan_speedup_overhangs", "0");
    const std::string custom = moves + "; custom gcode start\nM106 S255\n" +
                               fan_shifter_moves(8, 1, false) + "; custom gcode end\n";
    EXPECT_EQ(shift(custom), custom);
}

TEST_F(FanShifterTest, KickStartBurstsAtFullSpeedFirst) {
    set("fan_kickstart", "1");
    set("fan_speedup_time", "0");
    // 0.25 s moves; a rise to 40 % bursts for 0.4 s, ending 60 % into the second move.
    std::string moves;
    for (int i = 1; i <= 4; ++i)
        moves += "G1 X" + std::to_string(5 * i) + " E" + std::to_string(i) + " F1200\n";
    EXPECT_EQ(shift("M106 S102\n" + moves),
              "M106 S255\nG1 X5 E1 F1200\nG1 X8.000 E1.60000 F1200\nM106 S102\n"
              "G1 X10 E2 F1200\nG1 X15 E3 F1200\nG1 X20 E4 F1200\n");
    // Ten points or less: no burst.
    EXPECT_EQ(shift("M106 S25\n" + moves), "M106 S25\n" + moves);
    // The end of a burst that the block does not reach waits for the next block.
    FanCommandShifter shifter(config);
    EXPECT_EQ(shifter.process_block("M106 S255\nG1 X5 E1 F1200\n", true),
              "M106 S255\nG1 X5 E1 F1200\n");
    EXPECT_EQ(shifter.process_block("G1 X11 E2\nG1 X17 E3\nG1 X23 E4\n", true),
              "G1 X11 E2\nG1 X17 E3\nG1 X20.000 E3.50000\nM106 S255\nG1 X23 E4\n");
}

TEST_F(FanShifterTest, AnEmptyFlushWritesWhatIsQueued) {
    set("fan_speedup_time", "2");
    FanCommandShifter shifter(config);
    const std::string moves = "G1 F600\n" + fan_shifter_moves(0, 8, false);
    const std::string held = shifter.process_block(moves, false);
    EXPECT_EQ(held + shifter.process_block("", true), moves);
    EXPECT_EQ(shifter.process_block("", true), "");
}

TEST_F(FanShifterTest, OddInputGivesNoInfiniteTimes) {
    set("fan_speedup_time", "2");
    set("fan_kickstart", "1");
    // A feedrate of 0 makes moves take no time; the speed-up then goes out at once.
    const std::string text = "G1 F0\nG1 X10 E1\nG1 X20 E2\nM106 S255\nM106 Sx\nM106 S-5\nM107\n";
    const std::string out = shift(text);
    EXPECT_THAT(out, testing::HasSubstr("G1 X20 E2\n"));
    EXPECT_THAT(out, testing::Not(testing::HasSubstr("nan")));
    EXPECT_THAT(out, testing::Not(testing::HasSubstr("inf")));
}

} // namespace
} // namespace Plyvex
