// The start of every print height: the comment tags, the user's templates around the layer
// change, the move to the new height and the timelapse.

#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/GCodeTextScan.hpp"
#include "engine/gcode/LayerSteps.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/NumberText.hpp"
#include "engine/utils/PerExtruderValue.hpp"

#include <memory>

namespace Plyvex {

namespace {

std::string tag(ReservedTag which) {
    return std::string(GCodeProcessor::tag_text(which));
}

// Falls back to tool 0 while the writer has no extruder yet, so templates expanded before the
// first tool change still get a valid index.
unsigned current_tool(const GCodeComposer& composer) {
    const Extruder* extruder = composer.writer.current_extruder();
    return extruder ? extruder->id() : 0;
}

// The variables of the layer templates.
DynamicConfig layer_variables(const GCodeComposer& composer, int layer_num, double print_z) {
    DynamicConfig variables;
    variables.put_owned_option("layer_num", std::make_unique<ConfigOptionInt>(layer_num));
    variables.put_owned_option("layer_z", std::make_unique<ConfigOptionFloat>(print_z));
    // start_layer raises max_layer_z before it expands its first template, so this value already
    // covers the height being started.
    variables.put_owned_option("max_layer_z",
                               std::make_unique<ConfigOptionFloat>(double(composer.max_layer_z)));
    return variables;
}

// The template followed by a line end.
std::string layer_template(GCodeComposer& composer, const char* name, const std::string& text,
                           int layer_num, double print_z) {
    const DynamicConfig variables = layer_variables(composer, layer_num, print_z);
    return composer.expand_template(name, text, current_tool(composer), &variables) + "\n";
}

// Auto is resolved to a spiral lift here, and types other than slope, spiral and auto become a
// normal one.
LiftKind layer_change_lift(ZHopType type) {
    switch (type) {
    case zhtSlope:
        return LiftKind::Slope;
    case zhtSpiral:
    case zhtAuto:
        return LiftKind::Spiral;
    default:
        return LiftKind::Normal;
    }
}

// After a template that may have moved: the position is unknown, Z where it left it.
void follow_template_z(GCodeComposer& composer, const std::string& expanded) {
    // X and Y count as unknown even when the template wrote no move. The writer's Z is replaced
    // only if a Z is found in the text; otherwise the old one stands.
    composer.writer.position_known = false;
    double z = 0;
    if (find_last_z_in_gcode(expanded, z)) {
        Vec3d position = composer.writer.position();
        position.z() = z;
        composer.writer.set_position(position);
    }
}

} // namespace

// Order matters: height and maximum are updated first because the templates read them, then the
// before-change template runs at the old height, then move_to_layer advances the counter and Z,
// and the remaining templates see the new state.
std::string start_layer(GCodeComposer& composer, LayerContext& context) {
    const Print& print = *context.print;
    const bool vendor = print.is_vendor_printer();
    const double print_z = context.print_z;
    std::string text = ";" + tag(ReservedTag::LayerChange) + "\n";
    text += (vendor ? "; Z_HEIGHT: " : ";Z:") + float_to_string_decimal_point(print_z) + "\n";
    // Must be computed before current_print_z is overwritten below. A layer at 0.6 after one at
    // 0.4 gives 0.2, while a first layer takes its whole print_z, whatever height an earlier
    // object ended at.
    const float height =
        context.first_layer ? float(print_z) : float(print_z) - composer.current_print_z;
    text += ";" + tag(ReservedTag::Height) + float_to_string_decimal_point(double(height)) + "\n";
    composer.current_print_z = float(print_z);
    // Only ever raised here, so a layer that starts lower than an earlier one leaves the maximum
    // alone.
    if (composer.current_print_z > composer.max_layer_z)
        composer.max_layer_z = composer.current_print_z;
    composer.last_height = height;

    const FullPrintConfig& config = composer.config;
    // The counter has not advanced yet, hence the + 1: with layer_index at 4 this template gets 5,
    // and the templates after move_to_layer read 5 directly once the counter has been stepped.
    if (!config.before_layer_change_gcode.value.empty())
        text += layer_template(composer, "before_layer_change_gcode",
                               print.config().before_layer_change_gcode.value,
                               composer.layer_index + 1, print_z);

    const bool spiral = composer.spiral_smoothing;
    const bool by_layer = config.print_sequence.value == psByLayer;
    // No wipe-tower integration exists yet, so no smooth-timelapse tower either.
    context.timelapse.traditional = config.printer_structure.value == psI3 && !spiral && by_layer;
    context.timelapse.has_wipe_tower = false;
    // Cleared for each layer; write_timelapse sets it, which keeps write_layer from adding a
    // second timelapse at the end of the layer.
    context.timelapse.done = false;
    text += composer.move_to_layer(print_z);
    composer.current_layer = context.layer;
    composer.object_layer_over_raft = false;

    if (vendor) {
        if (config.printer_structure.value == psI3 && !context.timelapse.traditional && !spiral &&
            by_layer) {
            const std::string expanded = composer.expand_timelapse(print_z);
            text += expanded;
            follow_template_z(composer, expanded);
        }
    } else if (!config.time_lapse_gcode.value.empty()) {
        text += layer_template(composer, "timelapse_gcode", print.config().time_lapse_gcode.value,
                               composer.layer_index, print_z);
    }
    if (!config.layer_change_gcode.value.empty())
        text +=
            layer_template(composer, "layer_change_gcode", print.config().layer_change_gcode.value,
                           composer.layer_index, print_z);
    text += ";_SET_FAN_SPEED_CHANGING_LAYER\n";
    return text;
}

// Retracts before the template so that its moves start with the filament pulled back, then resyncs
// the writer's Z from the expanded text. The done flag is set even if the template is empty.
void write_timelapse(GCodeComposer& composer, LayerContext& context, bool with_labels,
                     std::string& gcode) {
    gcode += composer.retract(false, false, LiftKind::Normal);
    if (with_labels)
        composer.writer.emit_pending_object_labels(gcode);
    const std::string expanded = composer.expand_timelapse(context.print_z);
    gcode += expanded;
    follow_template_z(composer, expanded);
    context.timelapse.done = true;
}

// Advances the layer counter and records the new height. The Z move itself is written here only in
// spiral mode.
std::string GCodeComposer::move_to_layer(double print_z) {
    const double cap = current_speed_cap();
    std::string text;
    // A total of zero switches off both the counter and the progress line, so layer_index then
    // keeps its value.
    if (total_layer_count != 0) {
        ++layer_index;
        text += writer.emit_progress(unsigned(layer_index), unsigned(total_layer_count), false);
    }
    // The machine height includes the user's offset: print_z 0.4 with an offset of -0.05 gives
    // 0.35. nominal_z keeps this shifted value, whereas current_print_z keeps the unshifted one.
    const double z = print_z + config.z_offset.value;
    const unsigned tool = writer.current_extruder() ? writer.current_extruder()->id() : 0;
    // Retracts only if the setting is on for the current tool and Z really changes, so a layer at
    // the same height causes no needless retraction.
    if (entry_or_first(config.retract_when_changing_layer.values, tool) &&
        writer.z_move_needed(z)) {
        const auto type = ZHopType(entry_or_first(config.z_hop_types.values, tool));
        text += retract(false, false, layer_change_lift(type));
    }
    writer.emit_pending_object_labels(text);
    // A spiral print rises at once. Otherwise no Z is written and the pending flag leaves the lift
    // to a later move.
    if (spiral_smoothing)
        text += writer.travel_z(z, "move to next layer (" + std::to_string(layer_index) + ")", cap);
    else
        layer_lift_pending = true;
    nominal_z = z;
    return text;
}

// Returns nothing at all for an empty template, not even the line end. It reads layer_index as it
// stands, so it belongs after move_to_layer has stepped it.
std::string GCodeComposer::expand_timelapse(double print_z) {
    if (config.time_lapse_gcode.value.empty())
        return {};
    const DynamicConfig variables = layer_variables(*this, layer_index, print_z);
    const Extruder* extruder = writer.current_extruder();
    return expand_template("timelapse_gcode", config.time_lapse_gcode.value,
                           extruder ? extruder->id() : 0, &variables) +
           "\n";
}

} // namespace Plyvex
