/*
 * Follows the filament accounts of a tool through extrusion, retraction and restoring: the E to
 * write, the length drawn back, the extra owed at restart and the filament used. The checks run in
 * sequence on the same objects, so adding or moving a call shifts the numbers after it. Extruders
 * are given the address of a configuration declared before them, which therefore outlives them.
 */
#include "engine/gcode/Extruder.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// The second values are chosen for rounding (40.5 and 20.4), the deretraction speed of 0 for its
// fallback, and the 150 for its cap.
GCodeConfig extruder_config(bool relative_e) {
    GCodeConfig config;
    config.use_relative_e_distances.value = relative_e;
    config.filament_diameter.values = {1.75, 2.85};
    config.filament_flow_ratio.values = {1, 0.5};
    config.retraction_speed.values = {30, 40.5};
    config.deretraction_speed.values = {0, 20.4};
    config.retract_before_wipe.values = {150, 70};
    return config;
}

TEST(Extruder, AbsoluteRetractionSequence) {
    const GCodeConfig config = extruder_config(false);
    Extruder e(0, &config, false);
    e.add_extrusion(1.5);
    EXPECT_DOUBLE_EQ(e.take_retraction(0.8, 0), 0.8);
    EXPECT_DOUBLE_EQ(e.e_position(), 0.7);
    EXPECT_DOUBLE_EQ(e.absolute_e(), 0.7);
    EXPECT_DOUBLE_EQ(e.retracted(), 0.8);
    // Already retracted that far: nothing moves, the restart extra is still recorded.
    EXPECT_DOUBLE_EQ(e.take_retraction(0.5, 0.2), 0);
    EXPECT_DOUBLE_EQ(e.e_position(), 0.7);
    EXPECT_DOUBLE_EQ(e.restart_extra(), 0.2);
    // Retracting uses no filament: the position of 0.7 plus the 0.8 drawn back is still the 1.5
    // extruded.
    EXPECT_DOUBLE_EQ(e.used_filament(), 1.5);
    // Pushes back the 0.8 and the extra 0.2 together, so E goes from 0.7 to 1.7 and both accounts
    // return to zero.
    EXPECT_DOUBLE_EQ(e.restore_retraction(), 1.0);
    EXPECT_DOUBLE_EQ(e.e_position(), 1.7);
    EXPECT_DOUBLE_EQ(e.retracted(), 0);
    EXPECT_DOUBLE_EQ(e.restart_extra(), 0);

    // A negative extrusion is a retraction that the next unretraction pushes back.
    e.add_extrusion(-0.3);
    EXPECT_DOUBLE_EQ(e.retracted(), 0.3);
    EXPECT_DOUBLE_EQ(e.restore_retraction(), 0.3);
    EXPECT_DOUBLE_EQ(e.e_position(), 1.7);
}

TEST(Extruder, RelativeExtrusionWritesTheStep) {
    const GCodeConfig config = extruder_config(true);
    Extruder e(0, &config, false);
    e.add_extrusion(1.5);
    EXPECT_DOUBLE_EQ(e.e_position(), 1.5);
    EXPECT_DOUBLE_EQ(e.take_retraction(0.8, 0), 0.8);
    // In relative mode e_position() is the last step alone, here -0.8, while absolute_e() keeps
    // the running sum: 1.5 - 0.8 + 0.8 = 1.5.
    EXPECT_DOUBLE_EQ(e.e_position(), -0.8);
    EXPECT_DOUBLE_EQ(e.restore_retraction(), 0.8);
    EXPECT_DOUBLE_EQ(e.e_position(), 0.8);
    EXPECT_DOUBLE_EQ(e.absolute_e(), 1.5);
}

TEST(Extruder, SharedFilamentPath) {
    const GCodeConfig config = extruder_config(false);
    // The last argument puts both tools on one filament path, so position and retraction are
    // common to them, and one may restore what the other drew back.
    Extruder a(0, &config, true);
    Extruder b(1, &config, true);
    a.add_extrusion(2);
    EXPECT_DOUBLE_EQ(b.e_position(), 2);
    a.take_retraction(0.8, 0);
    EXPECT_DOUBLE_EQ(b.retracted(), 0.8);
    EXPECT_DOUBLE_EQ(b.restore_retraction(), 0.8);
    EXPECT_DOUBLE_EQ(a.retracted(), 0);
    EXPECT_DOUBLE_EQ(a.e_position(), 2);
    // Each tool counts only its own extrusion.
    EXPECT_DOUBLE_EQ(a.used_filament(), 1.2);
    EXPECT_DOUBLE_EQ(b.used_filament(), 0.8);
    // A new shared extruder starts the path again.
    Extruder c(0, &config, true);
    EXPECT_DOUBLE_EQ(a.e_position(), 0);
}

TEST(Extruder, PerToolOptions) {
    const GCodeConfig config = extruder_config(false);
    const Extruder first(0, &config, false);
    const Extruder second(1, &config, false);
    // There are values for two tools only; an index past them falls back to the first value, 1.75.
    const Extruder beyond(5, &config, false);
    // One over the cross-section of the filament: 1 / (3.1416 * 1.75 * 1.75 / 4) = 0.41575. The
    // second tool's is also scaled by its flow ratio of 0.5.
    EXPECT_NEAR(first.e_per_mm3(), 0.41575, 1e-5);
    EXPECT_NEAR(second.e_per_mm3(), 0.5 / (3.14159265358979 * 2.85 * 2.85 / 4), 1e-12);
    EXPECT_EQ(first.retraction_feedrate(), 30);
    // A deretraction speed of 0 means the retraction speed is used, here 30.
    EXPECT_EQ(first.deretraction_feedrate(), 30);
    EXPECT_EQ(second.retraction_feedrate(), 41);
    EXPECT_EQ(second.deretraction_feedrate(), 20);
    // 150 percent is held to a share of 1.
    EXPECT_DOUBLE_EQ(first.wipe_retract_share(), 1);
    EXPECT_DOUBLE_EQ(second.wipe_retract_share(), 0.7);
    EXPECT_DOUBLE_EQ(beyond.filament_diameter(), 1.75);
    Extruder used(0, &config, false);
    used.add_extrusion(10);
    EXPECT_NEAR(used.consumed_volume(), 10 * 3.14159265358979 * 1.75 * 1.75 / 4, 1e-9);
}

TEST(Extruder, ReportedRetraction) {
    const GCodeConfig config = extruder_config(false);
    Extruder e(0, &config, false);
    // An extra as small as 0.00005 counts as none. A retraction that small does too, and then even
    // an extra of 0.3 is dropped, as the third call shows.
    e.set_reported_retraction(1.2, 0.00005);
    EXPECT_DOUBLE_EQ(e.retracted(), 1.2);
    EXPECT_DOUBLE_EQ(e.restart_extra(), 0);
    e.set_reported_retraction(0.5, 0.3);
    EXPECT_DOUBLE_EQ(e.restart_extra(), 0.3);
    e.set_reported_retraction(0.00005, 0.3);
    EXPECT_DOUBLE_EQ(e.retracted(), 0);
    EXPECT_DOUBLE_EQ(e.restart_extra(), 0);

    // A known state for the two refused calls. Each must leave it untouched, even the second,
    // whose retraction of 1 is valid by itself, so both values are checked before either is
    // stored.
    e.set_reported_retraction(0.5, 0.3);
    try {
        e.set_reported_retraction(-0.01, 0);
        ADD_FAILURE();
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Custom G-code reports negative z_retracted.");
    }
    try {
        e.set_reported_retraction(1, -0.01);
        ADD_FAILURE();
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Custom G-code reports negative z_restart_extra.");
    }
    EXPECT_DOUBLE_EQ(e.retracted(), 0.5);
    EXPECT_DOUBLE_EQ(e.restart_extra(), 0.3);

    // Tools sharing one filament path see what custom G-code reported through any of them.
    const GCodeConfig shared_config = extruder_config(false);
    Extruder a(0, &shared_config, true), b(1, &shared_config, true);
    a.set_reported_retraction(0.8, 0);
    a.set_e_position(3);
    EXPECT_DOUBLE_EQ(b.retracted(), 0.8);
    EXPECT_DOUBLE_EQ(b.e_position(), 3);
}

} // namespace
} // namespace Plyvex
