/*
 * Checks what calibration_for_layer returns and leaves behind at single layer heights. The fixture
 * prepares one composer with extruder 0 selected; each test passes a mode, start, step and height,
 * then reads the returned G-code, the writer's config or the composer's calibration_overrides. The
 * last two keep their state between calls in a test, so the order of calls matters.
 */
#include "engine/gcode/CalibrationOverrides.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/print/CalibParams.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Plyvex::export_test {
namespace {

class CalibrationTower : public testing::Test {
protected:
    // The extruder list is set before tool 0 is selected, so the layer calls start with an active
    // tool. GoogleTest builds a new fixture for each test, so no override carries over into the
    // next one.
    void SetUp() override {
        composer.config.apply_all(print.full(), true);
        composer.writer.configure_from_print(print.config());
        composer.set_extruders({0});
        composer.writer.emit_tool_change(0);
    }
    std::string at(int mode, double start, double step, double z, double band = 0) {
        Calib_Params params;
        params.mode = CalibMode(mode);
        params.start = start;
        params.step = step;
        params.band_height = band;
        return calibration_for_layer(composer, params, z);
    }
    std::string overridden(const std::string& key) const {
        return composer.calibration_overrides.has(key)
                   ? composer.calibration_overrides.serialize_option(key)
                   : "none";
    }

    TestPrint print;
    GCodeComposer composer;
};

TEST_F(CalibrationTower, TemperatureStepsDownEveryTenMillimetres) {
    // The step passed below is 0, so the drop of 5 does not come from it. A boundary belongs to
    // the lower band: 10.0 still gives 230, 10.01 already 225.
    const struct {
        double z;
        const char* command;
    } cases[] = {{10.0, "M104 S230"}, {10.01, "M104 S225"}, {20.01, "M104 S220"}};
    for (const auto& c : cases)
        EXPECT_THAT(at(5, 230, 0, c.z), testing::StartsWith(c.command)) << c.z;
}

TEST_F(CalibrationTower, RetractionTowersChangeTheWriter) {
    EXPECT_EQ(at(8, 0.5, 0.1, 0.2), "; Calib_Retraction_tower: Z_HEIGHT: 0.2, length:0.5\n");
    EXPECT_EQ(at(8, 0.5, 0.1, 1.6), "; Calib_Retraction_tower: Z_HEIGHT: 1.6, length:0.6\n");
    EXPECT_EQ(composer.writer.config().retraction_length.values, std::vector<double>{0.6});
    EXPECT_EQ(at(9, 30, 10, 0.3), "; Calib_Retraction_tower: Z_HEIGHT: 0.3, speed:30\n");
    // At 3.1 mm one step has been added, 30 + 10 = 40, so speed does not step once per millimetre.
    EXPECT_EQ(at(9, 30, 10, 3.1), "; Calib_Retraction_tower: Z_HEIGHT: 3.1, speed:40\n");
    EXPECT_EQ(composer.writer.config().retraction_speed.values, std::vector<double>{40});
}

TEST_F(CalibrationTower, PressureAdvanceStepsByWholeMillimetres) {
    EXPECT_THAT(at(3, 0.02, 0.01, 0.99), testing::StartsWith("M900 K0.02"));
    EXPECT_THAT(at(3, 0.02, 0.01, 1.0), testing::StartsWith("M900 K0.03"));
}

TEST_F(CalibrationTower, SpeedsJerksAndFansAreOverriddenAndStay) {
    EXPECT_EQ(at(16, 5, 2, 4.9), "");
    EXPECT_EQ(overridden("outer_wall_jerk"), "5");
    at(16, 5, 2, 5.0);
    EXPECT_EQ(overridden("outer_wall_jerk"), "7");
    EXPECT_EQ(overridden("infill_jerk"), "7");
    // Two steps are due at 10.2 mm: 100 + 2 * 20 = 140.
    at(10, 100, 20, 10.2);
    EXPECT_EQ(overridden("gap_infill_speed"), "140");
    // Earlier overrides stay in force.
    EXPECT_EQ(overridden("top_surface_jerk"), "7");
    at(11, 1000, 500, 5);
    EXPECT_EQ(overridden("default_acceleration"), "1500");
    EXPECT_EQ(overridden("sparse_infill_acceleration"), "100%");
    at(17, 20, 10, 15.7);
    EXPECT_EQ(overridden("additional_cooling_fan_speed"), "40,40");
    // Bands of 1.5 mm put two steps below 3 mm, and this factor falls: 100 - 2 * 10 = 80.
    at(15, 100, 10, 3, 1.5);
    EXPECT_EQ(overridden("accel_to_decel_factor"), "80%");
}

TEST_F(CalibrationTower, ModesWithoutAStepChangeNothing) {
    // The modes share one composer, so an override left by an early mode would also fail the later
    // checks.
    for (int mode : {0, 1, 2, 4, 14, 18}) {
        EXPECT_EQ(at(mode, 230, 5, 12), "") << mode;
        EXPECT_TRUE(composer.calibration_overrides.keys().empty()) << mode;
    }
    // A band without height leaves the factor alone instead of writing an endless value.
    EXPECT_EQ(at(15, 100, 10, 3, 0), "");
    EXPECT_EQ(at(15, 100, 10, 3, -2), "");
    EXPECT_EQ(overridden("accel_to_decel_factor"), "none");
}

} // namespace
} // namespace Plyvex::export_test
