// The cooling buffer on small layers whose times are known: the slow-down to the minimum
// layer time, the fan decision per layer, the rewrite of feedrates and markers.

#include "engine/gcode/CoolingBuffer.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <regex>

namespace Plyvex {
namespace {

using testing::HasSubstr;
using testing::Not;

class CoolingBufferTest : public testing::Test {
protected:
    void SetUp() override {
        saved_comments = comment_gcode_lines;
        comment_gcode_lines = false;
        set("slow_down_layer_time", "5");
        set("slow_down_min_speed", "10");
        set("fan_cooling_layer_time", "60");
        set("fan_min_speed", "20");
        set("fan_max_speed", "100");
        set("close_fan_the_first_x_layers", "1");
        set("full_fan_speed_layer", "0");
        set("overhang_fan_speed", "100");
    }
    void TearDown() override { comment_gcode_lines = saved_comments; }
    void set(const std::string& key, const std::string& value) {
        ASSERT_TRUE(config.set_from_text(key, value)) << key;
    }
    CoolingBuffer& buffer(std::vector<unsigned> tools = {0}) {
        writer.configure_from_print(config);
        writer.rebuild_extruders(std::move(tools));
        made = std::make_unique<CoolingBuffer>(config, writer);
        return *made;
    }
    // A layer of its own, flushed, with its index.
    std::string layer(const std::string& text, uint64_t index = 3) {
        return made->feed_layer(text, index, true);
    }

    PrintConfig config;
    GCodeEmitter writer;
    std::unique_ptr<CoolingBuffer> made;
    bool saved_comments = true;
};

// The F values of the output's "G1 F" lines.
std::vector<int> cooling_feedrates(const std::string& text) {
    std::vector<int> out;
    const std::regex feed(R"(^G1 F(\d+)$)", std::regex::multiline);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), feed);
         it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

// A block of `length` mm along X at `feed` mm/min from the previous block's end.
std::string cooling_block(double& x, double length, int feed) {
    x += length;
    return "G1 F" + std::to_string(feed) + ";_EXTRUDE_SET_SPEED\nG1 X" + std::to_string(x) +
           " E1\n;_EXTRUDE_END\n";
}

TEST_F(CoolingBufferTest, SlowsTheFastestBlocksToTheMinimumLayerTime) {
    struct Case {
        const char* name;
        const char* min_layer_time;
        const char* min_speed;
        std::vector<int> expected;
    };
    // Block A: 100 mm at 50 mm/s (2 s); block B: 50 mm at 25 mm/s (2 s).
    const Case cases[] = {
        // 4 s is above 1.001 × 3 s: nothing changes.
        {"fast enough", "3", "10", {3000, 1500}},
        // 1.005 s more: A alone drops to 100 / 3.005 mm/s, B keeps its speed.
        {"fastest first", "5", "10", {1997, 1500}},
        // 6.01 s more: A drops to B's speed, then both share the rest and end at one
        // feedrate, which B's line then need not repeat.
        {"both", "10", "10", {899}},
        // Even at the minimum speed the layer stays short: both at the minimum.
        {"minimum speed", "100", "20", {1200}},
        // No minimum speed: every block stretched by (a + s) / a.
        {"no minimum", "8", "0", {1499, 749}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set("slow_down_layer_time", c.min_layer_time);
        set("slow_down_min_speed", c.min_speed);
        buffer();
        double x = 0;
        std::string text = cooling_block(x, 100, 3000);
        text += cooling_block(x, 50, 1500);
        const std::string out = layer(text);
        EXPECT_EQ(cooling_feedrates(out), c.expected) << out;
        EXPECT_THAT(out, Not(HasSubstr(";_")));
    }
}

TEST_F(CoolingBufferTest, AToolWithoutSlowDownCountsAsFixedTime) {
    set("slow_down_for_layer_cooling", "0,1");
    set("slow_down_layer_time", "10,10");
    set("slow_down_min_speed", "1,1");
    CoolingBuffer& cooling = buffer({0, 1});
    double x = 0;
    // Tool 0: 2 s that never change; tool 1: 2 s that must become 10.01 - 2.
    std::string text = cooling_block(x, 100, 3000);
    text += "T1\n";
    text += cooling_block(x, 100, 3000);
    EXPECT_EQ(cooling_feedrates(layer(text)), (std::vector<int>{3000, 749}));
    EXPECT_EQ(cooling.current_tool, 1u);
}

TEST_F(CoolingBufferTest, TimesDwellsMovesAndFoldedBlocks) {
    set("use_relative_e_distances", "1");
    CoolingBuffer& cooling = buffer();
    const std::string text = "G4 S2\nG4 P500\nG4 ; wait\nG4 P500 ; Stop\n"
                             "G1 F600;_EXTRUDE_SET_SPEED\nG1 X10 E1\nG1 X20 E1\nG0 X30\n"
                             "G2 X30 Y20 I0 J10 E1\n;_EXTRUDE_END\nG1 X40 E1\nG1 E-2 F0\n"
                             "G1 E1 F60\n";
    const std::vector<ToolCoolingGroup> groups = cooling.scan_moves(text);
    ASSERT_EQ(groups.size(), 1u);
    std::vector<std::pair<uint32_t, float>> times;
    for (const TimedLine& line : groups[0].lines)
        times.emplace_back(line.kind, line.time);
    using K = uint32_t;
    const K block = TimedLineKind::MoveG1 | TimedLineKind::Adjustable | TimedLineKind::SetsFeedrate;
    // Dwell seconds, milliseconds, none; the set-speed line holds its G1 and G2 moves
    // (20 mm and a half circle of radius 10), the G0 stands alone; a feedrate of 0 takes
    // no time; with relative E a move of E alone is as long as its E.
    const float half_circle = 10 * 3.14159265f;
    ASSERT_EQ(times.size(), 10u);
    EXPECT_EQ(times[0], std::make_pair(K(TimedLineKind::Dwell), 2.f));
    EXPECT_EQ(times[1], std::make_pair(K(TimedLineKind::Dwell), 0.5f));
    EXPECT_EQ(times[2], std::make_pair(K(TimedLineKind::Dwell), 0.f));
    EXPECT_EQ(times[3], std::make_pair(K(TimedLineKind::Dwell), 0.5f));
    EXPECT_EQ(times[4].first, block);
    EXPECT_NEAR(times[4].second, (20 + half_circle) / 10, 1e-4);
    EXPECT_NEAR(groups[0].lines[4].length, 20 + half_circle, 1e-4);
    EXPECT_EQ(times[5].first, K(TimedLineKind::MoveG0));
    EXPECT_EQ(times[6].first, K(TimedLineKind::ExtrudeEnd));
    EXPECT_NEAR(times[7].second, 1, 1e-6);
    EXPECT_EQ(times[8],
              std::make_pair(K(TimedLineKind::MoveG1 | TimedLineKind::SetsFeedrate), 0.f));
    EXPECT_EQ(times[9],
              std::make_pair(K(TimedLineKind::MoveG1 | TimedLineKind::SetsFeedrate), 1.f));
    for (const TimedLine& line : groups[0].lines)
        EXPECT_TRUE(std::isfinite(line.time) && std::isfinite(line.length));
}

TEST_F(CoolingBufferTest, ReadsWordsPastTheirNumbersAndMarkersInComments) {
    CoolingBuffer& cooling = buffer();
    // A word goes on past its number up to a blank; a marker glued to a word still marks.
    const std::string text = "G1 X3abc Y4 F600\nG1 X6;_WIPE Y8\nG1 X9 ;_EXTERNAL_PERIMETER\n"
                             "G1 X9 Y8 ; _WIPE\n";
    const std::vector<ToolCoolingGroup> groups = cooling.scan_moves(text);
    ASSERT_EQ(groups.size(), 1u);
    const std::vector<TimedLine>& lines = groups[0].lines;
    ASSERT_EQ(lines.size(), 4u);
    using K = uint32_t;
    EXPECT_EQ(lines[0].kind, K(TimedLineKind::MoveG1 | TimedLineKind::SetsFeedrate));
    EXPECT_NEAR(lines[0].length, 5, 1e-5);
    EXPECT_NEAR(lines[0].time, 0.5, 1e-6);
    EXPECT_EQ(lines[1].kind, K(TimedLineKind::MoveG1 | TimedLineKind::Wipe));
    EXPECT_NEAR(lines[1].length, 5, 1e-5);
    EXPECT_EQ(lines[2].kind, K(TimedLineKind::MoveG1 | TimedLineKind::ExternalPerimeter));
    EXPECT_NEAR(lines[2].length, 3, 1e-5);
    EXPECT_EQ(lines[3].kind, K(TimedLineKind::MoveG1));
}

TEST_F(CoolingBufferTest, RewritesFeedratesWithoutLosingMoves) {
    set("slow_down_for_layer_cooling", "0");
    struct Case {
        const char* name;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"first F of a flush", "G1 F1800;_EXTRUDE_SET_SPEED;_EXTERNAL_PERIMETER\n", "G1 F1800\n"},
        {"same F again on a set-speed line", "G1 F1800\nG1 F1800;_EXTRUDE_SET_SPEED\n",
         "G1 F1800\n"},
        {"same F on a move", "G1 F1800\nG1 X5 Y1 F1800 ; go\n", "G1 F1800\nG1 X5 Y1 ; go\n"},
        {"same F on a wipe move", "G1 F1800\nG1 X5 E-.2 F1800 ;_WIPE\n", "G1 F1800\nG1 X5 E-.2 \n"},
        {"marked without F", "G1 X5 E-.2 ;_WIPE\n", "G1 X5 E-.2 \n"},
        {"another F keeps its text", "G1 F1800\nG1 X5 F2400.5 ; fast\n",
         "G1 F1800\nG1 X5 F2400.5 ; fast\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buffer();
        const std::string out = layer(c.in);
        EXPECT_EQ(out.substr(out.find('\n') + 1), c.out);
    }
}

TEST_F(CoolingBufferTest, FanFollowsLayerNumberAndLayerTime) {
    set("slow_down_for_layer_cooling", "0");
    struct Case {
        const char* name;
        const char* first_layers;
        const char* full_layer;
        uint64_t layer;
        // The layer's own time, s.
        double time;
        const char* expected;
    };
    const Case cases[] = {
        {"first layers off", "1", "0", 0, 2, "M106 S0\n"},
        {"below the slow-down time", "1", "0", 1, 2, "M106 S255\n"},
        {"bed layer off before a ramp", "0", "5", 0, 2, "M106 S0\n"},
        {"ramp 1/4", "1", "5", 1, 2, "M106 S63\n"},
        {"ramp 2/4", "1", "5", 2, 2, "M106 S127\n"},
        {"ramp 3/4", "1", "5", 3, 2, "M106 S191\n"},
        {"ramp done", "1", "5", 4, 2, "M106 S255\n"},
        // Halfway between 5 s and 60 s: halfway between 100 % and 20 %.
        {"linear band", "1", "0", 7, 32.5, "M106 S153\n"},
        // 92.7 % taken down to 92 %.
        {"linear band floor", "1", "0", 7, 10, "M106 S235\n"},
        {"minimum above the band", "1", "0", 7, 100, "M106 S0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set("close_fan_the_first_x_layers", c.first_layers);
        set("full_fan_speed_layer", c.full_layer);
        buffer();
        // A move of 10 mm/s taking the case's time.
        const std::string move = "G1 X" + std::to_string(10 * c.time) + " E1 F600\n";
        const std::string out = layer(move, c.layer);
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.expected);
    }
}

TEST_F(CoolingBufferTest, OneFanCommandPerChange) {
    set("slow_down_for_layer_cooling", "0");
    buffer();
    size_t commands = 0;
    for (uint64_t i = 0; i < 4; ++i) {
        const std::string out = layer("G1 X" + std::to_string(10 * (i + 1)) + " E1 F600\n", i);
        for (size_t at = out.find("M106"); at != std::string::npos; at = out.find("M106", at + 1))
            ++commands;
    }
    // Off on the bed layer, full on the next, unchanged on the two after it.
    EXPECT_EQ(commands, 2u);
    // Forgetting the speeds writes the fan again.
    made->reset_position(Vec3d(0, 0, 0));
    EXPECT_THAT(layer("G1 X10 E1 F600\n", 5), testing::StartsWith("M106 S255\n"));
    // Layers fed without flush come out with the flushing one.
    EXPECT_EQ(made->feed_layer("G1 X20 E1\n", 6, false), "");
    EXPECT_EQ(made->feed_layer("G1 X30 E1\n", 7, true), "G1 X20 E1\nG1 X30 E1\n");
}

TEST_F(CoolingBufferTest, OverhangAndResumeMarkersDriveTheFan) {
    set("slow_down_for_layer_cooling", "0");
    set("support_material_interface_fan_speed", "30");
    buffer({0, 1});
    // 10 mm/s for 32.5 s: the layer fan is 60 %.
    const std::string out = layer(";_OVERHANG_FAN_START\nG1 X100 E1 F600\n;_OVERHANG_FAN_END\n"
                                  "G1 X200 E1\nT1\n;_FORCE_RESUME_FAN_SPEED\nG1 X300 E1\n"
                                  ";_SUPP_INTERFACE_FAN_START\nG1 X325 E1\n"
                                  ";_SUPP_INTERFACE_FAN_END\n;_SUPP_INTERFACE_FAN_END\n",
                                  9);
    EXPECT_EQ(out, "M106 S153\n"
                   "M106 S255\nG1 X100 E1 F600\nM106 S153\nG1 X200 E1\n"
                   // The tool change's own decision writes nothing new; the resume writes the
                   // overhang speed, the last one commanded.
                   "T1\nM106 S255\nG1 X300 E1\n"
                   "M106 S76\nG1 X325 E1\nM106 S153\n");
}

// A region still open when its layer ends (a bridge printed last) closes on the next layer:
// there the fan comes back to that layer's speed instead of running on at the region's.
TEST_F(CoolingBufferTest, ARegionEndingOnTheNextLayerRestoresThatLayersFan) {
    set("slow_down_for_layer_cooling", "0");
    set("support_material_interface_fan_speed", "30");
    for (const std::string region : {"OVERHANG_FAN", "SUPP_INTERFACE_FAN"}) {
        SCOPED_TRACE(region);
        buffer();
        // Two layers of 10 mm/s for 32.5 s: both at 60 % (S153), written once.
        const std::string opened = layer(";_" + region + "_START\nG1 X325 E1 F600\n", 8);
        EXPECT_EQ(opened.substr(0, opened.find("G1")),
                  region == "OVERHANG_FAN" ? "M106 S153\nM106 S255\n" : "M106 S153\nM106 S76\n");
        EXPECT_EQ(layer("G1 X487.5 E1\n;_" + region + "_END\nG1 X650 E1\n", 9),
                  "G1 X487.5 E1\nM106 S153\nG1 X650 E1\n");
        // A region that changed nothing changes nothing back.
        EXPECT_EQ(layer(";_" + region + "_END\nG1 X975 E1\n", 10), "G1 X975 E1\n");
    }
}

TEST_F(CoolingBufferTest, SpecialAreaAuxiliaryFanStaysThreeLayersAfterAnOverhang) {
    set("slow_down_for_layer_cooling", "0");
    set("auxiliary_fan", "1");
    set("enable_special_area_additional_cooling_fan", "1");
    set("additional_cooling_fan_speed", "40");
    set("cool_special_cds_fan_speed", "80");
    set("cool_cds_fan_start_at_height", "0");
    buffer();
    const auto starts = [&](uint64_t index, const std::string& text) {
        const std::string out = layer("G1 Z" + std::to_string(index) + "\n" + text, index);
        return out.substr(0, out.find('\n'));
    };
    EXPECT_EQ(starts(1, ";_OVERHANG_FAN_START\nG1 X10 E1 F600\n;_OVERHANG_FAN_END\n"),
              "M106 P2 S204");
    for (uint64_t i = 2; i <= 4; ++i)
        EXPECT_EQ(starts(i, "G1 X20 E1\n"), "G1 Z" + std::to_string(i)) << i;
    EXPECT_EQ(starts(5, "G1 X30 E1\n"), "M106 P2 S102");
}

// Lines read ahead, on their own or joined to held layers, cool as the text read in turn does:
// a layer not flushed is held with its lines, one that breaks a line or stops at a NUL is
// read again with what it joins.
TEST_F(CoolingBufferTest, LinesReadAheadCoolAsTheTextReadInTurn) {
    struct Layer {
        std::string text;
        bool flush = true;
    };
    struct Case {
        const char* name;
        std::vector<Layer> layers;
    };
    const std::string block = "G1 F3000;_EXTRUDE_SET_SPEED\nG1 X30 Y5 E1\nG2 X40 Y15 I0 J10 E1\n"
                              ";_EXTRUDE_END\n";
    const Case cases[] = {
        {"flushed layers",
         {{"G1 Z0.2 F600\n" + block}, {";_OVERHANG_FAN_START\nG1 X5 E1\n;_OVERHANG_FAN_END\n"}}},
        {"held layers", {{"G1 Z0.2\n" + block, false}, {"G4 S1\n" + block, false}, {block}}},
        {"a held layer breaking a line", {{"G1 X10 E1\nG1 Y", false}, {"20 E1 F900\n" + block}}},
        {"a held layer stopping at a NUL",
         {{std::string("G1 X10 E1\n\0G1 X50\n", 18), false}, {block}}},
        {"tool changes", {{"T1\n" + block + "T0\n;_FORCE_RESUME_FAN_SPEED\n" + block}, {block}}},
        {"set positions and relative moves",
         {{"G92 E0\nG91\nG1 X5 E2 F1200\n" + block, false}, {"G92 X0 Y0\n" + block}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buffer({0, 1});
        CoolingBuffer plain(config, writer);
        std::vector<std::string> in_turn, ahead;
        for (size_t i = 0; i < c.layers.size(); ++i) {
            const Layer& l = c.layers[i];
            in_turn.push_back(plain.feed_layer(l.text, i + 2, l.flush));
            const CoolingLines read = made->read_ahead(l.text);
            ahead.push_back(made->feed_layer(l.text, i + 2, l.flush, &read));
        }
        EXPECT_EQ(ahead, in_turn);
        EXPECT_EQ(made->current_tool, plain.current_tool);
        // The position and fans carry on alike.
        EXPECT_EQ(made->feed_layer(block, 9, true), plain.feed_layer(block, 9, true));
    }
}

// The rewrite puts the lines the slow-down sorted back in text order by the places the scan
// gave them; groups without those places (made by hand) are sorted instead, to the same text.
TEST_F(CoolingBufferTest, RewritesInTextOrderWithOrWithoutTheScansPlaces) {
    set("slow_down_layer_time", "10,10");
    set("slow_down_min_speed", "1,1");
    CoolingBuffer& cooling = buffer({0, 1});
    double x = 0;
    std::string text = ";_OVERHANG_FAN_START\n" + cooling_block(x, 100, 3000) + "G4 S1\n";
    text += "T1\n" + cooling_block(x, 10, 600) + cooling_block(x, 100, 6000) + "T0\n";
    text += ";_OVERHANG_FAN_END\n" + cooling_block(x, 50, 1200) + "G1 X0 F9000\n";
    for (const size_t tool : {0u, 1u}) {
        SCOPED_TRACE(tool);
        cooling.current_tool = unsigned(tool);
        std::vector<ToolCoolingGroup> groups = cooling.scan_moves(text);
        const float time = stretch_layer_time(groups);
        std::vector<ToolCoolingGroup> unplaced = groups;
        for (ToolCoolingGroup& group : unplaced)
            for (TimedLine& line : group.lines)
                line.order = 0;
        cooling.current_tool = unsigned(tool);
        const std::string placed = cooling.rewrite_layer(text, 4, time, groups);
        cooling.reset_position(Vec3d(0, 0, 0));
        cooling.current_tool = unsigned(tool);
        EXPECT_EQ(cooling.rewrite_layer(text, 4, time, unplaced), placed);
        EXPECT_THAT(placed, Not(HasSubstr(";_")));
        EXPECT_THAT(placed, HasSubstr("G4 S1\nT1\n"));
        cooling.reset_position(Vec3d(0, 0, 0));
    }
}

TEST_F(CoolingBufferTest, AnyTextComesOutWithoutCrashing) {
    buffer({0, 3});
    for (const char* text :
         {"", "\n\n", "G1", "G1 X", "G1 Xnan Yinf E1e999 F-5\n", "T\nT99999999999\nT2\nT3\n",
          "G4 S-60\n", ";_EXTRUDE_END", "G1 F1800;_EXTRUDE_SET_SPEED\nG1 X1 E1", "G1 X1\0G1 X2"}) {
        const std::string out = layer(text);
        EXPECT_THAT(out, Not(HasSubstr(";_EXTRUDE"))) << text;
    }
}

} // namespace
} // namespace Plyvex
