/*
 * Checks two pieces of text the composer writes around a print: the machine limit commands and the
 * filament statistics. The limits go through a real output stream into a scratch file and are read
 * back, so the tests see the bytes as written. The statistics come back as a string, while the
 * same call also fills in the totals of a PrintStatistics object, and the tests check both.
 */
#include "engine/gcode/ExportStatistics.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeOutputStream.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintStatistics.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace Plyvex {
namespace {

// Returns the limits text for one flavour. The defaults are picked to show rounding to whole
// numbers: 1000.4 gives 1000, 1000.5 gives 1001 and 199.6 gives 200. The second value of the X
// acceleration list must not appear, since the first entry is the one written.
std::string machine_limits(GCodeFlavor flavor, bool enabled,
                           const std::function<void(PrintConfig&)>& change = {}) {
    Print print;
    PrintConfig& c = print.config();
    c.gcode_flavor.value = flavor;
    c.emit_machine_limits_to_gcode.value = enabled;
    c.machine_max_acceleration_x.values = {1000.4, 1};
    c.machine_max_acceleration_y.values = {1000.5};
    c.machine_max_acceleration_z.values = {100};
    c.machine_max_acceleration_e.values = {5000};
    c.machine_max_speed_x.values = {199.6};
    c.machine_max_speed_y.values = {200};
    c.machine_max_speed_z.values = {12};
    c.machine_max_speed_e.values = {25};
    c.machine_max_acceleration_extruding.values = {1500};
    c.machine_max_acceleration_retracting.values = {1250};
    c.machine_max_acceleration_travel.values = {2000};
    c.machine_max_jerk_x.values = {8};
    c.machine_max_jerk_y.values = {8};
    c.machine_max_jerk_z.values = {0.4};
    c.machine_max_jerk_e.values = {2.5};
    // Runs after the defaults, so a test names only the limits it wants to differ.
    if (change)
        change(c);
    // Declared before the stream so that it outlives it, also when a refused limit throws out of
    // the block below.
    testing_support::ScratchDir scratch;
    {
        GCodeOutputStream stream(scratch.path("limits"), nullptr);
        GCodeComposer().emit_machine_limits(stream, print);
        // The stream is closed, and the close checked, before the file is opened for reading;
        // otherwise buffered text could be missing from the result.
        EXPECT_TRUE(stream.close());
    }
    std::ifstream in(scratch.path("limits"));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The legacy flavour repeats the extruding acceleration as T1500, where the newer Marlin writes
// the travel value, T2000. RepRapFirmware takes speeds and jerks per minute, and the rounding
// comes after the conversion: 199.6 * 60 = 11976, not 200 * 60 = 12000.
TEST(MachineLimits, LinesPerFlavour) {
    EXPECT_EQ(machine_limits(gcfMarlinLegacy, true),
              "M201 X1000 Y1001 Z100 E5000\n"
              "M203 X200 Y200 Z12 E25\n"
              "M204 P1500 R1250 T1500\n"
              "M205 X8.00 Y8.00 Z0.40 E2.50 ; sets the jerk limits, mm/sec\n");
    // Skips the M201 line (28 characters with its newline) and the M203 line (23). Changing the
    // default limits above can change these lengths and so the offset.
    EXPECT_EQ(machine_limits(gcfMarlinFirmware, true).substr(51),
              "M204 P1500 R1250 T2000 ; sets acceleration (P, T) and retract acceleration (R), "
              "mm/sec^2\nM205 X8.00 Y8.00 Z0.40 E2.50 ; sets the jerk limits, mm/sec\n");
    EXPECT_EQ(machine_limits(gcfRepRapFirmware, true),
              "M201 X1000 Y1001 Z100 E5000\n"
              "M203 X11976 Y12000 Z720 E1500\n"
              "M204 P1500 T2000 ; sets acceleration (P, T), mm/sec^2\n"
              "M566 X480.00 Y480.00 Z24.00 E150.00 ; sets the jerk limits, mm/min\n");
    // Nothing at all is written when the option is off, nor for the other two flavours even when
    // it is on.
    for (const auto& [flavor, enabled] :
         {std::pair{gcfMarlinLegacy, false}, std::pair{gcfKlipper, true},
          std::pair{gcfNorvantaOS, true}})
        EXPECT_EQ(machine_limits(flavor, enabled), "") << int(flavor);
}

// 1e300 wrapped round to M201 X-9223372036854775808 and -2 became M203 X-1.
TEST(MachineLimits, LargeValuesSaturateAndBadOnesAreRefused) {
    // Accelerations and speeds are written as whole numbers and stop at the largest signed 64-bit
    // value. Jerks are printed as decimals, so 1e20 appears in full.
    const std::string huge = machine_limits(gcfMarlinLegacy, true, [](PrintConfig& c) {
        c.machine_max_acceleration_x.values = {1e300};
        c.machine_max_speed_y.values = {1e19};
        c.machine_max_jerk_x.values = {1e20};
    });
    // Cuts the text at the end of the M205 line, without its newline.
    EXPECT_EQ(huge.substr(0, huge.find('\n', huge.find("M205"))),
              "M201 X9223372036854775807 Y1001 Z100 E5000\n"
              "M203 X200 Y9223372036854775807 Z12 E25\n"
              "M204 P1500 R1250 T1500\n"
              "M205 X100000000000000000000.00 Y8.00 Z0.40 E2.50 ; sets the jerk limits, mm/sec");
    const struct {
        std::function<void(PrintConfig&)> change;
        const char* message;
    } refused[] = {
        {[](PrintConfig& c) { c.machine_max_speed_x.values = {-2}; },
         "Machine limit machine_max_speed_x is -2: it must be a finite number of 0 or more"},
        {[](PrintConfig& c) { c.machine_max_acceleration_e.values = {std::nan("")}; },
         "Machine limit machine_max_acceleration_e is nan"},
        {[](PrintConfig& c) { c.machine_max_jerk_z.values = {HUGE_VAL}; },
         "Machine limit machine_max_jerk_z is inf"},
        {[](PrintConfig& c) { c.machine_max_acceleration_travel.values = {-1}; },
         "Machine limit machine_max_acceleration_travel is -1"},
    };
    // Only the start of the message is compared, so most cases can leave out the common ending.
    // They use the newer Marlin flavour because it writes the travel limit, which the last case
    // makes negative.
    for (const auto& r : refused) {
        try {
            machine_limits(gcfMarlinFirmware, true, r.change);
            ADD_FAILURE() << "accepted: " << r.message;
        } catch (const RuntimeError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(r.message)) << e.what();
        }
    }
}

// Extruders 0 and 2 leave a gap at id 1, which the length and volume lists fill with 0 to keep
// positions equal to ids. The single diameter serves both extruders.
TEST(FilamentStatistics, ListsByExtruderIdAndTotals) {
    GCodeConfig config;
    config.filament_diameter.values = {1.75};
    config.filament_density.values = {1.24, 1.0, 0.0};
    config.filament_cost.values = {20, 0, 30};
    std::vector<Extruder> extruders{Extruder(0, &config, false), Extruder(2, &config, false)};
    extruders[0].add_extrusion(1234.5);
    extruders[1].add_extrusion(67.891);
    PrintStatistics statistics;
    // A stale value: the call must replace it with the tower's 4 changes, even though the tower is
    // switched off.
    statistics.total_toolchanges = 9;
    WipeTowerTotals tower;
    tower.tool_changes = 4;
    const std::string text =
        GCodeComposer::filament_statistics(false, tower, extruders, statistics);
    const double area = 3.14159265358979 * 1.75 * 1.75 / 4;
    // Length times section gives mm3, and 0.001 turns that into cm3 for the density: 1234.5 *
    // 2.405 is about 2.97 cm3, or 3.68 g. At 20 per kg this costs 0.07.
    const double weight0 = 1.24 * 1234.5 * area * 0.001;
    EXPECT_EQ(text.substr(0, text.find('\n')), "; filament used [mm] = 1234.50, 0, 67.89");
    EXPECT_NE(text.find("\n; filament used [cm3] = 2.97, 0, 0.16"), std::string::npos) << text;
    // Density 0: the third extruder has no weight or cost entry.
    EXPECT_NE(text.find("\n; filament used [g] = 3.68\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\n; filament cost = 0.07")) << text;
    EXPECT_NEAR(statistics.total_weight, weight0, 1e-12);
    EXPECT_DOUBLE_EQ(statistics.total_used_filament, 1234.5 + 67.891);
    EXPECT_EQ(statistics.total_toolchanges, 4);
    EXPECT_EQ(statistics.total_wipe_tower_filament, 0);

    // With a tower its length joins extruder 0's line, measured as 1.75 mm filament.
    tower.used_filament = {100.f};
    const std::string with_tower =
        GCodeComposer::filament_statistics(true, tower, extruders, statistics);
    EXPECT_EQ(with_tower.substr(0, with_tower.find('\n')),
              "; filament used [mm] = 1334.50, 0, 67.89");
    // 100 mm of tower filament is 240.52 mm3, about 0.298 g, and costs close to 0.006. The two
    // factors of 0.001 convert mm3 to cm3 and g to kg.
    EXPECT_DOUBLE_EQ(statistics.total_wipe_tower_filament, 100);
    EXPECT_NEAR(statistics.total_wipe_tower_cost, 20 * 1.24 * 240.52 * 0.001 * 0.001, 1e-6);
    EXPECT_EQ(GCodeComposer::filament_statistics(false, tower, {}, statistics), "");

    // What the analysis read stands for each tool, the tower's share within it.
    const std::string read =
        GCodeComposer::filament_statistics(true, tower, extruders, statistics, {500, 7, 20});
    // The lengths read are indexed by tool id, so the 7 for tool 1 is ignored because no such
    // extruder exists. The total is 500 + 20 = 520, with the tower's 100 mm not added again.
    EXPECT_EQ(read.substr(0, read.find('\n')), "; filament used [mm] = 500.00, 0, 20.00");
    EXPECT_NE(read.find("\n; filament used [cm3] = 1.20, 0, 0.05"), std::string::npos) << read;
    EXPECT_DOUBLE_EQ(statistics.total_used_filament, 520);
}

} // namespace
} // namespace Plyvex
