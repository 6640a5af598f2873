// Switching the active tool, the writer's extruder list and the program frame.

#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/PerExtruderValue.hpp"
#include "engine/utils/Exception.hpp"

#include <memory>

namespace Plyvex {

namespace {

void ensure_trailing_newline(std::string& text) {
    if (!text.empty() && text.back() != '\n')
        text += '\n';
}

} // namespace

std::string GCodeComposer::change_extruder(unsigned extruder_id, double, bool) {
    const Extruder* current = writer.current_extruder();
    if (current && current->id() == extruder_id)
        return {};
    if (writer.multiple_extruders())
        throw RuntimeError("G-code export: tool changes between several extruders are not "
                           "available yet");
    // One tool: select it, with its own start G-code and pressure advance.
    templates.parser.own_variables().put_owned_option(
        "current_extruder", std::make_unique<ConfigOptionInt>(int32_t(extruder_id)));
    std::string text;
    const std::string& start = entry_or_first(config.filament_start_gcode.values, extruder_id);
    if (!start.empty()) {
        text += expand_template("filament_start_gcode", start, extruder_id, nullptr);
        ensure_trailing_newline(text);
    }
    if (entry_or_first(config.enable_pressure_advance.values, extruder_id))
        text += writer.emit_pressure_advance(
            entry_or_first(config.pressure_advance.values, extruder_id));
    text += writer.emit_tool_change(extruder_id);
    return text;
}

void GCodeComposer::set_extruders(const std::vector<unsigned>& ids) {
    writer.rebuild_extruders(ids);
    wipe.enabled = false;
    for (unsigned id : ids)
        if (entry_or_first(config.wipe.values, id))
            wipe.enabled = true;
}

std::string GCodeComposer::preamble() {
    std::string text = writer.emit_preamble();
    // Where the tool is when the first layer starts; the move itself is not written.
    writer.travel_z(config.z_offset.value);
    return text;
}

} // namespace Plyvex
