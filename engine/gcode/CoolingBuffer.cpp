/*
 * Cooling a layer takes three passes over the same text: the lines read from it are timed per
 * tool, the times are stretched, and the text is written out again with edited feedrates and fan
 * commands. Text may be held over several calls and is then cooled as one layer at the flush.
 * Position, tool and fan speeds live in the buffer and carry over from one layer to the next, so
 * texts must come in print order. Timing moves the tracked position to the end of the text but
 * leaves current_tool alone; the rewrite later starts from that tool and moves it on.
 */
#include "engine/gcode/CoolingBuffer.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/CoolingMarkers.hpp"
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/geometry/ArcMeasure.hpp"
#include "engine/utils/PerExtruderValue.hpp"

#include <scrivo/KVLog.h>

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// The markers a rewritten move's comment loses.
void erase_cooling_markers(std::string& comment) {
    // Each search starts again at the front, so a marker that occurs more than once is removed
    // entirely.
    for (std::string_view marker :
         {CoolingMarker::extrude_set_speed, CoolingMarker::external_perimeter, CoolingMarker::wipe})
        for (size_t at = comment.find(marker); at != std::string::npos; at = comment.find(marker))
            comment.erase(at, marker.size());
}

// Whether the words of a move line before `end` name any axis: only then does the line
// move anything.
bool has_axis_word(std::string_view line) {
    // The scan starts at the first blank, which skips the command itself: "G1 F1800" gives false,
    // "G1 X10 F1800" gives true.
    size_t i = line.find(' ');
    while (i != std::string_view::npos && i < line.size()) {
        while (i < line.size() && is_cooling_blank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        const char c = line[i];
        if (c == 'X' || c == 'Y' || c == 'Z' || c == 'E' || c == 'I' || c == 'J' || c == 'A' ||
            c == 'B' || c == 'C' || c == 'U' || c == 'V' || c == 'W')
            return true;
        // On to the next blank, so that only the first letter of a word counts.
        while (i < line.size() && !is_cooling_blank(line[i]))
            ++i;
    }
    return false;
}

} // namespace

// Made anew for each rewrite; what must outlast the layer is in the buffer's own members. The
// control flags say whether a region may have a speed of its own, the request flags that one is
// wanted now, and need_fan that a fan command is due after the current line.
struct CoolingBuffer::FanState {
    bool overhang_control = false;
    int overhang_speed = 0;
    bool interface_control = false;
    int interface_speed = 0;
    bool above_start_height = false;
    // The feedrate edit_feedrate last noted, in whole mm/min. It starts at 0, so the first nonzero
    // F handled in a text is kept whatever the previous text ended with.
    int feedrate = 0;
    bool overhang_request = false;
    bool interface_request = false;
    bool resume_request = false;
    bool need_fan = false;
    bool overhang_seen = false;
    // Set while the lines are being written; the command itself goes in front of the finished
    // text.
    bool auxiliary_pending = false;
};

CoolingBuffer::CoolingBuffer(const PrintConfig& config, const GCodeEmitter& writer)
    : config_(config), tool_prefix_(writer.tool_select_prefix()) {
    for (const Extruder& extruder : writer.extruders())
        tool_ids_.push_back(extruder.id());
    // At least one tool must exist: the maximum below is dereferenced, and time_lines needs a
    // group to put its lines in.
    if (tool_ids_.empty())
        tool_ids_.push_back(0);
    // One slot per id up to the highest, as ids may have gaps: ids 0 and 2 give three slots
    // holding 0, 0, 1, so the absent tool 1 shares group 0.
    const unsigned slots = *std::max_element(tool_ids_.begin(), tool_ids_.end()) + 1;
    group_index_.assign(slots, 0);
    for (size_t i = 0; i < tool_ids_.size(); ++i)
        group_index_[tool_ids_[i]] = i;
    reset_position(writer.position());
}

void CoolingBuffer::reset_position(const Vec3d& position) {
    position_ = {};
    position_[cool_x] = float(position.x());
    position_[cool_y] = float(position.y());
    position_[cool_z] = float(position.z());
    position_[cool_f] = float(config_.travel_speed.value);
    // -1 differs from every real speed, 0 included, so even a fan that should be off gets its
    // command again.
    layer_fan_speed_ = auxiliary_fan_speed_ = commanded_fan_speed_ = written_fan_speed_ = -1;
    special_area_countdown_ = 0;
}

// Ids past the table fall back to group 0, which keeps the index valid for any current_tool the
// generator sets.
size_t CoolingBuffer::group_of(unsigned tool) const {
    return tool < group_index_.size() ? group_index_[tool] : 0;
}

CoolingLines CoolingBuffer::read_ahead(std::string_view text) const {
    return read_cooling_lines(text, tool_prefix_);
}

std::string CoolingBuffer::feed_layer(std::string_view text, uint64_t layer_index, bool flush,
                                      const CoolingLines* ahead) {
    // With nothing held, the text is cooled straight from the caller's view and not copied into
    // pending_.
    if (pending_.empty() && flush) {
        if (ahead)
            return cool_text(text, layer_index, *ahead);
        return cool_text(text, layer_index, read_ahead(text));
    }
    // Lines read ahead join those held when the texts meet at a line end before any NUL;
    // otherwise the whole text is read again at the flush.
    if (ahead && pending_read_ && !pending_lines_.cut &&
        (pending_.empty() || pending_.back() == '\n')) {
        // Offsets count from the start of their own text, so they shift by what is held already:
        // with 100 bytes pending, a line at 0 to 20 becomes 100 to 120. This must happen before
        // the text is appended.
        for (CoolingLine line : ahead->lines) {
            line.line_start += pending_.size();
            line.line_end += pending_.size();
            pending_lines_.lines.push_back(line);
        }
        pending_lines_.cut = ahead->cut;
    } else {
        // Stays false until the flush, so later texts can't add lines behind a gap.
        pending_read_ = false;
    }
    pending_ += text;
    if (!flush)
        return {};
    std::string out = pending_read_ ? cool_text(pending_, layer_index, pending_lines_)
                                    : cool_text(pending_, layer_index, read_ahead(pending_));
    // Cleared only after cooling, which reads pending_ through a view.
    pending_.clear();
    pending_lines_ = {};
    pending_read_ = true;
    return out;
}

// The order matters: rewrite_layer takes the height from position_, which time_lines has by then
// moved to the end of the text, and it needs the groups as the slow-down left them.
std::string CoolingBuffer::cool_text(std::string_view text, uint64_t layer_index,
                                     const CoolingLines& lines) {
    std::vector<ToolCoolingGroup> groups = time_lines(text, lines);
    const float layer_time = stretch_layer_time(groups);
    return rewrite_layer(text, layer_index, layer_time, groups);
}

// Starts from the tracked position and moves it, so scanning the same text twice can give other
// lengths the second time.
std::vector<ToolCoolingGroup> CoolingBuffer::scan_moves(std::string_view text) {
    return time_lines(text, read_ahead(text));
}

// Walks the lines once with a position and a local tool, and files each line that matters under
// the tool active there. Moves that follow an adjustable line are added into that line until the
// block ends, so the slow-down sees one entry per block.
std::vector<ToolCoolingGroup> CoolingBuffer::time_lines(std::string_view text,
                                                        const CoolingLines& read) {
    std::vector<ToolCoolingGroup> groups(tool_ids_.size());
    for (size_t i = 0; i < tool_ids_.size(); ++i) {
        ToolCoolingGroup& group = groups[i];
        const unsigned id = tool_ids_[i];
        group.tool_id = id;
        group.slow_down_enabled = entry_or_first(config_.slow_down_for_layer_cooling.values, id);
        group.min_layer_time = float(entry_or_first(config_.slow_down_layer_time.values, id));
        group.min_speed = float(entry_or_first(config_.slow_down_min_speed.values, id));
    }
    const bool relative_e = config_.use_relative_e_distances.value;
    unsigned tool = current_tool;
    ToolCoolingGroup* active = &groups[group_of(tool)];
    // Index of the adjustable block's line in the active group, none when negative.
    ptrdiff_t block = -1;
    // Of the next timed line among all groups' lines.
    size_t order = 0;

    for (const CoolingLine& entry : read.lines) {
        TimedLine timed;
        timed.kind = entry.kind;
        timed.line_start = entry.line_start;
        timed.line_end = entry.line_end;
        const uint32_t move = entry.kind & (TimedLineKind::MoveG0 | TimedLineKind::MoveG1 |
                                            TimedLineKind::SetPosition | TimedLineKind::ArcCw |
                                            TimedLineKind::ArcCcw);
        if (move != 0) {
            const bool set_position = move == TimedLineKind::SetPosition;
            // Starts as a copy, so an axis without a word on this line keeps its value.
            std::array<float, cooling_axis_count> next = position_;
            // A relative E counts from 0 on every line, also on one without an E word.
            if (relative_e && !set_position)
                next[cool_e] = 0;
            for (size_t axis = 0; axis < cooling_axis_count; ++axis)
                if (entry.words & (1u << axis))
                    next[axis] = axis == cool_i   ? entry.values[axis] + position_[cool_x]
                                 : axis == cool_j ? entry.values[axis] + position_[cool_y]
                                                  : entry.values[axis];
            // The index this line will get when it is pushed at the end of the pass.
            if (timed.kind & TimedLineKind::Adjustable)
                block = ptrdiff_t(active->lines.size());
            // G92 only changes the coordinates, so it gets no length and no time.
            if (!set_position) {
                if (relative_e)
                    position_[cool_e] = 0;
                const float dx = next[cool_x] - position_[cool_x];
                const float dy = next[cool_y] - position_[cool_y];
                const float dz = next[cool_z] - position_[cool_z];
                const float de = next[cool_e] - position_[cool_e];
                float planar = dx * dx + dy * dy;
                if (move == TimedLineKind::ArcCw || move == TimedLineKind::ArcCcw) {
                    const float arc = arc_length_2f(Vec2f(position_[cool_x], position_[cool_y]),
                                                    Vec2f(next[cool_x], next[cool_y]),
                                                    Vec2f(next[cool_i], next[cool_j]),
                                                    move == TimedLineKind::ArcCcw);
                    // Squared to join dz below like a straight move: an arc of 3 mm that climbs 4
                    // mm counts as 5 mm.
                    planar = arc * arc;
                }
                const float spatial = planar + dz * dz;
                // A move of E alone is timed by its filament: E-0.8 in relative mode at F1800 is
                // 0.8 mm at 30 mm/s, about 0.027 s.
                timed.length = spatial > 0 ? std::sqrt(spatial) : std::abs(de);
                timed.feedrate = next[cool_f];
                // A feedrate of 0 (or less) would make the time infinite: such a move counts
                // no time rather than poisoning the layer's sum.
                timed.time =
                    timed.length > 0 && timed.feedrate > 0 ? timed.length / timed.feedrate : 0;
                timed.time_max = timed.time;
                // The longest time the line may be stretched to: 20 mm at 50 mm/s takes 0.4 s, and
                // with a minimum speed of 10 mm/s up to 2 s. A move already below the minimum
                // speed keeps its own time, and outside a block time_max equals time.
                if ((timed.kind & TimedLineKind::Adjustable) || block >= 0)
                    timed.time_max = active->min_speed == 0
                                         ? unbounded_time
                                         : std::max(timed.time, timed.length / active->min_speed);
                // The opener itself isn't in the list yet, so the size check keeps it from being
                // added to itself. Later moves are added to it, and their kind of 0 keeps them out
                // of the list: their text is copied unchanged and runs at the opener's feedrate. A
                // G0 keeps an entry of its own.
                if (block >= 0 && size_t(block) < active->lines.size() &&
                    (move == TimedLineKind::MoveG1 || move == TimedLineKind::ArcCw ||
                     move == TimedLineKind::ArcCcw)) {
                    TimedLine& opener = active->lines[size_t(block)];
                    opener.length += timed.length;
                    opener.time += timed.time;
                    // unbounded_time is a mark and not a sum to add to: one unbounded move makes
                    // the whole block unbounded.
                    if (opener.time_max != unbounded_time)
                        opener.time_max = timed.time_max == unbounded_time
                                              ? unbounded_time
                                              : opener.time_max + timed.time_max;
                    timed.kind = 0;
                }
            }
            position_ = next;
        } else if (timed.kind & TimedLineKind::ExtrudeEnd) {
            block = -1;
        } else if (entry.selects_tool) {
            // The line keeps kind 0 here, as it does when it selects the tool already active, so
            // its text passes through and the tool stays. With a single slot this happens without
            // a warning.
            if (entry.tool >= group_index_.size()) {
                if (group_index_.size() > 1)
                    scrivo::KVLog::Instance().warn(
                        "CoolingBuffer encountered an invalid toolchange, maybe from a "
                        "custom gcode: {}",
                        text.substr(entry.line_start, entry.line_end - entry.line_start -
                                                          (text[entry.line_end - 1] == '\n')));
            } else if (entry.tool != tool) {
                // The change is filed under the new tool, as active moves on before the line is
                // pushed.
                timed.kind = TimedLineKind::ToolChange;
                tool = entry.tool;
                active = &groups[group_of(tool)];
            }
        } else if (timed.kind & TimedLineKind::Dwell) {
            // Equal times: a dwell adds to the layer time but can't be stretched.
            timed.time = timed.time_max = entry.dwell;
        }
        // Only kept lines take a number, so the orders run from 0 without gaps over all groups;
        // rewrite_layer relies on this to put them back in place.
        if (timed.kind != 0) {
            timed.order = uint32_t(order++);
            active->lines.push_back(timed);
        }
    }
    return groups;
}

// Works out the speeds for current_tool and writes a command only where a speed changes.
// rewrite_layer calls it once before the text and again at each tool change, as the options differ
// per tool.
void CoolingBuffer::update_layer_fans(uint64_t layer_index, float layer_time, FanState& state,
                                      std::string& out) {
    const unsigned tool = current_tool;
    const PrintConfig& c = config_;
    const double min_speed = entry_or_first(c.fan_min_speed.values, tool);
    const double max_speed = entry_or_first(c.fan_max_speed.values, tool);
    // The speed for layers at or above the cooling time: the minimum if the fan is to keep
    // running, else off.
    int fan = entry_or_first(c.reduce_fan_stop_start_freq.values, tool) ? int(min_speed) : 0;
    int first = entry_or_first(c.close_fan_the_first_x_layers.values, tool);
    const int full = entry_or_first(c.full_fan_speed_layer.values, tool);
    int auxiliary = entry_or_first(c.additional_cooling_fan_speed.values, tool);
    state.interface_speed = entry_or_first(c.support_material_interface_fan_speed.values, tool);
    // A ramp to full speed starts above the bed layer.
    if (first <= 0 && full > 0)
        first = 1;
    const int64_t layer = int64_t(std::min<uint64_t>(layer_index, uint64_t(INT64_MAX)));
    // In the first layers both fans are off, and overhangs and interfaces get no speed of their
    // own.
    if (layer < first) {
        fan = 0;
        auxiliary = 0;
        state.overhang_control = false;
        state.overhang_speed = 0;
        state.interface_control = false;
        state.interface_speed = 0;
    } else {
        const double slow_time = entry_or_first(c.slow_down_layer_time.values, tool);
        const double cool_time = entry_or_first(c.fan_cooling_layer_time.values, tool);
        // Full speed below the slow-down time, then a linear fall to the minimum. With speeds 100
        // and 20 and times 10 s and 60 s, a layer of 35 s gives u = 0.5 and a fan speed of 60. The
        // division is reached only when cool_time is above slow_time.
        if (layer_time < slow_time) {
            fan = int(max_speed);
        } else if (layer_time < cool_time) {
            const float u = float((layer_time - slow_time) / (cool_time - slow_time));
            fan = int(std::floor((1.0 - u) * max_speed + u * min_speed));
        }
        state.overhang_speed = entry_or_first(c.overhang_fan_speed.values, tool);
        // With first 1 and full 4, a speed of 90 becomes 30 on layer 1 and 60 on layer 2, and is
        // whole from layer 3. The test leaves full at least two above first, so the divisor can't
        // be 0.
        if (layer + 1 < full) {
            const float factor = float(layer - first + 1) / float(full - first);
            const auto ramp = [factor](int speed) {
                return std::clamp(int(factor * float(speed) + 0.5f), 0, 255);
            };
            fan = ramp(fan);
            state.overhang_speed = ramp(state.overhang_speed);
        }
        // A negative interface speed means that interfaces run at the layer's speed. Overhangs get
        // their own speed only if it is higher than the layer's, compared after both went through
        // the ramp.
        state.interface_control = state.interface_speed >= 0;
        state.overhang_control = state.overhang_speed > fan;
    }
    const GCodeFlavor flavor = c.gcode_flavor.value;
    // If the layer speed is the same as before, nothing is written, even when a region of the last
    // layer left the fan at another speed; the end markers in rewrite_layer deal with that.
    if (fan != layer_fan_speed_) {
        layer_fan_speed_ = commanded_fan_speed_ = written_fan_speed_ = fan;
        out += GCodeEmitter::fan_command(flavor, unsigned(std::max(fan, 0)));
    }
    // With the special-area option on, rewrite_layer chooses the auxiliary speed instead. The
    // speed is remembered even if there is no auxiliary fan to command.
    if (!entry_or_first(c.enable_special_area_additional_cooling_fan.values, tool) &&
        state.above_start_height && auxiliary != auxiliary_fan_speed_) {
        auxiliary_fan_speed_ = auxiliary;
        if (c.auxiliary_fan.value)
            out += GCodeEmitter::auxiliary_fan_command(unsigned(std::max(auxiliary, 0)));
    }
}

// Splits the line into words and comment and then does one of three things with the F word: drops
// it when it repeats the last feedrate, replaces its number on a slowed line, or leaves it as
// written.
void CoolingBuffer::edit_feedrate(std::string_view text, const TimedLine& line, FanState& state,
                                  std::string& out) const {
    std::string_view content = text.substr(line.line_start, line.line_end - line.line_start);
    const bool newline = content.ends_with('\n');
    if (newline)
        content.remove_suffix(1);
    const size_t e = std::min(content.find(';'), content.size());
    const std::string_view body = content.substr(0, e);
    std::string comment(content.substr(e));
    erase_cooling_markers(comment);
    const auto finish = [&] {
        out += comment;
        if (newline)
            out += '\n';
    };
    size_t fpos = body.find(" F", 2);
    if (fpos == std::string_view::npos) {
        // No F word to edit: the line stays, only the markers leave its comment.
        out += body;
        finish();
        return;
    }
    // From here fpos is the first character of the number: in "G1 F1800" the blank is at 2 and the
    // number at 4.
    fpos += 2;
    int feedrate = 0;
    // The slow-down works in mm/s: 25.51 becomes 1530.6 mm/min and is written as 1531.
    if (line.slowed) {
        feedrate = int(std::floor(double(line.feedrate) * 60 + 0.5));
    } else {
        float value = 0;
        // Clamped first, because converting a float outside the range of int is undefined.
        // Decimals are cut off, so F1800.7 compares as 1800.
        if (read_cooling_number(body.substr(fpos), value) != 0)
            feedrate = int(std::clamp(value, -2e9f, 2e9f));
    }
    const uint32_t marked =
        TimedLineKind::Adjustable | TimedLineKind::ExternalPerimeter | TimedLineKind::Wipe;
    // A bare "G1 F1800" goes altogether, comment and line end included, while "G1 X5 F1800"
    // becomes "G1 X5". Length alone wouldn't find the bare line: a block's opener carries the
    // length of its whole block, hence the test for marked kinds.
    if (feedrate == state.feedrate) {
        // Nothing left to do for a line that only set the feedrate; a move keeps its words.
        if (((line.kind & marked) || line.length == 0) && !has_axis_word(body))
            return;
        size_t p = fpos - 2;
        // Back over the blanks before F, so that none are left behind.
        while (p > 0 && is_cooling_blank(body[p]))
            --p;
        out += body.substr(0, p + 1);
    } else if (line.slowed) {
        out += body.substr(0, fpos);
        out += std::to_string(feedrate);
        state.feedrate = feedrate;
    } else {
        // Copied as it stands, so decimals in the F word survive though the state holds a whole
        // number.
        out += body;
        state.feedrate = feedrate;
        finish();
        return;
    }
    // Skips the old number, for the dropped and the replaced F alike; the words after it follow
    // with their blank.
    size_t q = fpos;
    while (q < body.size() && !is_cooling_blank(body[q]))
        ++q;
    out += body.substr(q);
    finish();
}

std::string CoolingBuffer::rewrite_layer(std::string_view text, uint64_t layer_index,
                                         float layer_time,
                                         const std::vector<ToolCoolingGroup>& groups) {
    // Back in text order, which the slow-down's sorting lost: each line goes to its place
    // when the places are those of scan_moves, else the lines are sorted.
    size_t count = 0;
    for (const ToolCoolingGroup& group : groups)
        count += group.lines.size();
    std::vector<const TimedLine*> lines(count, nullptr);
    bool placed = true;
    for (const ToolCoolingGroup& group : groups)
        for (const TimedLine& line : group.lines) {
            // An order out of range or used twice ends the placing for good. If none is, count
            // different orders below count fill every slot, so no null pointer is left for the
            // loop below.
            placed = placed && line.order < count && !lines[line.order];
            if (placed)
                lines[line.order] = &line;
        }
    if (!placed) {
        lines.clear();
        for (const ToolCoolingGroup& group : groups)
            for (const TimedLine& line : group.lines)
                lines.push_back(&line);
        std::stable_sort(lines.begin(), lines.end(), [](const TimedLine* a, const TimedLine* b) {
            return a->line_start < b->line_start;
        });
    }
    const PrintConfig& c = config_;
    const GCodeFlavor flavor = c.gcode_flavor.value;
    std::string out;
    out.reserve(2 * text.size());
    FanState state;
    // The height is the one at the end of the text, since timing has already moved position_
    // there.
    state.above_start_height = double(position_[cool_z]) >
                               entry_or_first(c.cool_cds_fan_start_at_height.values, current_tool);
    update_layer_fans(layer_index, layer_time, state, out);

    size_t pos = 0;
    for (const TimedLine* line : lines) {
        // Whatever lies between timed lines is copied unchanged, merged block moves included. pos
        // then skips the line itself, so a branch that writes nothing removes it. The subtraction
        // needs lines in ascending order that don't overlap.
        out.append(text.substr(pos, line->line_start - pos));
        pos = line->line_end;
        const std::string_view raw =
            text.substr(line->line_start, line->line_end - line->line_start);
        const uint32_t kind = line->kind;
        // The fan commands for the new tool come before the line that selects it.
        if (kind & TimedLineKind::ToolChange) {
            unsigned tool = 0;
            if (read_tool_number(raw.substr(tool_prefix_.size()), tool) && tool != current_tool) {
                current_tool = tool;
                update_layer_fans(layer_index, layer_time, state, out);
            }
            out += raw;
        } else if (kind & TimedLineKind::OverhangFanStart) {
            // Noted even when overhangs have no part-cooling speed of their own, as the auxiliary
            // fan choice below depends on it too.
            state.overhang_seen = true;
            if (state.overhang_control && !state.overhang_request)
                state.overhang_request = state.need_fan = true;
        } else if (kind & (TimedLineKind::OverhangFanEnd | TimedLineKind::SupportInterfaceFanEnd)) {
            // Closing one request leaves the other open, so an overhang that ends while an
            // interface is still requested goes back to the interface speed.
            const bool overhang = kind & TimedLineKind::OverhangFanEnd;
            bool& request = overhang ? state.overhang_request : state.interface_request;
            if (request && (overhang ? state.overhang_control : state.interface_control)) {
                request = false;
                state.need_fan = true;
            } else if (written_fan_speed_ != layer_fan_speed_ && !state.overhang_request &&
                       !state.interface_request) {
                // The region opened in an earlier layer, whose speed would otherwise run on
                // through this one.
                state.need_fan = true;
            }
        } else if (kind & TimedLineKind::SupportInterfaceFanStart) {
            if (state.interface_control && !state.interface_request)
                state.interface_request = state.need_fan = true;
        } else if (kind & TimedLineKind::ForceResumeFan) {
            // An open region has already set its own speed, so a resume counts only outside of one
            // and after a layer speed is known.
            if (layer_fan_speed_ != -1 && !state.overhang_request && !state.interface_request &&
                !state.resume_request)
                state.resume_request = state.need_fan = true;
            if (auxiliary_fan_speed_ != -1 && c.auxiliary_fan.value && state.above_start_height)
                out += GCodeEmitter::auxiliary_fan_command(
                    unsigned(std::max(auxiliary_fan_speed_, 0)));
        } else if (kind & (TimedLineKind::ExtrudeEnd | TimedLineKind::LayerChangeFan)) {
            // Markers only.
        } else if (kind & (TimedLineKind::Adjustable | TimedLineKind::ExternalPerimeter |
                           TimedLineKind::SetsFeedrate | TimedLineKind::Wipe)) {
            edit_feedrate(text, *line, state, out);
        } else {
            // Dwells, G92 and moves without an F word or marker are listed for their time or
            // position only.
            out += raw;
        }

        // Storing the speed makes this a single change per text unless a tool change alters it.
        // The command isn't written at this spot but put in front of the text at the end.
        if (entry_or_first(c.enable_special_area_additional_cooling_fan.values, current_tool) &&
            state.overhang_seen && state.above_start_height) {
            const int special = entry_or_first(c.cool_special_cds_fan_speed.values, current_tool);
            if (special != auxiliary_fan_speed_) {
                auxiliary_fan_speed_ = special;
                state.auxiliary_pending |= c.auxiliary_fan.value;
            }
        }
        // One command at most per line, after the line's own output. An open overhang goes before
        // an open interface, and either before a resume.
        if (state.need_fan) {
            state.need_fan = false;
            if (state.overhang_request) {
                commanded_fan_speed_ = written_fan_speed_ = state.overhang_speed;
            } else if (state.interface_request) {
                commanded_fan_speed_ = written_fan_speed_ = state.interface_speed;
            } else if (state.resume_request && commanded_fan_speed_ != -1) {
                written_fan_speed_ = commanded_fan_speed_;
                state.resume_request = false;
            } else {
                written_fan_speed_ = layer_fan_speed_;
            }
            out += GCodeEmitter::fan_command(flavor, unsigned(std::max(written_fan_speed_, 0)));
        }
    }
    // The tail after the last timed line, including everything from a NUL on, which wasn't read.
    // The min keeps substr from throwing on a start past the end.
    out.append(text.substr(std::min(pos, text.size())));

    // A text with an overhang sets the countdown to 4. Later ones without bring it to 3, 2, 1 and
    // 0, so the normal auxiliary speed returns with the fourth. It stops at -1.
    if (entry_or_first(c.enable_special_area_additional_cooling_fan.values, current_tool)) {
        if (state.overhang_seen) {
            special_area_countdown_ = 4;
        } else {
            if (special_area_countdown_ >= 0)
                --special_area_countdown_;
            const int auxiliary =
                entry_or_first(c.additional_cooling_fan_speed.values, current_tool);
            if (special_area_countdown_ <= 0 && state.above_start_height &&
                auxiliary != auxiliary_fan_speed_) {
                auxiliary_fan_speed_ = auxiliary;
                state.auxiliary_pending |= c.auxiliary_fan.value;
            }
        }
    }
    // Inserted last but placed first, ahead even of the fan command that opens the text, and with
    // the final speed only.
    if (state.auxiliary_pending)
        out.insert(
            0, GCodeEmitter::auxiliary_fan_command(unsigned(std::max(auxiliary_fan_speed_, 0))));
    return out;
}

} // namespace Plyvex
