// Switching the active tool, the writer's extruder list and the program frame.

#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeTextScan.hpp"
#include "engine/gcode/ToolChangeVariables.hpp"
#include "engine/print/Layer.hpp"
#include "engine/utils/PerExtruderValue.hpp"

#include <scrivo/KVLog.h>

#include <cctype>
#include <cmath>
#include <memory>

namespace Plyvex {

namespace {

// Used after each expanded template, so the next command never continues the template's last line.
// Empty text stays empty and gains no blank line.
void ensure_trailing_newline(std::string& text) {
    if (!text.empty() && text.back() != '\n')
        text += '\n';
}

} // namespace

// Tells change_extruder whether the expanded change template already selects the tool. The last
// valid selection in the text decides, because each one overwrites the result. With prefix "T" and
// id 1, "T0\n T1" gives true and "T1\nT0" gives false.
bool custom_gcode_selects_tool(std::string_view gcode, std::string_view prefix, unsigned id) {
    bool selects = false;
    // An empty prefix would match at every position, so it counts as no selection.
    if (prefix.empty())
        return false;
    for (size_t hit = gcode.find(prefix); hit != std::string_view::npos;
         hit = gcode.find(prefix, hit + 1)) {
        // Only a selection that starts its line (after blanks) counts.
        const size_t line_start = gcode.rfind('\n', hit == 0 ? 0 : hit - 1);
        // Start of the line that holds the hit. The hit at 0 is handled apart, because hit - 1
        // would wrap around there.
        size_t i = line_start == std::string_view::npos || hit == 0 ? 0 : line_start + 1;
        bool at_line_start = true;
        for (; i < hit; ++i)
            if (!std::isspace(static_cast<unsigned char>(gcode[i]))) {
                at_line_start = false;
                break;
            }
        // The result of an earlier selection stays. In "M104 T1" the M stands before the hit, so
        // the T1 there is a parameter and not a selection.
        if (!at_line_start)
            continue;
        size_t pos = hit + prefix.size();
        if (pos >= gcode.size())
            break;
        while (pos < gcode.size() && std::isspace(static_cast<unsigned char>(gcode[pos])))
            ++pos;
        // A prefix without a number after it, such as the start of a longer word, is no selection
        // and leaves the result as it was.
        if (pos >= gcode.size() || !std::isdigit(static_cast<unsigned char>(gcode[pos])))
            continue;
        unsigned long number = 0;
        bool overflow = false;
        // All digits are read before comparing, so "T12" is tool 12 and never matches id 1.
        for (; pos < gcode.size() && std::isdigit(static_cast<unsigned char>(gcode[pos])); ++pos) {
            number = number * 10 + unsigned(gcode[pos] - '0');
            overflow |= number > 0xffffffffUL;
        }
        selects = !overflow && number == id;
    }
    return selects;
}

// The matrix is stored flat, one row per previous tool and one column per next tool. With the
// values 0, 140, 120, 0 the side n is 2, a change from 0 to 1 reads index 1, and a multiplier of
// 1.5 makes 140 into 210 mm³.
float GCodeComposer::flush_volume(unsigned previous, unsigned next) const {
    const std::vector<double>& matrix = config.flush_volumes_matrix.values;
    // The small addend keeps a root that comes out just under a whole number from being cut to the
    // next lower side.
    const size_t n = size_t(std::sqrt(double(matrix.size())) + 1e-4);
    const size_t index = size_t(previous) * n + next;
    if (previous >= n || next >= n || index >= matrix.size()) {
        // A matrix that does not cover both tools purges nothing rather than guess.
        scrivo::KVLog::Instance().warn(
            "flush_volumes_matrix has {} entries, none for a change from extruder {} to {}; "
            "no flush",
            matrix.size(), previous, next);
        return 0.f;
    }
    return float(matrix[index]) * float(config.flush_multiplier.value);
}

// Returns the G-code for the change and updates the writer, the template variables and the change
// counter on the way. The order matters: the old filament's end G-code runs while the old tool is
// still selected, then the change template, then the selection, then the new filament's start
// G-code. Asking for the tool already in use returns empty text and changes nothing.
std::string GCodeComposer::change_extruder(unsigned extruder_id, double print_z, bool by_object) {
    const Extruder* current = writer.current_extruder();
    if (current && current->id() == extruder_id)
        return {};
    auto& variables = templates.parser.own_variables();
    // With a single tool there is nothing to retract, park or flush, so this branch returns before
    // the counter is raised. Unlike the full change below, it writes the start G-code and pressure
    // advance ahead of the tool selection.
    if (!writer.multiple_extruders()) {
        // One tool: select it, with its own start G-code and pressure advance.
        variables.put_owned_option("current_extruder",
                                   std::make_unique<ConfigOptionInt>(int32_t(extruder_id)));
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

    // Raised before the variables are filled, so the first change is number 1, both in the
    // template and in the manual change test below.
    ++toolchange_count;
    std::string text = retract(true, false, LiftKind::Normal);
    wipe.reset_path();
    if (by_object)
        writer.emit_pending_object_labels(text);
    // No tool is current before the first selection, so there is then no filament to end and
    // nothing to park.
    if (current) {
        // Expanded for the old tool. The variable current_extruder is not yet changed at this
        // point; it is set to the new tool only after the selection.
        const std::string& end = entry_or_first(config.filament_end_gcode.values, current->id());
        if (!end.empty()) {
            text += expand_template("filament_end_gcode", end, current->id(), nullptr);
            ensure_trailing_newline(text);
        }
        if (ooze_prevention.enable)
            text += ooze_prevention.park_before_change(*this);
    }

    const bool first_layer = printing_first_layer();
    // Picks the first layer or the regular nozzle temperature of a tool, taking the first entry
    // where the list has none for it.
    const auto temperature = [&](unsigned id, bool initial) {
        return initial ? entry_or_first(config.nozzle_temperature_initial_layer.values, id)
                       : entry_or_first(config.nozzle_temperature.values, id);
    };
    ToolChangeVariables v;
    v.next_extruder = int(extruder_id);
    v.layer_num = layer_index;
    v.layer_z = float(print_z);
    v.max_layer_z = max_layer_z;
    v.relative_e_axis = config.use_relative_e_distances.value;
    v.toolchange_count = toolchange_count;
    v.new_retract_length = float(entry_or_first(config.retraction_length.values, extruder_id));
    v.new_retract_length_toolchange =
        float(entry_or_first(config.retract_length_toolchange.values, extruder_id));
    // A change at height 0 also takes the first layer temperature, whatever first_layer says.
    v.new_filament_temp = temperature(extruder_id, first_layer || std::fabs(print_z) < 1e-4);
    // Read after the retraction and before the change template, so the "after" position is the
    // place where the nozzle stood when the change began.
    const Vec3d& nozzle = writer.position();
    v.x_after_toolchange = float(nozzle.x());
    v.y_after_toolchange = float(nozzle.y());
    v.z_after_toolchange = float(nozzle.z());
    // Turns the flush volume into a filament length. It is the new filament's cross-section, since
    // that is the one pushed through during the flush.
    const float area = filament_area(entry_or_first(config.filament_diameter.values, extruder_id));
    // Written as a negation so that a NaN area is reported as well.
    if (!(area > 0.f))
        scrivo::KVLog::Instance().warn(
            "filament_diameter of extruder {} is 0: the tool change flushes nothing", extruder_id);
    // Without a current tool, start_gcode_filament stands in as the previous one. When that is -1
    // too, the old filament's variables keep their defaults: previous_extruder stays -1 and the
    // flush volume 0.
    if (current || start_gcode_filament != -1) {
        const unsigned previous = current ? current->id() : unsigned(start_gcode_filament);
        v.previous_extruder = int(previous);
        v.old_retract_length = float(entry_or_first(config.retraction_length.values, previous));
        v.old_retract_length_toolchange =
            float(entry_or_first(config.retract_length_toolchange.values, previous));
        v.old_filament_temp = temperature(previous, first_layer);
        // The volume depends on the pair of filaments when purging into the prime tower or on a
        // vendor printer; otherwise it is the same prime volume for every pair.
        v.flush_volume = config.purge_in_prime_tower.value || vendor_printer
                             ? flush_volume(previous, extruder_id)
                             : float(config.prime_volume.value);
        v.old_filament_e_feedrate = filament_e_feedrate(
            entry_or_first(config.filament_max_volumetric_speed.values, previous), area);
        // Used once: from here on the previous tool comes from the writer.
        start_gcode_filament = -1;
    }
    v.flush_length = filament_length_for(v.flush_volume, area);
    v.new_filament_e_feedrate = filament_e_feedrate(
        entry_or_first(config.filament_max_volumetric_speed.values, extruder_id), area);
    for (size_t i = 0; i < v.travel_points.size(); ++i)
        v.travel_points[i] = filament_change_travel[i].cast<float>().cast<double>();
    const DynamicConfig override = v.to_config(true);

    std::string change_text;
    const std::string& change = config.change_filament_gcode.value;
    // With manual filament change the first change skips the template.
    if (!change.empty() && !(config.manual_filament_change.value && toolchange_count == 1)) {
        change_text = expand_template("change_filament_gcode", change, extruder_id, &override);
        ensure_trailing_newline(change_text);
        text += change_text;
        text += ";_FORCE_RESUME_FAN_SPEED\n";
        // The template may move the nozzle anywhere, so the writer must not rely on its stored
        // position for the next move.
        writer.position_known = false;
        double z = 0;
        // Only Z is recovered from the template's text; X and Y keep their stored values. When the
        // text holds no Z, the stored height stays too.
        if (find_last_z_in_gcode(change_text, z)) {
            Vec3d position = writer.position();
            position.z() = z;
            writer.set_position(position);
        }
    }
    // The returned text is dropped on purpose; the call is made for its effect on the writer's
    // extrusion state.
    if (config.single_extruder_multi_material.value)
        writer.emit_reset_extrusion(false); // bookkeeping only
    // Called even when its text is not used, because the writer must learn of the new tool. The
    // text is left out if the template already selects this tool, which would otherwise be
    // selected twice. An empty or skipped template never does, so the command is then written.
    const std::string select = writer.emit_tool_change(extruder_id);
    if (!custom_gcode_selects_tool(change_text, writer.tool_select_prefix(), extruder_id))
        text += select;
    // Without a prime tower, the new filament's temperature is set right here, after the
    // selection.
    if (config.single_extruder_multi_material.value && !config.enable_prime_tower.value)
        text +=
            writer.emit_nozzle_temperature(temperature(extruder_id, layer_index <= 0), false, -1);

    // Must come before the start G-code is expanded, so that its template sees the new tool.
    variables.put_owned_option("current_extruder",
                               std::make_unique<ConfigOptionInt>(int32_t(extruder_id)));
    const std::string& start = entry_or_first(config.filament_start_gcode.values, extruder_id);
    if (!start.empty()) {
        text += expand_template("filament_start_gcode", start, extruder_id, nullptr);
        ensure_trailing_newline(text);
    }
    if (ooze_prevention.enable)
        text += ooze_prevention.heat_after_change(*this);
    if (entry_or_first(config.enable_pressure_advance.values, extruder_id))
        text += writer.emit_pressure_advance(
            entry_or_first(config.pressure_advance.values, extruder_id));
    return text;
}

// Rebuilds the writer's tools and turns wiping on if at least one of them wipes. The flag is
// cleared first, so an earlier list cannot leave it on, and an empty list turns it off.
void GCodeComposer::set_extruders(const std::vector<unsigned>& ids) {
    writer.rebuild_extruders(ids);
    wipe.enabled = false;
    for (unsigned id : ids)
        if (entry_or_first(config.wipe.values, id))
            wipe.enabled = true;
}

std::string GCodeComposer::preamble() {
    // Taken before the height is set below, so the returned text does not depend on that move.
    std::string text = writer.emit_preamble();
    // Where the tool is when the first layer starts; the move itself is not written.
    writer.travel_z(config.z_offset.value);
    return text;
}

} // namespace Plyvex
