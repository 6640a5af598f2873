/*
 * Checks the tables that lower speed and acceleration with printed mass or height, and the graph
 * that turns flow into a temperature. Both are parsed from bracketed text, where malformed rows
 * are dropped without an error. MotionLimits keeps the lowest limit reached between calls, so the
 * order of calls in a test matters. The last test runs a whole export and looks at what it left in
 * the composer.
 */
#include "engine/gcode/MotionLimits.hpp"
#include "engine/gcode/FlowTemperatureGraph.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"

#include <gtest/gtest.h>

namespace Plyvex::export_test {
namespace {

// A row is range start, range end, speed and acceleration. The two numbers passed along with the
// text are the speed and acceleration from which the first row ramps.
TEST(MotionLimits, TablesParseAndChainRows) {
    struct Case {
        const char* name;
        const char* text;
        size_t rows;
    };
    const Case cases[] = {
        {"two rows", "[[0,100,150,2000],[100,200,100,1500]]", 2},
        {"no brackets", "0,100,150,2000", 0},
        {"three numbers", "[[0,100,150]]", 0},
        {"fifth number accepted", "[[0,100,150,2000,7]]", 1},
        {"row without a comma", "[[5],[0,1,2,3]]", 1},
        {"too short", "[[]", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MotionLimits::parse_table(c.text, 300, 5000).size(), c.rows) << c.name;

    // Range bounds are stored times 1000 and moved half a unit away from zero, while 0 stays 0:
    // 100 becomes 100000.5 and -1 becomes -1000.5.
    const auto table = MotionLimits::parse_table("[[0,100,150,2000],[-1,200.5,100,]]", 300, 5000);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_DOUBLE_EQ(table[0].range_start, 0);
    EXPECT_DOUBLE_EQ(table[0].range_end, 100000.5);
    EXPECT_DOUBLE_EQ(table[0].speed_start, 300);
    EXPECT_DOUBLE_EQ(table[0].acceleration_start, 5000);
    // Each row ramps from where the previous one ended; a trailing comma reads as 0.
    EXPECT_DOUBLE_EQ(table[1].range_start, -1000.5);
    EXPECT_DOUBLE_EQ(table[1].range_end, 200500.5);
    EXPECT_DOUBLE_EQ(table[1].speed_start, 150);
    EXPECT_DOUBLE_EQ(table[1].acceleration_start, 2000);
    EXPECT_DOUBLE_EQ(table[1].acceleration_end, 0);
}

TEST(MotionLimits, LimitsOnlyFallAndHoldAboveTheTable) {
    TestPrint print;
    print.set("outer_wall_speed", "200");
    print.set("inner_wall_speed", "300");
    print.set("speed_limit_to_height_enable", "1");
    print.set("speed_limit_to_height", "[[0,100,150,2000]]");
    FullPrintConfig config;
    config.apply_all(print.full(), true);
    MotionLimits limits;
    limits.configure(config);
    ASSERT_TRUE(limits.height_table_on);
    EXPECT_FALSE(limits.mass_table_on);

    double speed = 1000;
    limits.limit_speed(speed, 0, 50);
    // The ramp starts from the 300 of the two wall speeds; 200 would give about 175 here. The
    // height of 50 is scaled by 1000 like the table, so 300 - 50000 * 150 / 100000.5 = 225.0004.
    EXPECT_NEAR(speed, 300 + 50000 * (150 - 300) / 100000.5, 1e-9);
    // Past the table nothing matches and the lowest limit reached stays.
    speed = 1000;
    limits.limit_speed(speed, 0, 150);
    EXPECT_NEAR(speed, 225.0004, 1e-4);
    // Feed rates are mm/min against a limit in mm/s.
    double feedrate = 60000;
    // 60000 mm/min is 1000 mm/s, so the limit of 225.0004 mm/s brings it down to about 13500
    // mm/min.
    limits.limit_feedrate(feedrate, 0, 150);
    EXPECT_NEAR(feedrate, 225.0004 * 60, 1e-2);
    // A lower height cannot raise the limit again.
    speed = 1000;
    // By the table alone, height 10 would allow about 285.
    limits.limit_speed(speed, 0, 10);
    EXPECT_NEAR(speed, 225.0004, 1e-4);
}

TEST(MotionLimits, FlatColumnsImposeNothing) {
    MotionLimits limits;
    limits.mass_table_on = true;
    // The second row keeps the first row's speed but lowers the acceleration.
    limits.mass_table = MotionLimits::parse_table("[[0,1,100,4000],[1,2,100,1000]]", 100, 5000);
    double speed = 500, acceleration = 9000;
    limits.limit_speed(speed, 1500, 0);
    limits.limit_acceleration(acceleration, 1500, 0);
    EXPECT_EQ(speed, 500);
    EXPECT_NEAR(acceleration, 4000 - 3000 * (1500 - 1000.5) / 1000, 1e-9);
    // Mass 0 matches a row that starts at 0; without tables nothing changes.
    MotionLimits none;
    acceleration = 9000;
    none.limit_acceleration(acceleration, 0, 0);
    EXPECT_EQ(acceleration, 9000);
}

TEST(FlowTemperatureGraph, ParsesPairsInTextOrder) {
    struct Case {
        const char* text;
        std::vector<std::pair<double, double>> points;
    };
    // Points stay in text order, unsorted. Rows with one or three numbers are skipped, and text
    // without nested brackets gives no points.
    const Case cases[] = {
        {"[[10,220],[20,230]]", {{10, 220}, {20, 230}}},
        {"[[20,230],[10,220]]", {{20, 230}, {10, 220}}},
        {"[[10,220,1],[5],[20,230]]", {{20, 230}}},
        {"", {}},
        {"10,220", {}},
        {"[10,220,20,230]", {}},
    };
    for (const Case& c : cases) {
        FlowTemperatureGraph graph;
        graph.parse(c.text);
        EXPECT_EQ(graph.points, c.points) << c.text;
    }
}

TEST(FlowTemperatureGraph, Interpolates) {
    FlowTemperatureGraph graph;
    graph.parse("[[0,200],[10,220]]");
    // Halfway between the points, 200 + 20 * 5 / 10 = 210. Flows outside the graph take the
    // nearest end, and the second argument is returned when the last one is false or the graph is
    // empty.
    EXPECT_DOUBLE_EQ(graph.interpolate(5, 190, true), 210);
    EXPECT_DOUBLE_EQ(graph.interpolate(-1, 190, true), 200);
    EXPECT_DOUBLE_EQ(graph.interpolate(50, 190, true), 220);
    EXPECT_DOUBLE_EQ(graph.interpolate(5, 190, false), 190);
    EXPECT_DOUBLE_EQ(FlowTemperatureGraph().interpolate(5, 190, true), 190);
    // Two points at one flow are a step, never a division by zero.
    FlowTemperatureGraph step;
    step.parse("[[0,200],[10,210],[10,230]]");
    // At the shared flow of 10 the earlier point wins; beyond it the last point holds.
    EXPECT_DOUBLE_EQ(step.interpolate(10, 190, true), 210);
    EXPECT_DOUBLE_EQ(step.interpolate(10.5, 190, true), 230);
}

TEST_F(ExportTest, ExportReadsLimitTablesAndFlowGraph) {
    TestPrint print;
    print.add_object("cube", {0.2}, 1);
    print.set("acceleration_limit_mess_enable", "1");
    print.set("acceleration_limit_mess", "[[0,1,100,1000]]");
    print.set("material_flow_dependent_temperature", "1");
    print.set("material_flow_temp_graph", "[[0,200],[10,220]]");
    GCodeComposer composer;
    composer.export_gcode(print, scratch.path("a.gcode"), nullptr, nullptr);
    EXPECT_TRUE(composer.motion_limits.mass_table_on);
    EXPECT_EQ(composer.motion_limits.mass_table.size(), 1u);
    EXPECT_FALSE(composer.motion_limits.height_table_on);
    EXPECT_EQ(composer.flow_temperature_graph.points.size(), 2u);

    // A multi-colour print keeps its temperatures.
    print.set_multi_colour(true);
    GCodeComposer multi;
    multi.export_gcode(print, scratch.path("b.gcode"), nullptr, nullptr);
    EXPECT_TRUE(multi.flow_temperature_graph.empty());
}

} // namespace
} // namespace Plyvex::export_test
