/*
 * Checks how heating commands found in a start G-code change the temperature commands the composer
 * writes itself. The table test passes strings straight to the search function, while the fixture
 * tests let a composer write to a scratch file and compare the text read back exactly. Print
 * settings come first, then the writer takes its configuration and extruders from them, and only
 * then is anything emitted. GoogleTest builds a new fixture for each test, but within one test the
 * print and composer carry their state from call to call.
 */
#include "engine/gcode/tests/ExportFixture.hpp"

#include <gtest/gtest.h>

namespace Plyvex::export_test {
namespace {

TEST(StartTemperatures, FindsTheStartGCodesOwnCommands) {
    struct Case {
        const char* gcode;
        bool g10;
        bool found;
        int value;
    };
    // With several matches the last one counts: M104 S170 followed by M109 S 210 gives 210, the
    // space after S being accepted. A command without S still counts as found and gives -1,
    // whereas G10 needs both the flag and an S word.
    const Case cases[] = {
        {"M190 S60\nM109 S215\n", false, true, 215},
        {"M104 S1200", false, true, 1200},
        {"  \tM104 S180 ; S999 in a comment", false, true, 180},
        {"M104 S170\nM109 S 210\r\n", false, true, 210},
        {"M104\n", false, true, -1},
        {"M1040 S5\n; M104 S200\nG1 X0", false, false, -1},
        {"G10 S200", true, true, 200},
        {"G10 P0 R150", true, false, -1},
        {"G10 S200", false, false, -1},
        {"", false, false, -1},
    };
    for (const Case& c : cases) {
        // 7 is no row's expected result, so a search that leaves the value untouched fails even
        // where nothing is found.
        int value = 7;
        EXPECT_EQ(find_temperature_command(c.gcode, 104, 109, c.g10, value), c.found) << c.gcode;
        EXPECT_EQ(value, c.value) << c.gcode;
    }
}

class FirstLayerTemperatures : public ExportTest {
protected:
    // What the two commands write around `start_gcode`.
    std::string written(const std::string& start_gcode) {
        composer.writer.configure_from_print(print.config());
        composer.writer.rebuild_extruders({0, 1});
        {
            std::filesystem::remove(scratch.path("t.gcode")); // the stream creates it afresh
            GCodeOutputStream stream(scratch.path("t.gcode"), nullptr);
            composer.emit_first_layer_bed_temperature(stream, print, start_gcode, 1, true);
            composer.emit_first_layer_extruder_temperatures(stream, print, start_gcode, 1, false);
            // Closed before the read below, so that buffered text is in the file.
            stream.close();
        }
        return read_file(scratch.path("t.gcode"));
    }

    TestPrint print;
    GCodeComposer composer;
};

TEST_F(FirstLayerTemperatures, TheStartGCodeMayHeatByItself) {
    print.set("curr_bed_type", "High Temp Plate");
    // Extruder 1 starts the print, so the second entry applies: a 70 degree bed and, below, a 220
    // degree nozzle.
    print.set("hot_plate_temp_initial_layer", "60,70");
    print.set("nozzle_temperature_initial_layer", "200,220");
    print.set("material_flow_dependent_temperature", "1");
    print.config().single_extruder_multi_material.value = false;
    EXPECT_EQ(written("G28"), "M190 S70 ; set bed temperature and wait for it to be reached\n"
                              "M104 S200 T0 ; set nozzle temperature\n"
                              "M104 S220 T1 ; set nozzle temperature\n");
    EXPECT_EQ(written("M190 S60\nM109 S215"), "");
    // Reads what the preceding call left in the composer, so the two checks must stay in this
    // order.
    EXPECT_EQ(composer.current_nozzle_temperature.load(), 215);
    // No nozzle reaches 1200 degrees: the filament's own value stands.
    written("M104 S1200");
    EXPECT_EQ(composer.current_nozzle_temperature.load(), 220);
    // One nozzle for every filament: only the starting filament's temperature.
    print.config().single_extruder_multi_material.value = true;
    EXPECT_EQ(written("G28"), "M104 S220 ; set nozzle temperature\n");
}

// The nozzle is waited for once before the first extrusion, unless the start G-code or
// the engine already waits.
TEST_F(FirstLayerTemperatures, TheFirstExtruderIsWaitedForOnce) {
    print.set("nozzle_temperature_initial_layer", "200,220");
    print.config().single_extruder_multi_material.value = false;
    // This test emits without written(), so it has to prepare the writer itself.
    composer.writer.configure_from_print(print.config());
    composer.writer.rebuild_extruders({0, 1});
    const std::string wait =
        "M109 S220 T1 ; set nozzle temperature and wait for it to be reached\n";
    // M104 only sets a target, so the wait is still written after it; M109 or M116 in the start
    // G-code, or the engine's own wait, leaves the file empty.
    const struct {
        const char* start_gcode;
        bool engine_waited;
        std::string written;
    } cases[] = {
        {"G28\nG1 Z5", false, wait}, {"M104 S150 ; preheat for probing\nG29", false, wait},
        {"M109 S215", false, ""},    {"M104 S215\nM116 ; wait for every heater", false, ""},
        {"G28", true, ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(scratch.path("w.gcode"));
        {
            GCodeOutputStream stream(scratch.path("w.gcode"), nullptr);
            composer.emit_first_extruder_wait(stream, print, c.start_gcode, 1, c.engine_waited);
            stream.close();
        }
        EXPECT_EQ(read_file(scratch.path("w.gcode")), c.written) << c.start_gcode;
    }
}

} // namespace
} // namespace Plyvex::export_test
