#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/config/static/PrintConfig.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Plyvex {
namespace {

// The plain tag dialect for the whole test binary's processor tests.
class GCodeProcessorTest : public testing::Test {
protected:
    void SetUp() override { GCodeProcessor::vendor_dialect = false; }
    void TearDown() override { GCodeProcessor::vendor_dialect = saved_; }

private:
    bool saved_ = GCodeProcessor::vendor_dialect;
};

const GCodeProcessorResult& analyse(GCodeProcessor& processor, std::string_view gcode) {
    processor.analyse_text(gcode);
    processor.finish(false, 0, 0);
    return processor.result();
}

std::vector<MoveType> move_types(const GCodeProcessorResult& result) {
    std::vector<MoveType> types;
    for (const GCodeMoveRecord& move : result.moves)
        types.push_back(move.type);
    return types;
}

TEST_F(GCodeProcessorTest, CommandsUpdateTheSimulatedMachine) {
    using M = MoveType;
    struct Case {
        const char* gcode;
        std::vector<MoveType> types;
        // Total normal-mode time when not negative, s.
        float time;
        // Fan of the last move when not negative, percent.
        float fan;
    };
    const Case cases[] = {
        {"G4 S2\n", {}, 2, -1},
        {"G4 P500\n", {}, 0.5f, -1},
        {"G4 S1 P500\n", {}, 1, -1},
        {"G4\n", {}, 0, -1},
        // A negative dwell waits for nothing: the total never goes down.
        {"G4 S2\nG4 S-60\n", {}, 2, -1},
        {"G4 P-500\n", {}, 0, -1},
        {"M106 P2 S255\nG1 X10 F600\n", {M::Travel}, -1, 0},
        {"M106 P1 S127.5\nG1 X10 F600\n", {M::Travel}, -1, 50},
        {"M106\nG1 X10 F600\n", {M::Travel}, -1, 100},
        {"M106 S255\nM107\nG1 X10 F600\n", {M::Travel}, -1, 0},
        {"G1 F600\nG1 X0\n", {}, 0, -1},
        {"G1 E-1\nG1 E1\nG1 X1 E-1\nG1 X2 E1\nG1 Z1 E1\n",
         {M::Retract, M::Unretract, M::Travel, M::Extrude, M::Travel},
         -1,
         -1},
        {"G10\nG11\nG22\nG23\n", {M::Retract, M::Unretract, M::Retract, M::Unretract}, 0, -1},
        // Relative positioning: the second move goes on from the first.
        {"G91\nG1 X10 F600\nG1 X10\n", {M::Travel, M::Travel}, -1, -1},
        // Tool 1 is not among the file's tools: reported, still stored.
        {"T1\n", {M::ToolChange}, -1, -1},
        {"T0\n", {}, -1, -1},
        {"T\nTx\n", {}, -1, -1},
        {"M702 C\nG29\n", {}, 260, -1},
    };
    for (const Case& c : cases) {
        GCodeProcessor processor;
        const GCodeProcessorResult& result = analyse(processor, c.gcode);
        EXPECT_EQ(move_types(result), c.types) << c.gcode;
        if (c.time >= 0) {
            EXPECT_NEAR(result.statistics.modes[0].time, c.time, 1e-5) << c.gcode;
        }
        if (c.fan >= 0 && !result.moves.empty()) {
            EXPECT_NEAR(result.moves.back().fan_speed, c.fan, 1e-4) << c.gcode;
        }
    }
}

TEST_F(GCodeProcessorTest, ExtrusionWidthsHeightsAndTallies) {
    GCodeProcessor processor;
    const GCodeProcessorResult& result = analyse(processor, "M83\n"
                                                            ";TYPE:Bridge\n"
                                                            "G1 X10 E1 F1200\n"
                                                            ";TYPE:Sparse infill\n"
                                                            "G1 Z0.3\n"
                                                            "G1 X20 E0.5\n"
                                                            ";HEIGHT:0.25mm\n"
                                                            ";WIDTH:0.6\n"
                                                            "G1 X30 E0.5\n");
    ASSERT_EQ(result.moves.size(), 4u);
    const double d = 1.75;
    // An extrusion at z 0 takes the default height and is lifted to it.
    const GCodeMoveRecord& bridge = result.moves[0];
    EXPECT_FLOAT_EQ(bridge.height, 0.2f);
    EXPECT_FLOAT_EQ(bridge.position[2], 0.2f);
    EXPECT_NEAR(bridge.width, d * std::sqrt(1. / 10), 1e-5);
    EXPECT_NEAR(bridge.mm3_per_mm, 3.1415927 * d * d / 4 / 10, 1e-5);
    // Rectangle with round ends, the height from the last extrusion z.
    const GCodeMoveRecord& infill = result.moves[2];
    EXPECT_NEAR(infill.height, 0.1, 1e-5);
    EXPECT_NEAR(infill.width,
                std::min(3.141592653589793 * d * d / 4 * 0.5 / (0.1 * 10) + 0.1 * 0.21460183, 2.0),
                1e-4);
    // Forced values; "0.25mm" still reads its number.
    EXPECT_FLOAT_EQ(result.moves[3].height, 0.25f);
    EXPECT_FLOAT_EQ(result.moves[3].width, 0.6f);

    // Volumes booked per role at the role change and at the end.
    const auto& per_role = result.statistics.filament_per_role;
    ASSERT_EQ(per_role.count(uint8_t(ExtrusionRole::Bridge)), 1u);
    EXPECT_NEAR(per_role.at(uint8_t(ExtrusionRole::Bridge)).metres, 0.001, 1e-9);
    EXPECT_NEAR(per_role.at(uint8_t(ExtrusionRole::SparseInfill)).metres, 0.001, 1e-9);
    EXPECT_NEAR(result.statistics.model_volume_per_tool.at(0), 3.1415927 * d * d / 4 * 2, 1e-4);
}

TEST_F(GCodeProcessorTest, ClosedOuterWallGetsOneSeamAtTheMidpoint) {
    GCodeProcessor processor;
    const GCodeProcessorResult& result = analyse(processor, "M83\n"
                                                            "G1 Z0.2 F600\n"
                                                            "G1 X0 Y0\n"
                                                            ";TYPE:Outer wall\n"
                                                            "G1 X10 E1\n"
                                                            "G1 X10 Y10 E1\n"
                                                            "G1 X0 Y10 E1\n"
                                                            "G1 X0 Y0.2 E1\n"
                                                            ";TYPE:Inner wall\n"
                                                            "G1 X5 Y5\n");
    size_t seams = 0;
    for (const GCodeMoveRecord& move : result.moves)
        if (move.type == MoveType::Seam) {
            ++seams;
            // Between the loop's last point (0, 0.2) and its first (0, 0).
            EXPECT_NEAR(move.position[0], 0, 1e-5);
            EXPECT_NEAR(move.position[1], 0.1, 1e-5);
        }
    EXPECT_EQ(seams, 1u);
}

TEST_F(GCodeProcessorTest, ColourChangeMarkerMovesToTheFirstExtrusion) {
    GCodeProcessor processor;
    const GCodeProcessorResult& result = analyse(processor, "G1 Z0.2 X5 F600\n"
                                                            ";COLOR_CHANGE,T0,#FF0000\n"
                                                            "G1 Z0.4\n"
                                                            "G1 X15 E1\n");
    ASSERT_EQ(result.custom_gcode_items.size(), 1u);
    EXPECT_EQ(result.custom_gcode_items[0].color, "#FF0000");
    EXPECT_EQ(result.custom_gcode_items[0].extruder, 1);
    EXPECT_EQ(move_types(result),
              (std::vector<MoveType>{MoveType::Travel, MoveType::Travel, MoveType::ColorChange,
                                     MoveType::Extrude}));
    // The marker sits where printing resumes, with the first extrusion's height.
    EXPECT_FLOAT_EQ(result.moves[2].position[2], 0.4f);
    EXPECT_FLOAT_EQ(result.moves[2].height, 0.4f);
    EXPECT_FLOAT_EQ(float(result.custom_gcode_items[0].print_z), 0.4f);
}

TEST_F(GCodeProcessorTest, ArcsAreInterpolatedAndTimed) {
    GCodeProcessor processor;
    // A half circle of radius 10 and one of a huge radius, which must stay bounded.
    const GCodeProcessorResult& result = analyse(processor, "M83\n"
                                                            "M204 S1000\n"
                                                            "G1 F6000\n"
                                                            "G3 X20 Y0 I10 J0 E1\n"
                                                            "G2 X0 Y0 I1e9 J0\n"
                                                            "G2 X5 Y5 R5\n");
    ASSERT_EQ(result.moves.size(), 2u);
    const GCodeMoveRecord& arc = result.moves[0];
    EXPECT_EQ(arc.path_type, MovePathType::ArcCounterClockwise);
    ASSERT_FALSE(result.arc_points_of(arc).empty());
    for (const Point3f& p : result.arc_points_of(arc)) {
        EXPECT_NEAR(std::hypot(p[0] - 10, p[1]), 10, 1e-3);
        // Counter-clockwise from (0, 0) about (10, 0) runs below the x axis.
        EXPECT_LE(p[1], 1e-4);
    }
    EXPECT_LE(result.arc_points_of(result.moves[1]).size(), 10000u);
    EXPECT_GT(result.statistics.modes[0].time, 0);
}

// A retracting arc lays no filament: it is a travel, as the same move written as G1 is, and
// tallies no volume or width.
TEST_F(GCodeProcessorTest, RetractingArcIsATravel) {
    for (const char* move : {"G2 X20 Y1 I10 J0 E-1\n", "G1 X20 Y1 E-1\n"}) {
        SCOPED_TRACE(move);
        GCodeProcessor processor;
        const std::string gcode = std::string("M83\nG1 F6000\nG1 X0 Y1 E0.1\n") + move;
        const GCodeProcessorResult& result = analyse(processor, gcode);
        ASSERT_EQ(result.moves.size(), 2u);
        const GCodeMoveRecord& last = result.moves.back();
        EXPECT_EQ(last.type, MoveType::Travel);
        EXPECT_TRUE(std::isfinite(last.width));
        EXPECT_GE(last.mm3_per_mm, 0.f);
    }
}

// Limits a foreign file sets may be nonsense: the total never goes down or becomes undefined.
TEST_F(GCodeProcessorTest, NonsenseLimitsNeverGiveNegativeTime) {
    const char* files[] = {
        "M201 X-100 Y-100\nG1 X10 Y10 F6000\nG1 X20 Y0\nG1 X0 Y0\n",
        "M203 X-5 Y-5\nG1 X10 Y10 F6000\nG1 X20 Y0\n",
        "M204 S-1000\nG1 X10 Y10 F6000\nG2 X20 Y10 I5 J0\n",
        "M205 X-8 Y-8\nG1 X10 Y10 F6000\nG1 X20 Y0\n",
        "M221 S-100\nM83\nG1 X10 Y10 E5 F6000\nG1 X20 Y0 E-5\n",
    };
    for (const char* file : files) {
        GCodeProcessor processor;
        const float total = analyse(processor, file).statistics.modes[0].time;
        EXPECT_TRUE(total >= 0) << file << total;
        for (const float layer : processor.layer_time_list(0))
            EXPECT_TRUE(layer >= 0) << file << layer;
    }
}

// A file of another producer need not set an acceleration: the machine's stands in, so arcs
// and corners keep their time.
TEST_F(GCodeProcessorTest, UnsetAccelerationFallsBackToTheMachines) {
    const std::string moves = "M83\nG1 F6000\nG3 X20 Y0 I10 J0 E1\nG1 X30 Y1 E1\nG1 X40 Y0 E1\n";
    const double machine = MachineEnvelopeConfig().machine_max_acceleration_extruding.values[0];
    GCodeProcessor unset;
    const float unset_time = analyse(unset, moves).statistics.modes[0].time;
    GCodeProcessor explicit_machine;
    const float machine_time =
        analyse(explicit_machine, "M204 S" + std::to_string(int(machine)) + "\n" + moves)
            .statistics.modes[0]
            .time;
    EXPECT_GT(unset_time, 0.2f); // 31.4 mm of arc and 20 mm of lines at 100 mm/s at most
    EXPECT_FLOAT_EQ(unset_time, machine_time);
}

} // namespace
} // namespace Plyvex

namespace Plyvex {
namespace {

TEST_F(GCodeProcessorTest, PrintConfigurationGivesToolsLimitsAndAccelerations) {
    PrintConfig config;
    config.gcode_flavor.value = gcfMarlinLegacy;
    config.filament_diameter.values = {1.75, 2.85};
    config.filament_density.values = {1.24};
    config.extruder_offset.values = {Eigen::Vector2d(0, 0), Eigen::Vector2d(20, 0)};
    config.machine_max_acceleration_extruding.values = {0, 800};
    config.machine_max_acceleration_travel.values = {3000, 3000};
    config.filament_load_time.values = {0, 4};
    config.filament_unload_time.values = {3, 0};

    GCodeProcessor processor;
    processor.configure(config);
    const GCodeProcessorResult& result =
        analyse(processor, "M83\nG1 X10 F600\nT1\nG1 X20 E1\nT1\nT5\n");
    EXPECT_EQ(result.tool_count, 2u);
    EXPECT_EQ(result.filament_diameters, (std::vector<float>{1.75f, 2.85f}));
    // Missing values take the first one.
    EXPECT_EQ(result.filament_densities, (std::vector<float>{1.24f, 1.24f}));
    EXPECT_EQ(result.tool_change_count(), 1);
    EXPECT_EQ(move_types(result), (std::vector<MoveType>{MoveType::Travel, MoveType::ToolChange,
                                                         MoveType::Extrude, MoveType::ToolChange}));
    const GCodeMoveRecord& extrusion = result.moves[2];
    EXPECT_EQ(extrusion.extruder_id, 1);
    // The second tool's offset lands in bed coordinates.
    EXPECT_FLOAT_EQ(extrusion.position[0], 40);

    const TimeProcessor& tp = processor.time_processor();
    // No extruding limit in normal mode: the default; this flavour travels with the
    // extruding limits.
    EXPECT_EQ(tp.planners[0].acceleration, 1500);
    EXPECT_EQ(tp.planners[1].acceleration, 800);
    EXPECT_EQ(tp.planners[0].travel_acceleration, 1250);
    EXPECT_EQ(tp.machine_limits().machine_max_acceleration_travel.values,
              (std::vector<double>{0, 800}));
    // Two 10 mm moves at 10 mm/s; the first tool change unloads nothing (no filament yet)
    // and loads 4 s.
    EXPECT_GE(result.statistics.modes[0].time, 6);
    EXPECT_LT(result.statistics.modes[0].time, 6.1);
}

} // namespace
} // namespace Plyvex

namespace Plyvex {
namespace {

TEST_F(GCodeProcessorTest, LimitCommandsFollowTheFlavour) {
    struct Case {
        const char* name;
        GCodeFlavor flavor;
        const char* gcode;
        double speed_x0, speed_x1;
        float acceleration;
    };
    // The default limits, for the entries a command leaves alone.
    const MachineEnvelopeConfig defaults;
    const double x0 = defaults.machine_max_speed_x.values[0];
    const double x1 = defaults.machine_max_speed_x.values[1];
    const Case cases[] = {
        {"per second", gcfMarlinLegacy, "M203 X300\n", 300, x1, 0},
        {"per minute", gcfRepRapFirmware, "M203 X300\n", 5, x1, 0},
        {"ignored", gcfRepetier, "M203 X300\n", x0, x1, 0},
        // Stealth limits follow once a move has been made.
        {"after a move", gcfMarlinLegacy, "G1 X1\nM203 X300\n", 300, 300, 0},
        {"velocity in lower case", gcfKlipper, "set_velocity_limit ACCEL=500 VELOCITY=250\n", 250,
         250, 500},
        {"velocity elsewhere", gcfMarlinLegacy, "SET_VELOCITY_LIMIT ACCEL=500\n", x0, x1, 0},
    };
    for (const Case& c : cases) {
        GCodeProcessor processor;
        processor.set_flavor(c.flavor);
        processor.analyse_text(c.gcode);
        const TimeProcessor& tp = processor.time_processor();
        EXPECT_NEAR(tp.machine_limits().machine_max_speed_x.values[0], c.speed_x0, 1e-4) << c.name;
        EXPECT_NEAR(tp.machine_limits().machine_max_speed_x.values[1], c.speed_x1, 1e-4) << c.name;
        EXPECT_EQ(tp.planners[0].acceleration, c.acceleration) << c.name;
    }
}

TEST_F(GCodeProcessorTest, RepetierRestoresOnlyTheNamedAxes) {
    GCodeProcessor processor;
    processor.set_flavor(gcfRepetier);
    const GCodeProcessorResult& result =
        analyse(processor, "G1 X10 Y10 F600\nM401\nG1 X50 Y50\nM402 X\nG1 Z1\n");
    ASSERT_EQ(result.moves.size(), 3u);
    // The Z move starts from the restored X and the unrestored Y.
    EXPECT_FLOAT_EQ(result.moves[2].position[0], 10);
    EXPECT_FLOAT_EQ(result.moves[2].position[1], 50);
}

} // namespace
} // namespace Plyvex
