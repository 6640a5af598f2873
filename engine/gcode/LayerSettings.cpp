// The first layer's own acceleration and jerk, the one-time switch to the normal values
// when the second layer starts, and the bed temperature of the plate type.

#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/LayerSteps.hpp"
#include "engine/gcode/PlateTemperatures.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/PerExtruderValue.hpp"
#include "engine/utils/SaturatedCast.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// Adding 0.5 before floor rounds to the nearest whole number: 499.5 gives 500, 499.4 gives 499.
std::string print_acceleration(GCodeComposer& composer, double value) {
    return composer.writer.emit_acceleration(AccelerationKind::Print,
                                             saturated_cast<unsigned>(std::floor(value + 0.5)));
}

} // namespace

// Meant to be called on each layer. First-layer calls return early and leave second_layer_done
// alone; the first later call writes the switch and sets it, and calls after that return empty
// text. context.print and context.tools must be set by the time of the switch.
std::string first_and_second_layer_settings(GCodeComposer& composer, const LayerContext& context) {
    const FullPrintConfig& config = composer.config;
    // Both values must be positive. With just one set, neither branch writes acceleration, so the
    // first layer's value is never put in force without a normal one to follow it.
    const bool acceleration =
        config.default_acceleration.value > 0 && config.initial_layer_acceleration.value > 0;
    const bool jerk = config.default_jerk.value > 0 && config.initial_layer_jerk.value > 0;
    std::string text;
    if (context.first_layer) {
        if (acceleration)
            text += print_acceleration(composer, config.initial_layer_acceleration.value);
        if (jerk)
            text += composer.writer.emit_jerk(config.initial_layer_jerk.value);
        return text;
    }
    if (composer.second_layer_done)
        return text;
    const Print& print = *context.print;
    const PrintConfig& pc = print.config();
    if (print.is_vendor_printer()) {
        text += "; open powerlost recovery\nM1003 S1\n";
        if (pc.scan_first_layer.value) {
            text += composer.retract(false, false, LiftKind::Normal);
            text += "M976 S1 P1 ; scan model before printing 2nd layer\nM400 P100\n";
            text += composer.unlift_and_unretract(0);
        }
    }
    if (acceleration)
        text += print_acceleration(composer, config.default_acceleration.value);
    if (jerk)
        text += composer.writer.emit_jerk(config.default_jerk.value);
    // With single_extruder_multi_material, extruders other than the current one, told apart by
    // address, are passed over; with none current, all are.
    const Extruder* current = composer.writer.current_extruder();
    for (const Extruder& extruder : composer.writer.extruders()) {
        if (pc.single_extruder_multi_material.value && &extruder != current)
            continue;
        const int t = entry_or_first(pc.nozzle_temperature.values, extruder.id());
        // A temperature equal to the first layer's is not written again: 220 after 220 adds
        // nothing, 215 after 220 does.
        if (t > 0 &&
            t != entry_or_first(pc.nozzle_temperature_initial_layer.values, extruder.id())) {
            if (pc.material_flow_dependent_temperature.value && !print.is_multi_colour())
                composer.current_nozzle_temperature.store(t);
            text += composer.writer.emit_nozzle_temperature(t, false, int(extruder.id()));
        }
    }
    // A layer without extruders falls back to extruder 0. The bed temperature is clamped at 0
    // before the cast, since a negative int would turn into a huge unsigned.
    const unsigned first = context.tools->extruders.empty() ? 0 : context.tools->extruders.front();
    text += composer.writer.emit_bed_temperature(
        unsigned(std::max(composer.bed_temperature(first, false), 0)), false);
    composer.second_layer_done = true;
    return text;
}

int GCodeComposer::bed_temperature(unsigned extruder, bool first_layer) const {
    return plate_temperature(config, first_layer, extruder);
}

} // namespace Plyvex
