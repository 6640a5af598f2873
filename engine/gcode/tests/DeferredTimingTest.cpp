/*
 * Times the same G-code in two ways and demands identical results. One run times each text while
 * reading it. The other records the timing of a text in a log and runs that log only after the
 * following text is read, so a recorded step that leaned on the reader's present state would give
 * another figure. Both runs share one configuration and one closing step, and a case is split into
 * several texts so that settings from one act on moves in the next.
 */
#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/TimeOpLog.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

struct DeferredTimingCase {
    const char* name;
    GCodeFlavor flavor;
    // Read one after the other; the elapsed time is read after each.
    std::vector<const char*> texts;
};

// What one run leaves for comparison: an elapsed time per text, the statistics, and the layer time
// of each move in the result's order.
struct DeferredTimingAnalysis {
    std::vector<float> elapsed;
    EstimateStatistics statistics;
    std::vector<float> layer_times;
};

// The two tools have different load times (2 and 4) and unload times (3 and 1), so a change
// charged to the wrong tool alters the total. Stealth mode is turned on so that the second mode
// can be compared as well.
GCodeProcessor& deferred_timing_processor(GCodeProcessor& processor, GCodeFlavor flavor) {
    PrintConfig config;
    config.gcode_flavor.value = flavor;
    config.filament_diameter.values = {1.75, 1.75};
    config.extruder_offset.values = {Eigen::Vector2d(0, 0), Eigen::Vector2d(20, 0)};
    config.filament_load_time.values = {2, 4};
    config.filament_unload_time.values = {3, 1};
    processor.configure(config);
    processor.enable_stealth_mode(true);
    return processor;
}

DeferredTimingAnalysis deferred_timing_result(GCodeProcessor& processor,
                                              std::vector<float> elapsed) {
    // The processor is finished before its result is read. The elapsed times come in from the
    // caller because they belong to the moments between texts.
    processor.finish(false, 0, 0);
    DeferredTimingAnalysis analysis{std::move(elapsed), processor.result().statistics, {}};
    for (const GCodeMoveRecord& move : processor.result().moves)
        analysis.layer_times.push_back(move.layer_time);
    return analysis;
}

DeferredTimingAnalysis deferred_timing_as_read(const DeferredTimingCase& c) {
    GCodeProcessor processor;
    deferred_timing_processor(processor, c.flavor);
    std::vector<float> elapsed;
    for (const char* text : c.texts) {
        processor.analyse_text(text);
        elapsed.push_back(processor.elapsed_print_time());
    }
    return deferred_timing_result(processor, std::move(elapsed));
}

// Each text recorded in a log of its own, which runs only once the next text is read.
DeferredTimingAnalysis deferred_timing_apart(const DeferredTimingCase& c) {
    GCodeProcessor processor;
    deferred_timing_processor(processor, c.flavor);
    std::vector<float> elapsed;
    std::unique_ptr<TimeOpLog> pending;
    // Does nothing while no log is waiting, as after the first text. Otherwise it runs the log,
    // keeps the elapsed times it gives back and frees it.
    const auto run_pending = [&] {
        if (!pending)
            return;
        for (const float t : processor.run_time_log(*pending))
            elapsed.push_back(t);
        pending.reset();
    };
    for (const char* text : c.texts) {
        auto log = std::make_unique<TimeOpLog>();
        // From here the timing goes into the log. It is detached again below before any log is
        // run, and before this one changes owner.
        processor.record_timing(log.get());
        processor.analyse_text(text);
        // Recorded last in the log, so when the log runs the time is taken after all the steps of
        // this text, just where the direct run takes it.
        log->read_elapsed();
        processor.record_timing(nullptr);
        // The earlier log runs only now, with the newer text already read. For three texts the
        // order is: read 1, read 2, run 1, read 3, run 2, and run 3 after the loop.
        run_pending();
        pending = std::move(log);
    }
    // The last log has no following text to set it off, and it must have run before the result is
    // finished.
    run_pending();
    return deferred_timing_result(processor, std::move(elapsed));
}

void deferred_timing_expect_same(const ModeStatistics& a, const ModeStatistics& b,
                                 const char* name) {
    EXPECT_EQ(a.time, b.time) << name;
    EXPECT_EQ(a.preparation_time, b.preparation_time) << name;
    EXPECT_EQ(a.time_by_move_type, b.time_by_move_type) << name;
    EXPECT_EQ(a.time_by_role, b.time_by_role) << name;
    EXPECT_EQ(a.time_by_layer, b.time_by_layer) << name;
    // Stops this helper if the counts differ, since the loop uses the same index for both lists.
    // The times above and below are compared exactly, with no tolerance.
    ASSERT_EQ(a.custom_gcode_intervals.size(), b.custom_gcode_intervals.size()) << name;
    for (size_t i = 0; i < a.custom_gcode_intervals.size(); ++i) {
        EXPECT_EQ(a.custom_gcode_intervals[i].type, b.custom_gcode_intervals[i].type) << name;
        EXPECT_EQ(a.custom_gcode_intervals[i].times, b.custom_gcode_intervals[i].times) << name;
    }
}

// Every command that reaches the time model, timed apart from the reading, times as it does
// when timed as it is read: the elapsed times, the statistics of both modes and each move's
// layer time are the same to the bit.
TEST(DeferredTiming, TimesAsTimingWhileReading) {
    // The plain tag dialect, as the cases write it.
    struct Dialect {
        // The member initialiser runs before the constructor's body, so the old value is kept
        // before it is overwritten. The destructor restores it however the test ends.
        bool saved = GCodeProcessor::vendor_dialect;
        Dialect() { GCodeProcessor::vendor_dialect = false; }
        ~Dialect() { GCodeProcessor::vendor_dialect = saved; }
    } dialect;
    // The splits matter. In the limits case M203 X50 stands in the first text, and the second asks
    // for F9000, which is 150 mm/s, so the limit has to carry over; the third text raises it to
    // 80. The empty text in the first case gives a log that holds nothing but the elapsed reading.
    const DeferredTimingCase cases[] = {
        {"moves over layers",
         gcfMarlinLegacy,
         {"M83\n;LAYER_CHANGE\n;TYPE:Outer wall\nG1 X10 Y0 F3000\nG1 X20 Y5 E1\nG1 X20 Y15 E1\n",
          ";LAYER_CHANGE\nG1 Z0.4\n;TYPE:Sparse infill\nG1 X0 Y0 E2 F6000\nG1 X10 Y10 E1\n", "",
          ";LAYER_CHANGE\nG1 X30 Y30 F1200\nG1 E-1\nG1 E1\n"}},
        {"accelerations",
         gcfMarlinFirmware,
         {"M204 S500\nG1 X10 F6000\nM204 P800 T2000 R300\nG1 X0 Y10 E1\n",
          "M204 S1000 T400\nG1 X50 Y50\nG1 E-2\nM204 R100\nG1 E2\nG1 X0 Y0 E3\n"}},
        {"limits before and after a move",
         gcfMarlinLegacy,
         {"M201 X100 Y100\nM203 X50\nM205 X2 Y2 E1 S5 T3\n", "G1 X10 F9000\n",
          "M201 X500 E100\nM203 X80 Y80\nM566 X600 E300\nG1 X40 Y30 E1\nG1 X0 Y0\n"}},
        {"velocity limit commands",
         gcfKlipper,
         {"G1 X10 F6000\nSET_VELOCITY_LIMIT ACCEL=300 VELOCITY=40 SQUARE_CORNER_VELOCITY=2\n",
          "G1 X30 Y20 E1\nset_velocity_limit VELOCITY=20\nG1 X0 Y0 E1\n"}},
        {"tool changes, dwells and unloads",
         gcfMarlinLegacy,
         {"G1 X10 F6000\nT1\nG1 X20 E1\nG4 S2\n", "G4 P300\nT0\nM400\nG1 X0 E1\nM702 C\nT1\n",
          "M1\nG29\nG1 X5 Y5\n"}},
        {"arcs, homing and positions",
         gcfMarlinLegacy,
         {"G1 X10 Y10 F3000\nG2 X20 Y10 I5 J0 E1\nG3 X10 Y10 I-5 J0\n",
          "G28\nG92 X5 Y5\nG1 X15 E1\nG92 E0\nM221 S50\nG1 X25 E1\nM221 S100\n"}},
        {"colour changes and pauses",
         gcfMarlinLegacy,
         {"M83\n;TYPE:Custom\nG1 X10 F3000 E1\n;COLOR_CHANGE,T0,#FF0000\nG1 X20 E1\n",
          ";PAUSE_PRINT\nG1 X30 E1\n;LAYER_CHANGE\nG1 X0 E1\n;CUSTOM_GCODE\nG1 Y10 E1\n"}},
    };
    for (const DeferredTimingCase& c : cases) {
        const DeferredTimingAnalysis read = deferred_timing_as_read(c);
        const DeferredTimingAnalysis apart = deferred_timing_apart(c);
        EXPECT_EQ(read.elapsed, apart.elapsed) << c.name;
        // Two runs that timed nothing would also be equal, so the time must be above zero.
        EXPECT_GT(read.statistics.modes[0].time, 0) << c.name;
        for (size_t mode = 0; mode < time_mode_count; ++mode)
            deferred_timing_expect_same(read.statistics.modes[mode], apart.statistics.modes[mode],
                                        c.name);
        EXPECT_EQ(read.layer_times, apart.layer_times) << c.name;
    }
}

} // namespace
} // namespace Plyvex
