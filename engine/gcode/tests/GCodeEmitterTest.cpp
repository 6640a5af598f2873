/*
 * Holds GCodeEmitter and its helpers to exact G-code text, so a changed digit, space or comment in
 * the output fails a test. The tests start from one small print configuration, change the settings
 * they are about, then drive a writer through tool, travel, lift, retract and extrude calls and
 * compare the returned strings. The writer keeps state between calls (position, E counter, lift,
 * last values sent), so the expectations within a test depend on the calls before them and cannot
 * be reordered freely. Deferred moves are checked by running the same calls plainly and deferred,
 * then rendering the second text and comparing the two.
 */
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/DeferredMoveLines.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Plyvex {
namespace {

// Comments on during a test, as the export sets them; restored afterwards.
class WriterTest : public testing::Test {
protected:
    // The flag is global, not part of a writer, so it reaches static functions and unconfigured
    // writers too. Tests that turn it off partway rely on TearDown to put it back.
    void SetUp() override { comment_gcode_lines = true; }
    void TearDown() override { comment_gcode_lines = saved_; }

    // Returned by value, so a test can change its own copy before configuring a writer. Speeds are
    // in mm/s and feed rates in mm/min: 100 gives the F6000 of the travels, 10 the F600 of Z moves
    // and 30 the F1800 of retractions.
    static PrintConfig print_config(GCodeFlavor flavor) {
        PrintConfig config;
        config.gcode_flavor.value = flavor;
        config.use_relative_e_distances.value = false;
        config.use_firmware_retraction.value = false;
        config.retraction_length.values = {0.8};
        config.retract_restart_extra.values = {0};
        config.retraction_speed.values = {30};
        // With 0 here the unretract lines are expected at the retraction speed, 30 mm/s or F1800.
        config.deretraction_speed.values = {0};
        // Two filaments, so that a tool change writes its T line even when the writer has a single
        // tool. With one tool and one filament it writes nothing.
        config.filament_diameter.values = {1.75, 1.75};
        config.travel_speed.value = 100;
        config.travel_speed_z.value = 10;
        // A percentage of travel_speed, because percent is set on the next line: 50 % of 100 mm/s
        // gives F3000 on the first layer.
        config.initial_layer_travel_speed.value = 50;
        config.initial_layer_travel_speed.percent = true;
        config.z_hop.values = {0.4};
        config.retract_lift_above.values = {0};
        // 0 means no ceiling for lifts. A value above 0 stops lifts that start from a higher Z.
        config.retract_lift_below.values = {0};
        config.accel_to_decel_enable.value = false;
        config.manual_filament_change.value = false;
        config.single_extruder_multi_material.value = false;
        config.machine_max_acceleration_extruding.values = {20000};
        config.machine_max_acceleration_travel.values = {20000};
        config.machine_max_jerk_x.values = {20};
        config.machine_max_jerk_y.values = {20};
        return config;
    }

    // A writer on one tool (id 0) at z 0.2, past the first layer, position known.
    static void start(GCodeEmitter& writer, const PrintConfig& config) {
        // The order matters: the extruders are built from the configuration, a tool must exist
        // before it can be selected, and extruding without a selected tool throws. The text of
        // these calls is dropped, so tests compare just what follows.
        writer.configure_from_print(config);
        writer.rebuild_extruders({0});
        writer.emit_tool_change(0);
        // Cleared before the first travel, since the first layer would use the reduced travel
        // speed.
        writer.first_layer = false;
        writer.travel_xyz(Vec3d(0, 0, 0.2));
    }

private:
    // Initialised when the fixture is constructed, which googletest does before it calls SetUp, so
    // it holds the value from before the test changed the flag.
    bool saved_ = comment_gcode_lines;
};

// Builds a one-word line, so the expected text shows the number format alone. An unrepresentable
// value throws out of this helper.
std::string word(char letter, double value, int decimals) {
    MoveLineBuilder line("G1");
    line.append_word(letter, value, decimals);
    return line.finish_line();
}

// Covers the number format: no leading zero, no trailing zeros, no bare decimal point and no minus
// sign on a value that rounds to 0. The values that must throw are NaN, infinity and -1e300, which
// is finite but far outside a 64-bit integer even before it is scaled by its decimals.
TEST_F(WriterTest, NumberWords) {
    struct Case {
        char letter;
        double value;
        int decimals;
        const char* text;
    };
    // The last rows catch rounding by adding 0.5 and truncating. In doubles 0.49999999999999994 +
    // 0.5 gives exactly 1, and 4503599627370497 (2^52 + 1) + 0.5 gives 4503599627370498, so both
    // would come out one too high. 4611686018427387904 is 2^62, which still fits a signed 64-bit
    // integer.
    const Case cases[] = {
        {'X', 0.5, 3, "G1 X.5\n"},
        {'E', -0.8, 5, "G1 E-.8\n"},
        {'X', 100.0, 3, "G1 X100\n"},
        {'X', 0.0004, 3, "G1 X0\n"},
        {'Y', -0.0004, 3, "G1 Y0\n"},
        {'X', 0.05, 3, "G1 X.05\n"},
        {'X', 12.000, 3, "G1 X12\n"},
        {'X', 123.4567, 3, "G1 X123.457\n"},
        {'X', 0.0005, 3, "G1 X.001\n"},
        {'X', -0.0005, 3, "G1 X-.001\n"},
        {'X', -123.4565, 3, "G1 X-123.457\n"},
        {'E', 1.23456789, 5, "G1 E1.23457\n"},
        {'F', 7200, 3, "G1 F7200\n"},
        {'Z', -12, 0, "G1 Z-12\n"},
        {'X', 0, 3, "G1 X0\n"},
        // Halves away from zero, and nothing else rounds up.
        {'X', 2.5, 0, "G1 X3\n"},
        {'X', -2.5, 0, "G1 X-3\n"},
        {'X', 0.49999999999999994, 0, "G1 X0\n"},
        {'X', -0.49999999999999994, 0, "G1 X0\n"},
        {'X', 4503599627370497.0, 0, "G1 X4503599627370497\n"},
        {'X', 4611686018427387904.0, 0, "G1 X4611686018427387904\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(word(c.letter, c.value, c.decimals), c.text) << c.value;

    // The integer conversion would be undefined for these.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), -1e300})
        EXPECT_THROW(word('X', bad, 3), InvalidArgument) << bad;
}

TEST_F(WriterTest, CommentsFollowTheFlagAndGrowTheLine) {
    MoveLineBuilder line("G1");
    line.append_word('X', 1, 3);
    // Long enough to show that a comment is neither cut nor limited by a short line buffer.
    const std::string long_comment(600, 'c');
    line.append_comment(long_comment);
    EXPECT_EQ(line.finish_line(), "G1 X1 ; " + long_comment + "\n");

    // With the flag off the separator goes as well: the line ends right after the last word, with
    // no trailing space or semicolon.
    comment_gcode_lines = false;
    MoveLineBuilder quiet("G1");
    quiet.append_word('X', 1, 3);
    quiet.append_comment("travel");
    EXPECT_EQ(quiet.finish_line(), "G1 X1\n");
}

// One short program through every flavour.
TEST_F(WriterTest, GoldenProgramPerFlavour) {
    // The part shared by several flavours, with absolute E: the move extrudes to E1.5, the
    // retraction of 0.8 takes it to E.7 and the unretraction returns to E1.5. E is reset twice, by
    // the preamble and by the tool change.
    const std::string marlin_like = "G90\nG21\n"
                                    "M82 ; use absolute distances for extrusion\n"
                                    "G92 E0 ; reset extrusion distance\n"
                                    "T1 ; change extruder\n"
                                    "G92 E0 ; reset extrusion distance\n"
                                    "M104 S210 T1 ; set nozzle temperature\n"
                                    "M109 S215 T1 ; set nozzle temperature and wait for it to be "
                                    "reached\n"
                                    "M106 S255 ; enable fan\n"
                                    "G1 X10 Y5 E1.5\n"
                                    "G1 E.7 F1800 ; retract\n"
                                    "G1 E1.5 F1800 ; unretract\n";
    // Kept apart from the shared start because the acceleration command is where the otherwise
    // equal flavours differ.
    const std::string marlin_tail = "M204 S1000 ; adjust acceleration\n";
    struct Case {
        std::vector<GCodeFlavor> flavors;
        std::string text;
    };
    // Flavours with the same output share a row. The gaps count as much as the lines: MakerWare
    // and Sailfish write nothing for the waiting 215 degree call, MakerWare has no preamble, and
    // Machinekit alone here has a postamble line.
    const Case cases[] = {
        {{gcfMarlinLegacy, gcfRepRapSprinter, gcfSmoothie}, marlin_like + marlin_tail},
        {{gcfKlipper, gcfNorvantaOS},
         marlin_like + "SET_VELOCITY_LIMIT ACCEL=1000 ; adjust acceleration\n"},
        {{gcfMarlinFirmware}, marlin_like + "M204 P1000 ; adjust acceleration\n"},
        {{gcfRepetier}, marlin_like + "M201 X1000 Y1000 ; adjust acceleration\n"},
        {{gcfRepRapFirmware},
         "G90\nG21\nM82 ; use absolute distances for extrusion\nG92 E0 ; reset extrusion "
         "distance\nT1 ; change extruder\nG92 E0 ; reset extrusion distance\n"
         "G10 S210 P1 ; set nozzle temperature\n"
         "G10 S215 P1 ; set nozzle temperature\nM116 ; wait for temperature to be reached\n"
         "M106 S255 ; enable fan\nG1 X10 Y5 E1.5\nG1 E.7 F1800 ; retract\n"
         "G1 E1.5 F1800 ; unretract\nM204 P1000 ; adjust acceleration\n"},
        {{gcfTeacup},
         "G90\nG21\nM82 ; use absolute distances for extrusion\nG92 E0 ; reset extrusion "
         "distance\nT1 ; change extruder\nG92 E0 ; reset extrusion distance\n"
         "M104 S210 T1 ; set nozzle temperature\n"
         "M104 S215 T1 ; set nozzle temperature\nM116 ; wait for temperature to be reached\n"
         "M106 S255 ; enable fan\nG1 X10 Y5 E1.5\nG1 E.7 F1800 ; retract\n"
         "G1 E1.5 F1800 ; unretract\n" +
             marlin_tail},
        {{gcfMakerWare},
         "M135 T1 ; change extruder\nM104 S210 T1 ; set nozzle temperature\n"
         "M126 ; enable fan\nG1 X10 Y5 E1.5\nG1 E.7 F1800 ; retract\nM103 ; extruder off\n"
         "M101 ; extruder on\nG1 E1.5 F1800 ; unretract\n" +
             marlin_tail},
        {{gcfSailfish},
         "G90\nG21\nM108 T1 ; change extruder\nM104 S210 T1 ; set nozzle temperature\n"
         "M126 ; enable fan\nG1 X10 Y5 E1.5\nG1 E.7 F1800 ; retract\n"
         "G1 E1.5 F1800 ; unretract\n" +
             marlin_tail},
        {{gcfMach3},
         "G90\nG21\nT1 ; change extruder\nM104 P210 T1 ; set nozzle temperature\n"
         "M109 P215 T1 ; set nozzle temperature and wait for it to be reached\n"
         "M106 P255 ; enable fan\nG1 X10 Y5 E1.5\nG1 E.7 F1800 ; retract\n"
         "G1 E1.5 F1800 ; unretract\n" +
             marlin_tail},
        {{gcfMachinekit},
         "G90\nG21\nT1 ; change extruder\nG92 E0 ; reset extrusion distance\n"
         "M104 P210 T1 ; set nozzle temperature\n"
         "M109 P215 T1 ; set nozzle temperature and wait for it to be reached\n"
         "M106 P255 ; enable fan\nG1 X10 Y5 E1.5\nG1 E.7 F1800 ; retract\n"
         "G1 E1.5 F1800 ; unretract\n" +
             marlin_tail + "M2 ; end of program\n"},
        {{gcfNoExtrusion},
         "G90\nG21\nT1 ; change extruder\nG92 E0 ; reset extrusion distance\n"
         "M104 S210 T1 ; set nozzle temperature\n"
         "M109 S215 T1 ; set nozzle temperature and wait for it to be reached\n"
         "M106 S255 ; enable fan\nG1 X10 Y5 E1.5\nG1 E.7 F1800 ; retract\n"
         "G1 E1.5 F1800 ; unretract\n" +
             marlin_tail},
    };
    size_t covered = 0;
    for (const Case& c : cases) {
        for (GCodeFlavor flavor : c.flavors) {
            // Puts the flavour's number into a failure message, since rows with several flavours
            // have the same expected text.
            SCOPED_TRACE(int(flavor));
            ++covered;
            // A new writer for each flavour, because a used one remembers its E position and the
            // last acceleration and would leave out lines that repeat them.
            GCodeEmitter writer;
            writer.configure_from_print(print_config(flavor));
            // Ids given out of order, with tool 1 selected below, so a mix-up of list index and
            // tool id would show in the T words.
            writer.rebuild_extruders({1, 0});
            std::string text = writer.emit_preamble();
            text += writer.emit_tool_change(1);
            // First without waiting, then with waiting at another temperature, so the two forms
            // can be told apart in the text.
            text += writer.emit_nozzle_temperature(210, false, 1);
            text += writer.emit_nozzle_temperature(215, true, 1);
            text += writer.emit_fan_speed(100);
            text += writer.extrude_line_to(Vec2d(10, 5), 1.5);
            text += writer.retract();
            // Must follow the retraction, as there is nothing to write when no filament is
            // retracted. MakerWare also switches the extruder off after the retract line and on
            // before this one.
            text += writer.emit_unretract();
            text += writer.emit_acceleration(AccelerationKind::Print, 1000);
            text += writer.emit_postamble();
            EXPECT_EQ(text, c.text);
        }
    }
    // Fails when a flavour is added without a row in the table. It counts listed entries, not
    // distinct ones, and takes the enum to run from 0 without gaps up to gcfNoExtrusion.
    EXPECT_EQ(covered, size_t(gcfNoExtrusion) + 1);
}

// Travels, lifts, retractions and their Z moves kept as records give the text written plainly,
// with comments off and on (a line whose comment is written stays plain); a value that does not
// fit throws either way.
TEST_F(WriterTest, DeferredTravelAndRetractLinesRenderAsWrittenPlainly) {
    // The same calls go to a plain and a deferring writer. They cover moves with and without a
    // comment, a Z change without a lift, every lift kind in the loop and an unknown position,
    // since these take different paths to their lines.
    const auto moves = [](GCodeEmitter& writer) {
        std::string text = writer.travel_xy(Vec2d(5, 3), "travel");
        text += writer.travel_xyz(Vec3d(7, 4, 0.2));
        text += writer.travel_xyz(Vec3d(7.0005, 4, 0.6), "up");
        text += writer.extrude_line_to(Vec2d(9, 4), 0.25);
        // Each pass restores the layer Z and unretracts before the next. Otherwise the next lift
        // request would be refused as already lifted and the next retraction would have nothing
        // left to do.
        for (const LiftKind kind : {LiftKind::Normal, LiftKind::Slope, LiftKind::Spiral}) {
            text += writer.retract();
            // Not immediate, so the lift stays pending and is worked into the travel that follows.
            text += writer.request_lift(kind, false);
            text += writer.travel_xyz(Vec3d(10 + double(kind), 2, 0.6), "lifted travel");
            text += writer.emit_restore_layer_z();
            text += writer.emit_unretract();
        }
        // Immediate this time, so the lift is a Z move of its own, from 0.6 to 1, before the move
        // down to 0.2.
        text += writer.request_lift(LiftKind::Normal, true);
        text += writer.travel_z(0.2, "down");
        // From an unknown position: the plain XY move, then Z.
        writer.position_known = false;
        text += writer.travel_xyz(Vec3d(-3.25, 1e6, 0.8), "from nowhere");
        return text;
    };
    for (const bool comments : {false, true}) {
        SCOPED_TRACE(comments);
        comment_gcode_lines = comments;
        // Indexed by the defer flag: texts[0] is the plain text, texts[1] the one with records.
        std::string texts[2];
        for (const bool defer : {false, true}) {
            GCodeEmitter writer;
            start(writer, print_config(gcfMarlinLegacy));
            // Set after start, so the set-up moves are written plainly for both writers.
            writer.defer_move_lines = defer;
            texts[defer] = moves(writer);
            // Checked after the text was taken, so a failed call cannot disturb the comparison.
            // Deferring must not put the error off until rendering, where the caller at fault
            // could no longer be told.
            EXPECT_THROW(writer.travel_xy(Vec2d(1e300, 0)), InvalidArgument);
            EXPECT_THROW(writer.emit_z_move(std::numeric_limits<double>::quiet_NaN(), ""),
                         InvalidArgument);
        }
        // Without this check the next one would also pass for a writer that ignores the defer
        // flag. It holds with comments on too, because some of the moves have no comment. It must
        // come first, as the next line moves texts[1] away.
        EXPECT_NE(texts[1], texts[0]) << "the lines without a written comment are records";
        EXPECT_EQ(render_deferred_moves(std::move(texts[1])), texts[0]);
    }
}

// Follows one writer through immediate and pending lifts. lifted() is the height already added
// above the layer Z, pending_lift() the height a later travel still has to add.
TEST_F(WriterTest, LiftStateMachine) {
    GCodeEmitter writer;
    start(writer, print_config(gcfMarlinLegacy));
    // The writer stands at Z 0.2 and z_hop is 0.4, so the lift ends at 0.6.
    EXPECT_EQ(writer.request_lift(LiftKind::Normal, true), "G1 Z.6 F600 ; lift Z\n");
    EXPECT_DOUBLE_EQ(writer.lifted(), 0.4);
    // Lifted already, so neither a lift nor a pending one.
    EXPECT_EQ(writer.request_lift(LiftKind::Normal, true), "");
    // A refused request must not leave a pending lift either, or the next travel would rise a
    // second time.
    EXPECT_EQ(writer.request_lift(LiftKind::Slope, false), "");
    EXPECT_EQ(writer.pending_lift(), 0);
    // A travel down within the lift band keeps Z and lowers the lift.
    EXPECT_EQ(writer.travel_xyz(Vec3d(5, 0, 0.4), "travel"), "G1 X5 Y0 F6000\n");
    // The nozzle stays at 0.6 while the layer Z becomes 0.4, so 0.2 of the lift is left. It is
    // compared with a tolerance because it comes from subtracting doubles.
    EXPECT_NEAR(writer.lifted(), 0.2, 1e-12);
    // Goes down to the layer Z of the last travel, 0.4, not to the 0.2 at which the lift began.
    EXPECT_EQ(writer.emit_restore_layer_z(), "G1 Z.4 F600 ; restore layer Z\n");
    EXPECT_EQ(writer.lifted(), 0);

    // Deferred: the travel carries it out.
    EXPECT_EQ(writer.request_lift(LiftKind::Normal, false), "");
    // An immediate request does not replace or add to a pending one: no line is written and the
    // pending height stays 0.4.
    EXPECT_EQ(writer.request_lift(LiftKind::Normal, true), "");
    EXPECT_DOUBLE_EQ(writer.pending_lift(), 0.4);
    // The layer Z is 0.4, so the lifted Z is 0.8. The rise comes first, at the Z speed, then the
    // XY move repeats Z.8 at the travel speed.
    EXPECT_EQ(writer.travel_xyz(Vec3d(10, 0, 0.4), "travel"),
              "G1 Z.8 F600 ; normal lift Z\nG1 X10 Y0 Z.8 F6000 ; travel\n");
    EXPECT_DOUBLE_EQ(writer.lifted(), 0.4);
    // Used up by the travel, so a second travel does not lift again.
    EXPECT_EQ(writer.pending_lift(), 0);
    // A layer change above the lift clears it.
    EXPECT_EQ(writer.travel_z(1.0, "layer"), "G1 Z1 F600 ; layer\n");
    EXPECT_EQ(writer.lifted(), 0);

    // Above a non-zero lift ceiling nothing is lifted.
    PrintConfig low_ceiling = print_config(gcfMarlinLegacy);
    // The ceiling is compared with the Z before the lift. At 0.6 the request is refused, while at
    // 0.3 it is granted although the lifted Z, 0.7, lies above 0.5.
    low_ceiling.retract_lift_below.values = {0.5};
    GCodeEmitter capped;
    start(capped, low_ceiling);
    capped.travel_z(0.6);
    EXPECT_EQ(capped.request_lift(LiftKind::Normal, true), "");
    capped.travel_z(0.3);
    EXPECT_EQ(capped.request_lift(LiftKind::Normal, true), "G1 Z.7 F600 ; lift Z\n");
}

// Each writer here has a pending lift that the next travel carries out, in a form that depends on
// the lift kind, the travel length and whether the position is known.
TEST_F(WriterTest, SlopeAndSpiralLifts) {
    // Shallow enough: the rise ends 0.4 / tan(3°) = 7.632 mm along the travel.
    GCodeEmitter writer;
    // The writer starts at X0 Y0 Z.2, which the slope's end point is measured from.
    start(writer, print_config(gcfMarlinLegacy));
    writer.request_lift(LiftKind::Slope, false);
    EXPECT_EQ(writer.travel_xyz(Vec3d(20, 0, 0.2), "travel"),
              "G1 X7.632 Y0 Z.6 F6000 ; travel\nG1 X20 Y0 Z.6 F6000 ; travel\n");
    // The slope counts as a full lift once the travel is done, just like a lift with a Z line of
    // its own.
    EXPECT_DOUBLE_EQ(writer.lifted(), 0.4);

    // Too steep (3° or more): no slope line, the travel itself rises.
    GCodeEmitter steep;
    // Over 7 mm a rise of 0.4 has an angle of about 3.27°. The travel is shorter than the 7.632 mm
    // that a 3° slope needs, so there is no room for a separate rising part.
    start(steep, print_config(gcfMarlinLegacy));
    steep.request_lift(LiftKind::Slope, false);
    EXPECT_EQ(steep.travel_xyz(Vec3d(0, 7, 0.2)), "G1 X0 Y7 Z.6 F6000\n");

    GCodeEmitter spiral;
    start(spiral, print_config(gcfMarlinLegacy));
    spiral.plate_offset = Vec2d(100, 0);
    spiral.travel_xy(Vec2d(100, 0));
    spiral.request_lift(LiftKind::Spiral, false);
    // r = 0.4 / (2π atan(3°)), centre to the left of the travel direction +x.
    EXPECT_EQ(spiral.travel_xyz(Vec3d(110, 0, 0.2), "travel"),
              "G17\nG3 Z.6 I0 J1.217 P1  F600 ; spiral lift Z\nG1 X10 Y0 Z.6 F6000 ; travel\n");

    // Position unknown: no spiral, XY first, then Z.
    GCodeEmitter unknown;
    start(unknown, print_config(gcfMarlinLegacy));
    // A spiral needs the start point to find the travel direction and with it the circle's centre.
    // The pending height is not lost: the final Z is 0.2 + 0.4 = 0.6.
    unknown.position_known = false;
    unknown.request_lift(LiftKind::Spiral, false);
    EXPECT_EQ(unknown.travel_xyz(Vec3d(5, 5, 0.2), "travel"),
              "G1 X5 Y5 F6000 ; travel\nG1 Z.6 F600 ; travel\n");
}

// Sets the writer up by hand instead of calling start, because it needs first_layer as it is in a
// new writer.
TEST_F(WriterTest, TravelSpeedsAndOffsets) {
    GCodeEmitter writer;
    PrintConfig config = print_config(gcfMarlinLegacy);
    // 0 stands for no separate Z speed, so Z moves take the travel speed.
    config.travel_speed_z.value = 0;
    // Machine limits that hold nothing back here.
    config.machine_max_speed_z.values = {1000, 1000};
    writer.configure_from_print(config);
    writer.rebuild_extruders({0});
    writer.emit_tool_change(0);
    // Subtracted from target positions: (11, 12) is written as X10 Y10.
    writer.plate_offset = Vec2d(1, 2);
    // First layer: 50 % of the travel speed, also for Z when it has no speed of its own.
    EXPECT_EQ(writer.travel_xy(Vec2d(11, 12), "move"), "G1 X10 Y10 F3000 ; move\n");
    EXPECT_EQ(writer.travel_z(0.3), "G1 Z.3 F3000\n");
    writer.first_layer = false;
    // The last argument is a speed in mm/s: 20 × 60 gives F1200.
    EXPECT_EQ(writer.travel_xy(Vec2d(1, 2), {}, 20), "G1 X0 Y0 F1200\n");
    // A Z change without a lift uses the travel speed itself, uncapped.
    EXPECT_EQ(writer.travel_xyz(Vec3d(3, 4, 0.5), "up", 20), "G1 X2 Y2 Z.5 F6000 ; up\n");
    // E is absolute, so each expected E word below is a running sum: .25, then .35 after the arc,
    // .85 and 1.1.
    EXPECT_EQ(writer.extrude_line_to_xyz(Vec3d(4, 4, 0.6), 0.25), "G1 X3 Y2 Z.6 E.25\n");
    EXPECT_EQ(writer.extrude_arc_to(Vec2d(5, 5), Vec2d(-1, 0.5), 0.1, true, "arc"),
              "G3 X4 Y3 I-1 J.5 E.35 ; arc\n");
    // An amount too small to show in the written digits gives a plain move without an E word, not
    // an E word that repeats the old position.
    EXPECT_EQ(writer.extrude_line_to(Vec2d(6, 6), 1e-17), "G1 X5 Y4\n");
    // The appending forms add the same lines after what the text holds, a long comment too.
    const std::string long_comment(300, 'c');
    // Just text that is already there, to show that the calls append. The writer does not read it,
    // so E stays absolute despite the M83.
    std::string text = "M83\n";
    writer.extrude_line_to(text, Vec2d(7, 7), 0.5, long_comment);
    writer.extrude_line_to_xyz(text, Vec3d(8, 8, 0.7), 0.25, "up");
    EXPECT_EQ(text, "M83\nG1 X6 Y5 E.85 ; " + long_comment + "\nG1 X7 Y6 Z.7 E1.1 ; up\n");
    // The third argument goes directly after the comment, with no separator added.
    EXPECT_EQ(writer.emit_feedrate(1800, "speed", ";_EXTRUDE_SET_SPEED"),
              "G1 F1800 ; speed;_EXTRUDE_SET_SPEED\n");
    // Kept in mm/min, the unit of the F word, not in mm/s.
    EXPECT_EQ(writer.current_feedrate(), 1800);
    EXPECT_THROW(writer.travel_xy(Vec2d(std::nan(""), 0)), InvalidArgument);
}

// A writer that defers its extrusion moves gives the same text once rendered, and the same
// E positions and errors, with relative and absolute E, comments on and off.
TEST_F(WriterTest, DeferredMovesReadBackAsPlainLines) {
    struct Move {
        double x, y, dE;
        const char* comment;
        bool no_extrusion;
    };
    // Picked for the edges of a record: coordinates that need rounding, an amount too small for an
    // E word, a written comment, a move without extrusion, a negative amount, and values so large
    // that a narrow number type would lose digits.
    const Move moves[] = {
        {11, 12, 0.5, "", false},           {11.0004, -3.5, 0.03297, "", false},
        {0, 0, 1e-17, "", false},           {2, 2, 0.2, "inwards", false},
        {-1e9, 4, 0.1, "", true},           {5.5, 6.5, -0.8, "", false},
        {1e12, 1e12, 123.45678, "", false},
    };
    for (const bool relative : {true, false})
        for (const bool comments : {true, false}) {
            SCOPED_TRACE(std::string(relative ? "relative" : "absolute") +
                         (comments ? " comments" : ""));
            comment_gcode_lines = comments;
            PrintConfig config = print_config(gcfMarlinLegacy);
            config.use_relative_e_distances.value = relative;
            GCodeEmitter plain, deferring;
            start(plain, config);
            start(deferring, config);
            // The same offset for both writers, set after start so that it affects just the
            // compared moves.
            plain.plate_offset = deferring.plate_offset = Vec2d(1, 2);
            deferring.defer_move_lines = true;
            std::string expected = "M83\n", text = "M83\n";
            for (const Move& m : moves) {
                // Both writers get each move in step, so a difference is found at the move that
                // causes it.
                plain.extrude_line_to(expected, Vec2d(m.x, m.y), m.dE, m.comment, m.no_extrusion);
                deferring.extrude_line_to(text, Vec2d(m.x, m.y), m.dE, m.comment, m.no_extrusion);
                // Exact equality on purpose: both writers must do the same arithmetic in the same
                // order, as a tiny difference would add up in absolute E over a long print.
                EXPECT_EQ(deferring.extruders()[0].e_position(), plain.extruders()[0].e_position());
                EXPECT_EQ(deferring.position(), plain.position());
            }
            // The returning form defers as well.
            text += deferring.extrude_line_to(Vec2d(3, 3), 0.1);
            expected += plain.extrude_line_to(Vec2d(3, 3), 0.1);
            // Shows that records are really present, so that the equality after rendering proves
            // something. It has to run before text is moved into the renderer.
            EXPECT_NE(text, expected);
            EXPECT_EQ(render_deferred_moves(std::move(text)), expected);
            // Words that do not fit throw at once, as without deferring.
            for (const Vec2d& bad : {Vec2d(std::nan(""), 0), Vec2d(0, 1e300)})
                EXPECT_THROW(deferring.extrude_line_to(Vec2d(bad), 0.1), InvalidArgument);
            // Here the E word is what does not fit, so the amount must be checked at the call as
            // well as the coordinates.
            EXPECT_THROW(deferring.extrude_line_to(Vec2d(1, 1), 1e300), InvalidArgument);
        }
}

// No move asks for more than the machine's limits (M203): travels and extrusions in X and
// Y, moves up or down in Z, the filament alone in E. Firmware without limits keeps the
// speeds asked for.
TEST_F(WriterTest, FeedRatesAreHeldToTheMachineLimits) {
    // The speeds asked for are far above the limits, so the expected feed rates come from the
    // limits alone. The first value of each limit list is the one that applies.
    PrintConfig config = print_config(gcfMarlinLegacy);
    config.travel_speed.value = 1e12;
    config.travel_speed_z.value = 0;
    config.retraction_speed.values = {200};
    config.machine_max_speed_x.values = {500, 200};
    config.machine_max_speed_y.values = {400, 200};
    config.machine_max_speed_z.values = {12, 12};
    config.machine_max_speed_e.values = {120, 120};
    GCodeEmitter writer;
    start(writer, config);
    // The travel runs along X, whose limit is 500, yet it is held to the smaller of the X and Y
    // limits: 400 × 60 = F24000, whatever the direction.
    EXPECT_EQ(writer.travel_xy(Vec2d(10, 0)), "G1 X10 Y0 F24000\n");
    EXPECT_EQ(writer.travel_z(0.4), "G1 Z.4 F720\n");
    EXPECT_EQ(writer.emit_feedrate(60000), "G1 F24000\n");
    // The filament moves alone, so the E limit decides: 120 × 60 = F7200 instead of the 200 mm/s
    // asked for.
    EXPECT_EQ(writer.retract(), "G1 E-.8 F7200 ; retract\n");
    EXPECT_EQ(writer.emit_unretract(), "G1 E0 F7200 ; unretract\n");
    // Up 1 mm over 1 mm: Z takes 12 mm/s at 12 √2 along the move.
    EXPECT_EQ(writer.travel_xyz(Vec3d(11, 0, 1.4)), "G1 X11 Y0 Z1.4 F1018.234\n");

    GCodeEmitter unlimited;
    // The limits stay in the configuration, but this flavour does not use them: Z gets the full
    // 100 mm/s, F6000, instead of F720.
    config.gcode_flavor.value = gcfSmoothie;
    config.travel_speed.value = 100;
    start(unlimited, config);
    EXPECT_EQ(unlimited.travel_z(0.4), "G1 Z.4 F6000\n");

    // Without machine limits, or with a limit of 0 (none), no feed rate goes beyond the
    // fastest speed setting, 10 m/s: a first-layer travel of 1000 % of the travel speed
    // cannot ask for more.
    for (const GCodeFlavor flavor : {gcfSmoothie, gcfMarlinFirmware}) {
        config.gcode_flavor.value = flavor;
        config.travel_speed.value = 10000;
        // 1000 % of 10000 mm/s would be F6000000, ten times the expected F600000.
        config.initial_layer_travel_speed = ConfigOptionFloatOrPercent(1000, true);
        // The Y limit keeps its 400, and the X travel is still expected at F600000: a 0 for X
        // alone is enough to lift the limit shared by X and Y.
        config.machine_max_speed_x.values = {0, 0};
        config.machine_max_speed_z.values = {0, 0};
        config.machine_max_speed_e.values = {0, 0};
        config.retraction_speed.values = {1e12};
        GCodeEmitter fastest;
        start(fastest, config);
        // Set back to true because start clears it, and the percentage applies to the first layer
        // alone.
        fastest.first_layer = true;
        EXPECT_EQ(fastest.travel_xy(Vec2d(10, 0)), "G1 X10 Y0 F600000\n") << int(flavor);
        EXPECT_EQ(fastest.travel_z(0.4), "G1 Z.4 F600000\n") << int(flavor);
        EXPECT_EQ(fastest.emit_feedrate(1e9), "G1 F600000\n") << int(flavor);
        EXPECT_EQ(fastest.retract(), "G1 E-.8 F600000 ; retract\n") << int(flavor);
    }
}

// One writer takes several retractions in a row, so each expected E value builds on the one before
// it.
TEST_F(WriterTest, RetractionForms) {
    PrintConfig config = print_config(gcfMarlinLegacy);
    config.retract_length_toolchange.values = {2};
    config.retract_restart_extra_toolchange.values = {0.5};
    config.retract_before_wipe.values = {50};
    GCodeEmitter writer;
    start(writer, config);
    // The argument asks for the part done before a wipe: 50 % of 0.8 is 0.4.
    EXPECT_EQ(writer.retract(true), "G1 E-.4 F1800 ; retract\n");
    // 2 is the total length, not an addition: 0.4 is already retracted, so the filament moves 1.6
    // further, to E-2.
    EXPECT_EQ(writer.retract_for_tool_change(), "G1 E-2 F1800 ; retract for toolchange\n");
    // Gives back the 2 that was retracted plus the extra 0.5 for a tool change, so the counter
    // ends at 0.5 and not at 0.
    EXPECT_EQ(writer.emit_unretract(), "G1 E.5 F1800 ; unretract\n");
    EXPECT_EQ(writer.emit_unretract(), "");
    comment_gcode_lines = false;
    // The given length of 1 replaces the configured 0.8: from 0.5 the counter goes to -0.5.
    EXPECT_EQ(writer.retract(false, 1), "G1 E-.5 F1800\n");
    EXPECT_EQ(writer.emit_reset_extrusion(), "G92 E0\n");
    // The counter is already 0, so a second reset writes nothing.
    EXPECT_EQ(writer.emit_reset_extrusion(), "");

    config.use_firmware_retraction.value = true;
    config.gcode_flavor.value = gcfMachinekit;
    GCodeEmitter firmware;
    start(firmware, config);
    // The flag is still off, but the comment is expected: for these firmware commands it is part
    // of the line and does not follow the flag.
    EXPECT_EQ(firmware.retract(), "G22 ; retract\n");
    EXPECT_EQ(firmware.retract(), "");
    // The counter stands at 0 again, so it needs no reset.
    EXPECT_EQ(firmware.emit_unretract(), "G23 ; unretract\n");
}

TEST_F(WriterTest, ToolsAndLabels) {
    PrintConfig config = print_config(gcfMarlinLegacy);
    config.filament_diameter.values = {1.75};
    GCodeEmitter writer;
    writer.configure_from_print(config);
    // An empty tool list is refused here, at set-up, rather than at the first move.
    EXPECT_THROW(writer.rebuild_extruders({}), InvalidArgument);
    writer.rebuild_extruders({0});
    // Tools exist but none is selected, so there is no E counter to advance.
    EXPECT_THROW(writer.extrude_line_to(Vec2d(1, 1), 1), InvalidArgument);
    // One tool and one filament: the tool changes silently.
    EXPECT_EQ(writer.emit_tool_change(0), "");
    EXPECT_THROW(writer.emit_tool_change(1), InvalidArgument);
    // The refused change to tool 1 leaves tool 0 selected. A fatal check, because a later line
    // reads through this pointer.
    ASSERT_NE(writer.current_extruder(), nullptr);

    // Ids need not be consecutive or sorted. Tool 2 lies between them but is not in the list, so
    // selecting it throws.
    writer.rebuild_extruders({3, 1});
    EXPECT_THROW(writer.emit_tool_change(2), InvalidArgument);
    EXPECT_EQ(writer.emit_tool_change(3),
              "T3 ; change extruder\nG92 E0 ; reset extrusion distance\n");
    EXPECT_EQ(writer.current_extruder()->id(), 3u);

    config.manual_filament_change.value = true;
    GCodeEmitter manual;
    manual.configure_from_print(config);
    // The prefix starts with a semicolon, so firmware reads the tool line as a comment and changes
    // nothing by itself.
    EXPECT_EQ(manual.tool_select_prefix(), "; MANUAL_TOOL_CHANGE T");

    writer.pending_end_label = "EXCLUDE_OBJECT_END NAME=a\n";
    writer.pending_start_label = "EXCLUDE_OBJECT_START NAME=b\n";
    std::string out;
    // Ends the old object before starting the new one, with the E reset between them. The reset is
    // written although nothing was extruded since the tool change, and both labels are cleared so
    // that a second call cannot repeat them.
    writer.emit_pending_object_labels(out);
    EXPECT_EQ(out, "EXCLUDE_OBJECT_END NAME=a\nG92 E0 ; reset extrusion distance\n"
                   "EXCLUDE_OBJECT_START NAME=b\n");
    EXPECT_TRUE(writer.pending_start_label.empty());
    EXPECT_TRUE(writer.pending_end_label.empty());
}

TEST_F(WriterTest, TemperaturesAndFans) {
    PrintConfig config = print_config(gcfRepRapFirmware);
    GCodeEmitter writer;
    writer.configure_from_print(config);
    writer.rebuild_extruders({0, 1});
    // This flavour has no single command that sets and waits, so waiting adds a line of its own.
    EXPECT_EQ(writer.emit_nozzle_temperature(210, true, 1),
              "G10 S210 P1 ; set nozzle temperature\nM116 ; wait for temperature to be reached\n");
    // A whole number is written without decimals and others with one, so 215.04 becomes 215.0.
    // Tool -1 leaves out the P word.
    EXPECT_EQ(writer.emit_nozzle_temperature(215.04, false, -1),
              "G10 S215.0 ; set nozzle temperature\n");
    // HUGE_VAL is infinity. Bad temperatures raise RuntimeError, unlike bad coordinates, which
    // raise InvalidArgument.
    for (const double bad : {std::nan(""), -5.0, HUGE_VAL})
        EXPECT_THROW(writer.emit_nozzle_temperature(bad, false, -1), RuntimeError) << bad;

    EXPECT_EQ(writer.emit_bed_temperature(60, false), "M140 S60 ; set bed temperature\n");
    EXPECT_EQ(writer.emit_bed_temperature(60, false), "");
    // The temperature is unchanged, but the earlier call did not wait, so this line is still
    // needed. Once a wait at 60 was written, the next one is left out.
    EXPECT_EQ(writer.emit_bed_temperature(60, true),
              "M190 S60 ; set bed temperature and wait for it to be reached\n");
    EXPECT_EQ(writer.emit_bed_temperature(60, true), "");

    EXPECT_EQ(writer.emit_chamber_temperature(40, false), "M141 S40;set chamber_temperature\n");
    config.auxiliary_fan.value = true;
    // With an auxiliary fan the wait for the chamber is enclosed by two lines, fan 2 at full speed
    // before it and off after it.
    GCodeEmitter aux;
    aux.configure_from_print(config);
    EXPECT_EQ(aux.emit_chamber_temperature(40, true),
              "M106 P2 S255 \nM191 S40 ;set chamber_temperature and wait for it to be "
              "reached\nM106 P2 S0 \n");

    // The percentage is scaled to 255 and cut, not rounded: 50 % is 127.5 and gives 127.
    EXPECT_EQ(GCodeEmitter::fan_command(gcfMarlinLegacy, 50), "M106 S127 ; enable fan\n");
    EXPECT_EQ(GCodeEmitter::fan_command(gcfMarlinLegacy, 0), "M106 S0 ; disable fan\n");
    EXPECT_EQ(GCodeEmitter::fan_command(gcfSailfish, 0), "M127 ; disable fan\n");
    EXPECT_EQ(GCodeEmitter::auxiliary_fan_command(50), "M106 P2 S127 ; enable additional fan \n");
    // These lines get no comment although the flag is on, and the first also comes without a line
    // end, which its caller has to supply.
    EXPECT_EQ(GCodeEmitter::exhaust_fan_command(50, false, true), "M106 P1 S127");
    EXPECT_EQ(GCodeEmitter::exhaust_fan_command(100, true, false), "M106 P3 S255\n");
    comment_gcode_lines = false;
    EXPECT_EQ(GCodeEmitter::fan_command(gcfMach3, 100), "M106 P255\n");
    EXPECT_EQ(GCodeEmitter::auxiliary_fan_command(0), "M106 P2 S0\n");
}

// The limits are chosen so that the ways of rounding give different numbers: 2500.5 and 8.5 would
// become 2501 and 9 if halves were rounded up.
TEST_F(WriterTest, AccelerationJerkAndProgress) {
    PrintConfig config = print_config(gcfMarlinFirmware);
    config.machine_max_acceleration_travel.values = {3000};
    config.machine_max_acceleration_extruding.values = {2500.5};
    config.machine_max_jerk_x.values = {8.5};
    config.machine_max_jerk_y.values = {9};
    config.machine_max_jerk_z.values = {0.456};
    config.machine_max_jerk_e.values = {2.54};
    GCodeEmitter writer;
    writer.configure_from_print(config);
    // Print caps round half to even, the travel cap half away from zero.
    EXPECT_EQ(writer.max_print_acceleration(), 2500u);
    // The X and Y jerk limits share one cap, taken from the smaller: 8.5, which rounds to 8.
    EXPECT_EQ(writer.max_xy_jerk(), 8);
    EXPECT_EQ(writer.emit_acceleration(AccelerationKind::Travel, 5000),
              "M204 T3000 ; adjust acceleration\n");
    EXPECT_EQ(writer.emit_acceleration(AccelerationKind::Travel, 5000), "");
    EXPECT_EQ(writer.emit_acceleration(AccelerationKind::Print, 3000),
              "M204 P2500 ; adjust acceleration\n");
    // 0 means that no acceleration is set, so no line is written.
    EXPECT_EQ(writer.emit_acceleration(AccelerationKind::Print, 0), "");

    // Values below 0.01 are ignored. 0.01 itself is written, and 0.01005 is then too close to the
    // last value to be sent again.
    EXPECT_EQ(writer.emit_jerk(0.009), "");
    EXPECT_EQ(writer.emit_jerk(0.01), "M205 X0.01 Y0.01 ; adjust jerk\n");
    EXPECT_EQ(writer.emit_jerk(0.01005), "");
    // Held to the XY cap of 8.
    EXPECT_EQ(writer.emit_jerk(12), "M205 X8 Y8 ; adjust jerk\n");
    // With both flags set, the Z and E jerk limits follow X and Y, rounded to two decimals and
    // one: 0.456 gives 0.46 and 2.54 gives 2.5.
    writer.mirel_printer = writer.mirel_model_name = true;
    EXPECT_EQ(writer.emit_jerk(7.25), "M205 X7.25 Y7.25 Z0.46 E2.5 ; adjust jerk\n");
    EXPECT_THROW(writer.emit_velocity_limit(1000, 5), RuntimeError);
    EXPECT_EQ(writer.emit_pressure_advance(0.04567),
              "M900 K0.04567 L1000 M10 ; Override pressure advance value\n");

    PrintConfig klipper_config = print_config(gcfKlipper);
    klipper_config.accel_to_decel_enable.value = true;
    klipper_config.accel_to_decel_factor.value = 50;
    GCodeEmitter klipper;
    klipper.configure_from_print(klipper_config);
    // The second value is 50 % of the acceleration, and an odd number shows that its half is kept:
    // 1001 gives 500.5.
    EXPECT_EQ(klipper.emit_acceleration(AccelerationKind::Print, 1001),
              "SET_VELOCITY_LIMIT ACCEL=1001 ACCEL_TO_DECEL=500.5 ; adjust ACCEL_TO_DECEL ; "
              "adjust acceleration\n");
    // emit_acceleration already sent 1001 and the combined command looks at the same remembered
    // value. Without a jerk change that counts, there is nothing to write.
    EXPECT_EQ(klipper.emit_velocity_limit(1001, 0.01), "");
    EXPECT_EQ(klipper.emit_velocity_limit(2000, 5),
              "SET_VELOCITY_LIMIT ACCEL=2000 ACCEL_TO_DECEL=1000 SQUARE_CORNER_VELOCITY=5 ; "
              "adjust VELOCITY_LIMIT(accel/jerk)\n");
    // The combined command before it also recorded the jerk of 5, so the separate one has nothing
    // new to send.
    EXPECT_EQ(klipper.emit_jerk(5), "");
    EXPECT_EQ(klipper.emit_pressure_advance(0.02),
              "SET_PRESSURE_ADVANCE ADVANCE=0.02; Override pressure advance value\n");
    // A negative value means no override and is skipped quietly, whereas NaN and infinity below
    // throw.
    EXPECT_EQ(klipper.emit_pressure_advance(-1), "");

    // Numbers in fixed notation (firmware reads no exponent); nothing not finite.
    EXPECT_EQ(klipper.emit_pressure_advance(5e-05),
              "SET_PRESSURE_ADVANCE ADVANCE=0.00005; Override pressure advance value\n");
    for (const double bad : {std::nan(""), HUGE_VAL}) {
        EXPECT_THROW(klipper.emit_pressure_advance(bad), RuntimeError) << bad;
        EXPECT_THROW(GCodeEmitter().emit_jerk(bad), RuntimeError) << bad;
    }
    EXPECT_THROW(klipper.emit_velocity_limit(1000, std::nan("")), RuntimeError);
    // A writer that was not configured has no jerk cap, so the large value passes through, again
    // without an exponent.
    EXPECT_EQ(GCodeEmitter().emit_jerk(2e6), "M205 X2000000 Y2000000 ; adjust jerk\n");

    PrintConfig makerware_config = print_config(gcfMakerWare);
    makerware_config.disable_m73.value = false;
    GCodeEmitter makerware;
    makerware.configure_from_print(makerware_config);
    // Until the last argument is true the percentage is held at 99, even when all the work is
    // done.
    EXPECT_EQ(makerware.emit_progress(100, 100, false), "M73 P99 ; update progress\n");
    // The last argument permits 100 but does not force it: 1 of 3 is cut to 33.
    EXPECT_EQ(makerware.emit_progress(1, 3, true), "M73 P33 ; update progress\n");
    // With a total of 0 there is nothing to divide by, and the result is taken as complete.
    EXPECT_EQ(makerware.emit_progress(0, 0, true), "M73 P100 ; update progress\n");
    GCodeEmitter marlin;
    marlin.configure_from_print(print_config(gcfMarlinLegacy));
    EXPECT_EQ(marlin.emit_progress(100, 100, false), "");
}

} // namespace
} // namespace Plyvex
