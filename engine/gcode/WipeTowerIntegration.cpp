/*
 * Fits prepared wipe tower blocks, written in the tower's own coordinates, into the print's
 * G-code. tool_change_gcode picks the next block of the layer and its height; then append_tcr, or
 * append_tcr_inline on a vendor printer, rewrites the moves for the placed tower, fills the
 * block's placeholders with the tool change text and leaves the ending to finish. Composer and
 * writer calls on the way return text and also change the print state, so their order matters.
 * tool_change_idx, last_tower_z and first_print_pending carry the progress from call to call.
 */
#include "engine/gcode/WipeTowerIntegration.hpp"

#include "engine/config/options/StringEscape.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeTextScan.hpp"
#include "engine/gcode/ToolChangeVariables.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/PerExtruderValue.hpp"
#include "engine/utils/SaturatedCast.hpp"

#include <charconv>
#include <cmath>
#include <memory>
#include <string_view>

namespace Plyvex {

namespace {

// A G1 line with this tag gets both coordinates written even when the position has not changed;
// the tag itself is cut from the output.
constexpr std::string_view never_skip_tag = "_GCODE_WIPE_TOWER_NEVER_SKIP_TAG";
constexpr const char* empty_tower_layer =
    "Wipe tower generation failed, possibly due to empty first layer.";

// Tower coordinates with three decimals, as the block's own moves are written.
void append_tower_number(std::string& out, float value) {
    // Large enough for any finite float: a sign, up to 39 digits, the point and three decimals
    // make 44 characters. to_chars also writes a point whatever the locale.
    char buffer[48];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 3);
    out.append(buffer, result.ptr);
}

Vec2f rotate_tower_point(const Vec2f& p, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Vec2f(c * p.x() - s * p.y(), s * p.x() + c * p.y());
}

// Whether the block is the only one of its layer and changes nothing.
bool only_sparse_block(const std::vector<ToolChangeBlock>& layer) {
    return layer.size() == 1 && layer.front().initial_tool == layer.front().new_tool;
}

} // namespace

Point GCodeComposer::tower_to_object_point(const Vec2f& point) const {
    return Point(saturated_round<int32_t>((double(point.x()) - origin.x()) / 1e-6),
                 saturated_round<int32_t>((double(point.y()) - origin.y()) / 1e-6));
}

WipeTowerIntegration::WipeTowerIntegration(
    const GCodeComposer& composer, const std::vector<std::vector<ToolChangeBlock>>& tool_changes,
    const ToolChangeBlock& final_purge, const Vec3d& plate_origin)
    : tool_changes_(tool_changes), final_purge_(final_purge),
      plate_origin_(float(plate_origin.x()), float(plate_origin.y())) {
    const FullPrintConfig& config = composer.config;
    // The tower position leaves out plate_origin_: the rewritten moves use tower_pos alone, while
    // the travel to a block and the last position add the plate origin.
    tower_pos = Vec2f(float(entry_or_first(config.wipe_tower_x.values, 0)),
                      float(entry_or_first(config.wipe_tower_y.values, 0)));
    rotation_deg = float(config.wipe_tower_rotation_angle.value);
    extruder_offsets = config.extruder_offset.values;
    single_extruder_mm = config.single_extruder_multi_material.value;
    smooth_timelapse = config.timelapse_type.value == tlSmooth;
    no_sparse_layers = config.wipe_tower_no_sparse_layers.value;
}

float WipeTowerIntegration::angle() const {
    return rotation_deg / 180.f * 3.1415927f;
}

// Turns first and shifts second, just as rewrite_tower_gcode does for the moves; the two must
// agree, or the head would travel to a spot other than the block's start.
Vec2f WipeTowerIntegration::place_tower_point(const Vec2f& point) const {
    return rotate_tower_point(point, angle()) + tower_pos;
}

Vec2f WipeTowerIntegration::extruder_offset(int id) const {
    // A tool the offsets do not list sits where the first one does not move it.
    if (id < 0 || size_t(id) >= extruder_offsets.size())
        return Vec2f::Zero();
    return extruder_offsets[size_t(id)].cast<float>();
}

// Walks the block line by line, tracks the position in tower coordinates and writes it turned,
// shifted and less the tool's offset. With the tower at (100, 50), no turn and no offset, a move
// to X10 Y5 becomes X110.000 Y55.000. Lines that do not start with G1 and a space pass through
// unchanged, placeholders included.
std::string WipeTowerIntegration::rewrite_tower_gcode(const ToolChangeBlock& block,
                                                      const Vec2f& translation, float angle) const {
    Vec2f offset = extruder_offset(single_extruder_mm ? 0 : block.initial_tool);
    Vec2f pos = block.start_pos;
    Vec2f cur = rotate_tower_point(pos, angle) + translation;
    // A position no tower move is expected to have, so that the first G1 line writes both X and Y.
    Vec2f last(-1000.1f, -1000.1f);
    const std::string_view text = block.gcode;
    std::string out;
    out.reserve(text.size() + text.size() / 4 + 1);
    std::string line;
    std::string rest;
    size_t begin = 0;
    while (true) {
        const size_t end = text.find('\n', begin);
        const std::string_view raw = text.substr(
            begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        if (raw.starts_with("G1 ")) {
            line.assign(raw);
            const size_t tag = line.find(never_skip_tag);
            const bool never_skip = tag != std::string::npos;
            if (never_skip)
                line.erase(tag, never_skip_tag.size());
            rest.clear();
            // pos keeps the last value of an axis the line does not name, and the other words
            // gather in rest in their order.
            for (size_t i = 0; i < line.size(); ++i) {
                const char c = line[i];
                if (c == 'X' || c == 'Y') {
                    float value = 0;
                    const char* first = line.data() + i + 1;
                    const auto parsed = std::from_chars(first, line.data() + line.size(), value);
                    if (parsed.ec != std::errc() || parsed.ptr == first)
                        break; // a word without its number ends what is read
                    (c == 'X' ? pos.x() : pos.y()) = value;
                    i = size_t(parsed.ptr - line.data()) - 1;
                } else {
                    rest += c;
                }
            }
            // On a turned tower both axes follow from either word: at 90 degrees a change in X
            // alone shows up as a move along Y. The comparison below therefore uses the placed
            // point and not the words of the line.
            cur = rotate_tower_point(pos, angle) + translation;
            if (cur.x() != last.x() || cur.y() != last.y() || never_skip) {
                out += "G1 ";
                if (cur.x() != last.x() || never_skip) {
                    out += " X";
                    append_tower_number(out, cur.x() - offset.x());
                }
                if (cur.y() != last.y() || never_skip) {
                    out += " Y";
                    append_tower_number(out, cur.y() - offset.y());
                }
                out += ' ';
                // `rest` starts with the "G1 " replaced above.
                out.append(rest, 3, std::string::npos);
                last = cur;
            } else {
                out += raw;
            }
        } else {
            out += raw;
        }
        out += '\n';
        // From here on the new tool is in use, so later moves take its offset. The extra move puts
        // the new nozzle on the same spot: at x = 110 with a new offset of 20 it writes X90.000.
        // The placeholder line stays in the text for expand_rotated_block to fill.
        if (raw == "[change_filament_gcode]" && !single_extruder_mm) {
            const Vec2f old_offset = offset;
            offset = extruder_offset(block.new_tool);
            if (offset != old_offset) {
                out += "G1 X";
                append_tower_number(out, cur.x() - offset.x());
                out += " Y";
                append_tower_number(out, cur.y() - offset.y());
                out += '\n';
            }
        }
        if (end == std::string_view::npos)
            break;
        begin = end + 1;
    }
    return out;
}

// The order of the tests matters: a pending first print with smooth timelapse needs its block even
// when the tool stays the same or the layer is sparse, so that is settled before those two. A
// layer that needs a block but has none left throws, as in tool_change_gcode.
bool WipeTowerIntegration::nothing_to_emit(const GCodeComposer& composer, int extruder_id,
                                           bool finish_layer) const {
    if (layer_idx < 0 || size_t(layer_idx) >= tool_changes_.size())
        return true;
    const std::vector<ToolChangeBlock>& layer = tool_changes_[size_t(layer_idx)];
    const bool ignore_sparse = no_sparse_layers && only_sparse_block(layer);
    if (smooth_timelapse && first_print_pending)
        return false;
    const Extruder* current = composer.writer.current_extruder();
    if (current && int(current->id()) == extruder_id && !finish_layer)
        return true;
    if (size_t(tool_change_idx) >= layer.size())
        throw RuntimeError(empty_tower_layer);
    return ignore_sparse;
}

// A block is due when the tool differs, no tool is loaded or the layer is to be finished, and each
// block emitted moves tool_change_idx on. The vendor branch may emit an extra block first. With
// no_sparse_layers it also skips a sparse layer 0, which the other branch prints.
std::string WipeTowerIntegration::tool_change_gcode(GCodeComposer& composer, int extruder_id,
                                                    bool finish_layer) {
    std::string text;
    if (layer_idx < 0 || size_t(layer_idx) >= tool_changes_.size())
        return text;
    const std::vector<ToolChangeBlock>& layer = tool_changes_[size_t(layer_idx)];
    const Extruder* current = composer.writer.current_extruder();
    const bool change_needed = !current || int(current->id()) != extruder_id || finish_layer;
    if (composer.vendor_printer) {
        // Here -1 stands for the present print height. With no_sparse_layers the tower grows just
        // by the layers it prints, so its top can lie below the object: from a last height of 0.4
        // a first block of 0.2 goes to 0.6, even if the object is at 2.0.
        double z = -1;
        bool ignore_sparse = false;
        if (no_sparse_layers) {
            z = last_tower_z;
            ignore_sparse = only_sparse_block(layer);
            // The height is added once per layer; for later blocks last_tower_z already holds it.
            if (tool_change_idx == 0 && !ignore_sparse && !layer.empty())
                z += layer.front().layer_height;
        }
        // This block goes out with its own tool as the target, whether or not a change is needed,
        // and tool_change_idx moves past it before the wanted change is looked up.
        if (smooth_timelapse && first_print_pending && !layer.empty()) {
            text += append_tcr_inline(composer, layer.front(), layer.front().new_tool, z);
            ++tool_change_idx;
            first_print_pending = false;
        }
        if (change_needed) {
            if (size_t(tool_change_idx) >= layer.size())
                throw RuntimeError(empty_tower_layer);
            if (!ignore_sparse) {
                text += append_tcr_inline(composer, layer[size_t(tool_change_idx)], extruder_id, z);
                ++tool_change_idx;
                last_tower_z = z;
            }
        }
        return text;
    }
    if (!change_needed)
        return text;
    if (size_t(tool_change_idx) >= layer.size())
        throw RuntimeError(empty_tower_layer);
    double z = -1;
    if (no_sparse_layers) {
        z = last_tower_z;
        // Returning without touching last_tower_z keeps the tower from growing on skipped layers.
        // Layer 0 is printed even when sparse.
        if (only_sparse_block(layer) && layer_idx != 0)
            return text;
        if (tool_change_idx == 0)
            z += layer.front().layer_height;
    }
    text += append_tcr(composer, layer[size_t(tool_change_idx)], extruder_id, z);
    ++tool_change_idx;
    last_tower_z = z;
    return text;
}

std::string WipeTowerIntegration::final_purge_gcode(GCodeComposer& composer) {
    if (composer.vendor_printer)
        return {};
    std::string text;
    if (std::fabs(composer.writer.position().z() - double(final_purge_.print_z)) > 1e-4)
        text += composer.move_to_layer(double(final_purge_.print_z));
    // The first -1 asks for no tool change, the second for the writer's present height, which is
    // why the head is brought to the purge's layer before.
    text += append_tcr(composer, final_purge_, -1, -1);
    return text;
}

std::string WipeTowerIntegration::travel_to_block(GCodeComposer& composer, const Vec2f& start) {
    std::string text = composer.retract(false, false, LiftKind::Normal);
    composer.router.external_route_once = true;
    text += composer.travel_to(composer.tower_to_object_point(start + plate_origin_),
                               ExtrusionRole::Multiple, "Travel to a Wipe Tower");
    text += composer.unlift_and_unretract(0);
    return text;
}

namespace {

// The change variables of a tower block; "previous" is the tool in use now.
ToolChangeVariables tower_change_variables(GCodeComposer& composer, const ToolChangeBlock& block,
                                           int new_id, double z, const Vec2f& start) {
    const FullPrintConfig& config = composer.config;
    const Extruder* previous = composer.writer.current_extruder();
    const unsigned next = unsigned(new_id); // -1 reads the first entry, as an id past the end
    const bool first_layer = composer.printing_first_layer();
    const auto temperature = [&](unsigned id) {
        return first_layer ? entry_or_first(config.nozzle_temperature_initial_layer.values, id)
                           : entry_or_first(config.nozzle_temperature.values, id);
    };
    ToolChangeVariables v;
    v.previous_extruder = previous ? int(previous->id()) : -1;
    v.next_extruder = new_id;
    v.layer_num = composer.layer_index;
    v.layer_z = block.print_z;
    v.max_layer_z = composer.max_layer_z;
    v.relative_e_axis = config.use_relative_e_distances.value;
    v.toolchange_count = composer.toolchange_count;
    if (previous) {
        v.old_retract_length =
            float(entry_or_first(config.retraction_length.values, previous->id()));
        v.old_retract_length_toolchange =
            float(entry_or_first(config.retract_length_toolchange.values, previous->id()));
    }
    v.new_retract_length = float(entry_or_first(config.retraction_length.values, next));
    v.new_retract_length_toolchange =
        float(entry_or_first(config.retract_length_toolchange.values, next));
    v.old_filament_temp = previous ? temperature(previous->id()) : 210;
    v.new_filament_temp = temperature(next);
    v.x_after_toolchange = start.x();
    v.y_after_toolchange = start.y();
    v.z_after_toolchange = float(composer.writer.position().z());
    v.layer_z = block.print_z;
    (void)z;
    const float area = filament_area(entry_or_first(config.filament_diameter.values, next));
    // A purge under 1e-4 counts as none, and a larger one is raised to at least 100: 40 becomes
    // 100, 250 stays.
    v.flush_volume = block.purge_volume < 1e-4f ? 0.f : std::max(block.purge_volume, 100.f);
    v.flush_length = filament_length_for(v.flush_volume, area);
    v.old_filament_e_feedrate =
        previous
            ? filament_e_feedrate(
                  entry_or_first(config.filament_max_volumetric_speed.values, previous->id()), area)
            : 200;
    v.new_filament_e_feedrate = filament_e_feedrate(
        entry_or_first(config.filament_max_volumetric_speed.values, next), area);
    for (size_t i = 0; i < v.travel_points.size(); ++i)
        v.travel_points[i] = composer.filament_change_travel[i].cast<float>().cast<double>();
    return v;
}

void put_text_variable(DynamicConfig& config, const char* key, const std::string& value) {
    config.put_owned_option(key, std::make_unique<ConfigOptionString>(value));
}

void ensure_tower_newline(std::string& text) {
    if (!text.empty() && text.back() != '\n')
        text += '\n';
}

// The expanded block with its escapes turned back into the characters they stand for.
std::string expand_rotated_block(GCodeComposer& composer, const std::string& rewritten, int new_id,
                                 const DynamicConfig& override) {
    // The block is itself a template. Without a new tool it expands with the settings of the
    // loaded one, or of tool 0 before a tool is loaded.
    const unsigned id = new_id >= 0 ? unsigned(new_id)
                        : composer.writer.current_extruder()
                            ? composer.writer.current_extruder()->id()
                            : 0u;
    const std::string expanded =
        composer.expand_template("tcr_rotated_gcode", rewritten, id, &override);
    std::string unescaped;
    return unescape_c_string(expanded, unescaped) ? unescaped : expanded;
}

} // namespace

// The block is rewritten first but joined last: change_extruder runs before the expansion because
// its text is one of the values the template needs. A new_id of -1 means no tool is asked for;
// another value that differs from the block's tool throws before the writer is touched.
std::string WipeTowerIntegration::append_tcr(GCodeComposer& composer, const ToolChangeBlock& block,
                                             int new_id, double z) {
    if (new_id != -1 && new_id != block.new_tool)
        throw InvalidArgument("Error: WipeTowerIntegration::append_tcr was asked to do a "
                              "toolchange it didn't expect.");
    GCodeEmitter& writer = composer.writer;
    // A priming block is used where its coordinates say, without the tower's turn or shift.
    const Vec2f start = block.priming ? block.start_pos : place_tower_point(block.start_pos);
    const Vec2f end = block.priming ? block.end_pos : place_tower_point(block.end_pos);
    const std::string rewritten = rewrite_tower_gcode(
        block, block.priming ? Vec2f::Zero() : tower_pos, block.priming ? 0.f : angle());
    // Has to come before the height is read, since finish returns to current_z after a lower
    // block.
    std::string text = writer.emit_restore_layer_z();
    const double current_z = writer.position().z();
    if (z == -1)
        z = current_z;
    const bool needs_change = new_id >= 0 && writer.need_toolchange(unsigned(new_id));
    const bool goes_down = std::fabs(z - current_z) >= 1e-4;
    const int initial = std::max(block.initial_tool, 0);
    const bool ramming =
        composer.config.single_extruder_multi_material.value ||
        bool(entry_or_first(composer.config.filament_multitool_ramming.values, unsigned(initial)));
    if (!block.priming && (block.force_travel || !needs_change || ramming))
        text += travel_to_block(composer, start);
    // Needs a loaded tool, as the height change is wrapped in a retraction. finish climbs back
    // after the block.
    if (goes_down && writer.current_extruder()) {
        text += writer.retract();
        text += writer.travel_z(z, "Travel down to the last wipe tower layer.");
        text += writer.emit_unretract();
    }
    std::string change_text, deretraction_text;
    if (block.priming || needs_change) {
        // The path left by the last extrusion starts where that ended, and with ramming the head
        // has already gone to the tower unless the block is priming, so change_extruder must not
        // find that path.
        if (ramming)
            composer.wipe.reset_path();
        change_text =
            composer.change_extruder(unsigned(std::max(new_id, 0)), double(block.print_z), false);
        if (composer.config.enable_prime_tower.value)
            deretraction_text = composer.unlift_and_unretract(0);
    }
    DynamicConfig override =
        tower_change_variables(composer, block, new_id, z, start).to_config(false);
    put_text_variable(override, "change_filament_gcode", change_text);
    put_text_variable(override, "deretraction_from_wipe_tower_generator", deretraction_text);
    override.option<ConfigOptionFloat>("layer_z", false)->value = block.print_z;
    text += expand_rotated_block(composer, rewritten, new_id, override);
    // Written after the block's text, which holds the tool change, so that the value applies to
    // the new tool.
    if (new_id >= 0 &&
        entry_or_first(composer.config.enable_pressure_advance.values, unsigned(new_id)))
        text += writer.emit_pressure_advance(
            entry_or_first(composer.config.pressure_advance.values, unsigned(new_id)));
    return finish(composer, block, end, z, current_z, std::move(text));
}

// Unlike append_tcr this does not call change_extruder. It builds the old filament's end code, the
// retraction, the change code with the tool selection and the new filament's start code itself, in
// that order, and hands them to the block as three placeholder values.
std::string WipeTowerIntegration::append_tcr_inline(GCodeComposer& composer,
                                                    const ToolChangeBlock& block, int new_id,
                                                    double z) {
    if (new_id != -1 && new_id != block.new_tool)
        throw InvalidArgument("Error: WipeTowerIntegration::append_tcr was asked to do a "
                              "toolchange it didn't expect.");
    GCodeEmitter& writer = composer.writer;
    const FullPrintConfig& config = composer.config;
    const Vec2f start = block.priming ? block.start_pos : place_tower_point(block.start_pos);
    const Vec2f end = block.priming ? block.end_pos : place_tower_point(block.end_pos);
    const std::string rewritten = rewrite_tower_gcode(
        block, block.priming ? Vec2f::Zero() : tower_pos, block.priming ? 0.f : angle());
    std::string text;
    if (!block.priming && block.finishes_layer)
        text += travel_to_block(composer, start);
    writer.emit_pending_end_label(text);
    const double current_z = writer.position().z();
    if (z == -1)
        z = current_z;
    if (std::fabs(z - current_z) >= 1e-4 && writer.current_extruder()) {
        text += writer.retract();
        text += writer.travel_z(z, "Travel down to the last wipe tower layer.");
        text += writer.emit_unretract();
    }
    std::string end_text;
    if (const Extruder* old = writer.current_extruder()) {
        const std::string& end_gcode = entry_or_first(config.filament_end_gcode.values, old->id());
        if (!end_gcode.empty()) {
            end_text =
                composer.expand_template("filament_end_gcode", end_gcode, old->id(), nullptr);
            ensure_tower_newline(end_text);
        }
    }
    // Counted before the variables are built, so the custom change code sees a number that
    // includes this change.
    ++composer.toolchange_count;
    std::string retract_text = composer.retract(true, false, LiftKind::Normal);
    ensure_tower_newline(retract_text);
    std::string change_text;
    const unsigned next = unsigned(std::max(new_id, 0));
    if (!config.change_filament_gcode.value.empty()) {
        // Built before emit_tool_change runs further down, so the previous tool in the variables
        // is the one being left.
        DynamicConfig override =
            tower_change_variables(composer, block, new_id, z, start).to_config(true);
        std::string expanded = composer.expand_template(
            "change_filament_gcode", config.change_filament_gcode.value, next, &override);
        ensure_tower_newline(expanded);
        change_text = retract_text + expanded;
        ensure_tower_newline(change_text);
        change_text += ";_FORCE_RESUME_FAN_SPEED\n";
        // The custom code may have moved the head anywhere. The position is marked unknown, and
        // the last Z found in the text becomes the writer's height, so the travel and the unlift
        // below start from it.
        writer.position_known = false;
        double last_z = 0;
        if (find_last_z_in_gcode(change_text, last_z)) {
            Vec3d position = writer.position();
            position.z() = last_z;
            writer.set_position(position);
        }
        change_text += composer.travel_to(composer.tower_to_object_point(start + plate_origin_),
                                          ExtrusionRole::Multiple, "Move to start pos");
        ensure_tower_newline(change_text);
        change_text += composer.unlift_and_unretract(0);
        ensure_tower_newline(change_text);
    } else {
        // The writer counts the retraction as done: write it, and take it back before the
        // purge, or the next unretraction pushes filament nobody pulled.
        change_text = retract_text + composer.unlift_and_unretract(0);
        ensure_tower_newline(change_text);
    }
    if (block.priming || (new_id >= 0 && writer.need_toolchange(next))) {
        // Called before it is known whether its text is needed, so the writer goes through the
        // change either way. The text is left out when the custom code already selects that tool,
        // or the command would appear twice.
        const std::string select = writer.emit_tool_change(next);
        if (!custom_gcode_selects_tool(change_text, writer.tool_select_prefix(), next))
            change_text += select;
    }
    // Set before the start code expands, so that this code and the block see the new tool.
    composer.templates.parser.own_variables().put_owned_option(
        "current_extruder", std::make_unique<ConfigOptionInt>(new_id));
    std::string start_text;
    const std::string& start_gcode = entry_or_first(config.filament_start_gcode.values, next);
    if (!start_gcode.empty()) {
        DynamicConfig start_override;
        start_override.put_owned_option("filament_extruder_id",
                                        std::make_unique<ConfigOptionInt>(new_id));
        start_text =
            composer.expand_template("filament_start_gcode", start_gcode, next, &start_override);
        ensure_tower_newline(start_text);
    }
    DynamicConfig override;
    put_text_variable(override, "filament_end_gcode", end_text);
    put_text_variable(override, "change_filament_gcode", change_text);
    put_text_variable(override, "filament_start_gcode", start_text);
    text += expand_rotated_block(composer, rewritten, new_id, override);
    if (entry_or_first(config.enable_pressure_advance.values, next))
        text += writer.emit_pressure_advance(entry_or_first(config.pressure_advance.values, next));
    return finish(composer, block, end, z, current_z, std::move(text));
}

// Both append functions end here, with the height the block was printed at and the height before
// it. After a block at the same height its wipe path replaces the composer's; after one at another
// height the head goes back to current_z and the wipe path is left alone.
std::string WipeTowerIntegration::finish(GCodeComposer& composer, const ToolChangeBlock& block,
                                         const Vec2f& end, double z, double current_z,
                                         std::string text) {
    GCodeEmitter& writer = composer.writer;
    // The block moved the head; the writer follows without writing the move.
    const Vec2f end_on_plate = end + plate_origin_;
    writer.travel_xy(end_on_plate.cast<double>());
    composer.last_pos = composer.tower_to_object_point(end_on_plate);
    composer.last_pos_defined = true;
    if (std::fabs(z - current_z) < 1e-4) {
        composer.wipe.reset_path();
        for (const Vec2f& p : block.wipe_path)
            composer.wipe.path.points.push_back(
                composer.tower_to_object_point(place_tower_point(p)));
    } else if (writer.current_extruder()) {
        text += writer.retract();
        text += writer.travel_z(current_z, "Travel back up to the topmost object layer.");
        text += writer.emit_unretract();
    }
    composer.router.external_route_once = true;
    return text;
}

} // namespace Plyvex
