/*
 * Turns a calibration mode and a layer height into the one setting that the tower varies. The
 * value is worked out from the start, step and band height, then takes one of three ways: as a
 * command in the returned text, into the writer's own configuration, or into the composer's
 * overrides. Only the first way and the retraction modes return text.
 */
#include "engine/gcode/CalibrationOverrides.hpp"

#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/print/CalibParams.hpp"

#include <scrivo/KVLog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <vector>

namespace Plyvex {

namespace {

// Every key gets an option object of its own, because ownership passes to the overrides.
void override_all(GCodeComposer& composer, std::initializer_list<const char*> keys, double value) {
    for (const char* key : keys)
        composer.calibration_overrides.put_owned_option(key,
                                                        std::make_unique<ConfigOptionFloat>(value));
}

// The retraction-tower comment with %g numbers.
std::string retraction_comment(const char* what, double z, double value) {
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "; Calib_Retraction_tower: Z_HEIGHT: %g, %s:%g\n", z,
                  what, value);
    return buffer;
}

} // namespace

std::string calibration_for_layer(GCodeComposer& composer, const Calib_Params& params,
                                  double print_z) {
    const double z = print_z, s = params.start, d = params.step, b = params.band_height;
    // Whole 5 mm bands below this height: z 12 gives 2, so a start of 50 with a step of 10 yields
    // 70.
    const double steps_of_5mm = std::floor(z / 5);
    GCodeEmitter& writer = composer.writer;
    switch (int(params.mode)) {
    case 3:
        // One step per whole millimetre: start 0 and step 0.002 at z 10.2 give 0.02.
        return writer.emit_pressure_advance(s + d * std::trunc(z));
    case 5:
        // Falls by a fixed 5 per band and ignores the step. The divisor just above 10 keeps a
        // layer at exactly 10 mm in the lower band: from 230, z 10 still gives 230 and z 10.2
        // gives 225.
        return writer.emit_nozzle_temperature(int(std::trunc(s - 5 * std::trunc(z / 10.001))),
                                              false, -1);
    case 6:
        // The height is not banded here, so the speed changes with each layer, up to rounding.
        override_all(composer, {"outer_wall_speed"}, std::round(s + d * z));
        return {};
    case 7:
        override_all(composer, {"outer_wall_speed"}, std::round(s + d * steps_of_5mm));
        return {};
    case 8: {
        // The lowest 0.4 mm is left out of the count and never goes negative. With start 0 and
        // step 0.1, z 2.5 gives two steps, a length of 0.2.
        const double length = s + d * std::floor(std::max(z - 0.4, 0.));
        // The assignment replaces the whole list by a single entry.
        writer.update_config().retraction_length.values = {length};
        return retraction_comment("length", z, length);
    }
    case 9: {
        // The same 0.4 mm base with bands of 2.63 mm: z 6 gives floor(5.6 / 2.63) = 2 steps.
        const double speed = s + d * std::floor(std::max(z - 0.4, 0.) / 2.63);
        writer.update_config().retraction_speed.values = {speed};
        return retraction_comment("speed", z, speed);
    }
    case 10:
    case 12:
        override_all(
            composer,
            {"inner_wall_speed", "outer_wall_speed", "sparse_infill_speed", "gap_infill_speed"},
            std::round(s + d * steps_of_5mm));
        return {};
    case 11:
    case 13:
        override_all(composer,
                     {"inner_wall_acceleration", "outer_wall_acceleration", "default_acceleration"},
                     std::round(s + d * steps_of_5mm));
        composer.calibration_overrides.put_owned_option(
            "sparse_infill_acceleration", std::make_unique<ConfigOptionFloatOrPercent>(100, true));
        return {};
    case 15:
        // Written as a negation so that a band height that is not a number is caught as well.
        if (!(b > 0)) {
            // A band of no height would make an endless value; the tower keeps the last one.
            scrivo::KVLog::Instance().warn(
                "calibration band height {} is not positive: acceleration-to-deceleration "
                "factor left unchanged at z {}",
                b, z);
            return {};
        }
        // Here the value sinks with height: start 50, step 5 and bands of 4 mm give 40 at z 9.
        composer.calibration_overrides.put_owned_option(
            "accel_to_decel_factor", std::make_unique<ConfigOptionPercent>(
                                         double(int(std::trunc(s - d * std::floor(z / b))))));
        return {};
    case 16:
        override_all(composer,
                     {"outer_wall_jerk", "inner_wall_jerk", "top_surface_jerk", "infill_jerk"},
                     std::round(s + d * steps_of_5mm));
        return {};
    case 17: {
        const int32_t speed = int32_t(std::trunc(s + d * std::floor(z / 7.8)));
        composer.calibration_overrides.put_owned_option(
            "additional_cooling_fan_speed",
            std::make_unique<ConfigOptionInts>(std::vector<int32_t>{speed, speed}));
        return {};
    }
    default:
        return {};
    }
}

} // namespace Plyvex
