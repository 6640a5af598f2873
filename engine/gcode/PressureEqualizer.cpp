/*
 * Limits how fast the extrusion flow changes along the print by rewriting feed rates, one layer
 * behind its input. Each layer's text is split into lines holding positions and flows; a backward
 * and a forward pass then lower those flows towards what the configured slope allows, across layer
 * borders too. Lines left unchanged go out as read, the others as one or more moves with their own
 * feed line. Position, role, tool and open-block state persist between calls, so layers must
 * arrive in print order, and a nop layer releases the one still held.
 */
#include "engine/gcode/PressureEqualizer.hpp"

#include "engine/gcode/CoolingMarkers.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/slicing/ExtrusionRole.hpp"
#include "engine/utils/Exception.hpp"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Plyvex {

namespace {

constexpr uint32_t ironing_role = uint32_t(ExtrusionRole::Ironing);
constexpr uint32_t bridge_role = uint32_t(ExtrusionRole::Bridge);

// Tests `p == end` first, so the end is never dereferenced. A semicolon ends a word too:
// "X10;note" reads as 10, while "X10Y20" is refused.
bool ends_equalizer_word(const char* p, const char* end) {
    return p == end || *p == '\0' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ' ' ||
           *p == ';';
}

// The number at `p`, which must end at a word's end; moves `p` past it.
double read_equalizer_float(const char*& p, const char* end) {
    double value = 0;
    const auto r = fast_float::from_chars(p, end, value, fast_float::chars_format::general);
    // The value must stay finite as a float because the flow arithmetic runs in floats: 1e39 fits
    // a double but is refused here.
    if (r.ec != std::errc() || r.ptr == p || !ends_equalizer_word(r.ptr, end) ||
        !std::isfinite(float(value)))
        throw RuntimeError("PressureEqualizer: Error parsing a float");
    p = r.ptr;
    return value;
}

// Throws InvalidArgument where the float reader throws RuntimeError: read_line catches the former
// and keeps the line as ordinary text. "G1.5" takes that path, since the point does not end a
// word.
int64_t read_equalizer_int(const char*& p, const char* end) {
    int64_t value = 0;
    const auto r = std::from_chars(p, end, value);
    if (r.ec != std::errc() || r.ptr == p || !ends_equalizer_word(r.ptr, end))
        throw InvalidArgument("PressureEqualizer: Error parsing an int");
    p = r.ptr;
    return value;
}

// "G1 F<number>" with blanks and the set-speed marker after it, nothing else.
bool is_bare_feed_line(std::string_view text) {
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    if (!text.starts_with("G1 F"))
        return false;
    const char* p = text.data() + 4;
    const char* const end = text.data() + text.size();
    read_equalizer_float(p, end);
    while (p != end && (*p == ' ' || *p == '\t'))
        ++p;
    // The whole remainder must equal the marker, so a feed line that carries a further marker or a
    // second line of text does not count as bare.
    return std::string_view(p, size_t(end - p)) == CoolingMarker::extrude_set_speed;
}

} // namespace

// Leaves Z out, so a lift between two extrusions adds nothing to the travel that decides whether
// they belong to one run.
float PressureEqualizer::Line::xy_length() const {
    const float dx = float(end[ax] - start[ax]), dy = float(end[ay] - start[ay]);
    return std::sqrt(dx * dx + dy * dy);
}

PressureEqualizer::PressureEqualizer(const GCodeConfig& config)
    : relative_e_(config.use_relative_e_distances.value) {
    // Feed rates are in mm/min, so flows here are mm³/min and a slope per second squared needs the
    // factor 60 twice: 2 becomes 7200. With a slope of 0 both passes skip their lines and change
    // no flow.
    const float slope = float(config.max_volumetric_extrusion_rate_slope.value) * 60.f * 60.f;
    positive_limits_.fill(slope);
    negative_limits_.fill(slope);
    // Ironing follows the surface it irons: no limit of its own.
    positive_limits_[ironing_role] = negative_limits_[ironing_role] = 0;
    // Area of the filament, pi/4 times the diameter squared, by tool index: 1.75 mm gives about
    // 2.405 mm².
    for (const double d : config.filament_diameter.values)
        cross_sections_.push_back(float(d * 0.7853981633974483 * d));
    const int segment = config.max_volumetric_extrusion_rate_slope_segment_length.value;
    if (slope > 0 && segment > 0)
        max_segment_length_ = float(segment);
}

LayerResult PressureEqualizer::equalize_layer(LayerResult&& input) {
    // Taken before parsing: these lines belong to the held layer, and whatever parsing adds after
    // them belongs to the new one. Emitting only once the new layer is parsed lets its first flows
    // still slow the end of the held layer.
    const size_t count = lines_.size();
    const bool nothing_pending = pending_.empty();
    if (!input.nop) {
        parse_layer_text(input.gcode);
        input.gcode.clear();
        pending_.push_back(std::move(input));
    }
    if (nothing_pending)
        return LayerResult::make_nop();
    LayerResult result = std::move(pending_.front());
    pending_.pop_front();
    // The buffer and the mark into it are reset together, since a mark beyond the end would make
    // the substr in emit_move throw.
    output_.clear();
    previous_output_length_ = 0;
    for (size_t i = 0; i < count; ++i)
        emit_line(i);
    // The written lines leave the buffer with their texts.
    const size_t kept_from = count < lines_.size() ? lines_[count].raw_offset : text_.size();
    // The new layer's lines stay for the next call. Their offsets count from the start of the text
    // buffer, so they must move down by exactly what is cut from it.
    lines_.erase(lines_.begin(), lines_.begin() + std::ptrdiff_t(count));
    text_.erase(0, kept_from);
    for (Line& line : lines_)
        line.raw_offset -= kept_from;
    if (!output_.empty())
        result.gcode = output_;
    return result;
}

void PressureEqualizer::parse_layer_text(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    for (size_t start = 0; start < text.size();) {
        // A last line without a newline ends at the text's size. Empty lines inside the text are
        // kept, and each line gets its newline back when written.
        const size_t newline = std::min(text.find('\n', start), text.size());
        lines_.emplace_back();
        if (!read_line(text.substr(start, newline - start), lines_.back()))
            lines_.pop_back();
        start = newline + 1;
    }

    // Runs of extrusions, which travels of more than 3 mm separate, limited row by row.
    const size_t n = lines_.size();
    for (size_t index = 0; index < n;) {
        size_t start = index;
        while (start < n && !lines_[start].extruding())
            ++start;
        if (start == n)
            break;
        size_t head = start, end = start;
        // Extends the run over short gaps: `end` is the last extrusion of the current stretch and
        // `next` the first one after the gap. Hops of 2 mm and 1 mm still join two stretches, 2 mm
        // and 1.5 mm separate them.
        for (;;) {
            end = head;
            while (end < n && lines_[end].extruding())
                ++end;
            end = end > 0 ? end - 1 : 0;
            float travelled = 0;
            size_t next = end + 1;
            for (; next < n && !lines_[next].extruding(); ++next) {
                travelled += lines_[next].xy_length();
                if (travelled > 3.0f)
                    break;
            }
            if (next < n && lines_[next].extruding() && travelled <= 3.0f)
                head = next;
            else
                break;
        }
        // Each row is limited against at most the 128 rows before it, which bounds the work on
        // long runs. The comparison comes before the subtraction because the unsigned index would
        // wrap.
        for (size_t row = start; row < end; ++row)
            limit_flow_changes(std::max(start, row >= 128 ? row - 128 : size_t(0)), row);
        index = end + 1;
    }
}

bool PressureEqualizer::read_line(std::string_view text, Line& line) {
    // Role lines set the role of the lines after them and are not stored, so they do not appear in
    // the output.
    if (text.starts_with(CoolingMarker::extrusion_role)) {
        uint64_t role = 0;
        // Capping at 1000 after each digit keeps an overlong number from overflowing. A marker
        // without digits gives role 0.
        for (size_t i = CoolingMarker::extrusion_role.size();
             i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            role = std::min<uint64_t>(role * 10 + uint64_t(text[i] - '0'), 1000);
        role_ = uint32_t(role);
        return false;
    }
    line.kind = LineKind::Other;
    line.raw_offset = text_.size();
    line.raw_length = text.size();
    text_ += text;
    line.start = line.end = position_;
    line.role = role_;
    // Runs before the move is read, so a line that carries the set-speed marker already counts as
    // inside the block. Only moves inside a block become adjustable.
    if (text.find(CoolingMarker::extrude_set_speed) != std::string_view::npos)
        block_open_ = true;
    else if (text.find(CoolingMarker::extrude_end) != std::string_view::npos)
        block_open_ = false;

    const char* p = text.data();
    const char* const end = p + text.size();
    const char first = text.empty() ? '\0' : text.front();
    try {
        if (first == 'G' || first == 'g') {
            ++p;
            const int64_t code = read_equalizer_int(p, end);
            switch (code) {
            case 0:
            case 1:
            // Arcs move the tool too; their end is where the next move starts.
            case 2:
            case 3:
                line.adjustable = block_open_;
                read_move(std::string_view(p, size_t(end - p)), line);
                if (code >= 2) {
                    // Measured as chords their flow would be wrong: arcs are not limited.
                    line.unlimited = true;
                    if (line.kind != LineKind::Retract)
                        line.kind = LineKind::Other;
                }
                break;
            case 10:
            case 22:
                line.kind = LineKind::Retract;
                retracted_ = true;
                break;
            case 11:
            case 23:
                line.kind = LineKind::Unretract;
                retracted_ = false;
                break;
            case 92:
                // Changes the tracked position without a move, so later E and coordinates are
                // measured from the new origin. An axis letter without a number means 0: "G92 E"
                // resets E. The step back after a number makes up for the loop's own increment.
                for (; p != end && *p != ';'; ++p) {
                    const char c = char(*p & ~0x20);
                    const size_t axis = c == 'X'   ? ax
                                        : c == 'Y' ? ay
                                        : c == 'Z' ? az
                                        : c == 'E' ? ae
                                                   : axis_count;
                    if (axis == axis_count)
                        continue;
                    if (p + 1 == end || p[1] == ' ' || p[1] == '\t' || p[1] == ';') {
                        position_[axis] = 0;
                        continue;
                    }
                    ++p;
                    position_[axis] = read_equalizer_float(p, end);
                    --p;
                }
                break;
            default:
                break;
            }
        } else if (first == 'T' || first == 't') {
            ++p;
            const int64_t tool = read_equalizer_int(p, end);
            // Selecting the current tool again is a no-op; only a real change marks the filament
            // as retracted. The number also picks the filament cross-section for later flows.
            if (tool != extruder_) {
                extruder_ = tool;
                retracted_ = true;
                line.kind = LineKind::ToolChange;
            } else {
                line.kind = LineKind::Noop;
            }
        }
    } catch (const InvalidArgument&) {
        // A G or T without a number: an ordinary line, written as read.
    }
    line.extruder = extruder_;
    line.end = position_;
    const float dx = float(line.end[ax] - line.start[ax]),
                dy = float(line.end[ay] - line.start[ay]),
                dz = float(line.end[az] - line.start[az]);
    line.move_length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Needs movement in X or Y as well as growing E, so priming in place or while only Z moves
    // does not count.
    line.extrudes = !line.unlimited &&
                    (line.end[ax] != line.start[ax] || line.end[ay] != line.start[ay]) &&
                    line.end[ae] > line.start[ae];
    return true;
}

void PressureEqualizer::read_move(std::string_view words, Line& line) {
    // Starts from the current position, so omitted axes, and F above all, keep their last value.
    std::array<double, axis_count> next = position_;
    const char* p = words.data();
    const char* const end = p + words.size();
    while (p != end && *p != ';') {
        const char c = char(*p & ~0x20);
        const size_t axis = c == 'X'   ? ax
                            : c == 'Y' ? ay
                            : c == 'Z' ? az
                            : c == 'E' ? ae
                            : c == 'F' ? af
                                       : axis_count;
        // Other words are stepped over one character at a time, digits included. Clearing bit 0x20
        // makes letters upper case and turns no digit into one of the axis letters.
        if (axis == axis_count) {
            ++p;
            continue;
        }
        ++p;
        double value = read_equalizer_float(p, end);
        // Relative E is summed up, so the rest of the code works with absolute E in both modes.
        // The mode comes from the configuration, not from commands in the text.
        if (axis == ae && relative_e_)
            value += position_[ae];
        next[axis] = value;
        line.present |= uint8_t(1u << axis);
    }
    const bool x = next[ax] != position_[ax], y = next[ay] != position_[ay],
               z = next[az] != position_[az];
    if (next[ae] != position_[ae]) {
        // Tested before any movement, so a wipe that travels while pulling filament back is a
        // retraction.
        if (next[ae] < position_[ae]) {
            line.kind = LineKind::Retract;
            retracted_ = true;
        } else if (!x && !y && !z) {
            line.kind = LineKind::Unretract;
            retracted_ = false;
        } else {
            line.kind = LineKind::Extrude;
            // Subtracted as doubles before narrowing, because a large accumulated E would lose the
            // small difference in a float.
            const float de = float(next[ae] - position_[ae]);
            const float dx = float(next[ax] - position_[ax]), dy = float(next[ay] - position_[ay]),
                        dz = float(next[az] - position_[az]);
            const bool known_tool = extruder_ >= 0 && uint64_t(extruder_) < cross_sections_.size();
            if (known_tool)
                line.flow = float(next[af]) * cross_sections_[size_t(extruder_)] *
                            std::sqrt(de * de / (dx * dx + dy * dy + dz * dz));
            line.start_flow = line.end_flow = line.flow;
            // Keeps out moves the passes cannot handle: a role past the limit tables would index
            // outside them, and a zero flow or feed would end up as a divisor.
            line.unlimited = !known_tool || line.role >= role_count || !(line.flow > 0) ||
                             !std::isfinite(line.flow) || !(next[af] > 0);
        }
    } else if (x || y || z) {
        line.kind = LineKind::Travel;
    }
    position_ = next;
}

// Flows are only ever lowered, so the overlapping windows, and the reruns over the held layer once
// the next one arrives, can tighten an earlier limit but not undo it. A window needs at least
// three rows.
void PressureEqualizer::limit_flow_changes(size_t first, size_t last) {
    if (last - first < 2 || !lines_[last].extruding())
        return;
    // Each pass carries the limiting flow of one role only, the role of the line it starts
    // from (roles 1 to 19 with a limit take part; ironing passes its neighbours' flow on).
    // Backward: a line may end no faster than the next one starts, plus what the slope
    // allows over the line.
    const uint32_t backward_role = lines_[last].role;
    const float backward_slope = backward_role >= 1 ? negative_limits_[backward_role] : 0.f;
    float carried = lines_[last].start_flow;
    size_t idx = last;
    while (idx != first) {
        size_t prev = idx - 1;
        while (prev > first && !lines_[prev].extruding())
            --prev;
        // A window can begin on a travel, so the search may reach its first row without finding an
        // extrusion.
        if (!lines_[prev].extruding())
            break;
        if (lines_[idx].role == ironing_role || backward_slope == 0) {
            idx = prev;
            continue;
        }
        const float s = backward_slope;
        const float following = lines_[idx].start_flow;
        Line& line = lines_[prev];
        // Bridges and ironing keep their end flow, and the ramp is then computed from that flow,
        // so with a positive slope their start is not lowered either. Their neighbours have to
        // adapt.
        const bool changeable =
            line.adjustable && line.role != ironing_role && line.role != bridge_role;
        float e = carried;
        if (backward_role == line.role)
            e = std::min(following, e);
        if (changeable) {
            if (line.end_flow > e) {
                line.end_flow = e;
                line.negative_used = s;
                line.modified = true;
            } else if (backward_role == line.role) {
                e = line.end_flow;
            }
        } else {
            e = line.end_flow;
        }
        if (line.adjustable) {
            // Flow changing at slope s over time gives v² = e² + 2 * length * area * s, where flow
            // / feed rate is the area of the line. With e = 100, 10 mm, flow 173 at F1800 and
            // slope 7200 this is the root of 10000 + 13840, about 154, so a start flow of 173
            // drops to 154.
            const float v = std::sqrt(e * e + line.length() * 2 * line.flow * s / line.feedrate());
            if (v < line.start_flow) {
                line.start_flow = v;
                line.negative_used = s;
                line.modified = true;
            }
        }
        // Ironing's own flow stays out of the carried value, so it does not slow the lines on its
        // other side.
        if (line.role != ironing_role)
            carried = line.start_flow;
        idx = prev;
    }
    // Forward: a line may start no faster than the one before ends.
    const uint32_t forward_role = lines_[idx].role;
    const float forward_slope = forward_role >= 1 ? positive_limits_[forward_role] : 0.f;
    carried = lines_[idx].end_flow;
    while (idx != last) {
        size_t next = idx + 1;
        while (next < last && !lines_[next].extruding())
            ++next;
        if (!lines_[next].extruding())
            break;
        if (lines_[idx].role == ironing_role || forward_slope == 0) {
            idx = next;
            continue;
        }
        const float s = forward_slope;
        const float preceding = lines_[idx].end_flow;
        Line& line = lines_[next];
        const bool changeable =
            line.adjustable && line.role != ironing_role && line.role != bridge_role;
        float b = carried;
        if (changeable) {
            if (forward_role == line.role && b > preceding)
                b = preceding;
        } else {
            b = line.start_flow;
        }
        if (line.start_flow > b) {
            line.start_flow = b;
            line.positive_used = s;
            line.modified = true;
        } else if (forward_role == line.role) {
            b = line.start_flow;
        }
        if (line.adjustable) {
            // The same relation as in the backward pass, now giving the highest flow the line can
            // reach by its end.
            const float v = std::sqrt(b * b + line.length() * 2 * line.flow * s / line.feedrate());
            if (v < line.end_flow) {
                line.end_flow = v;
                line.positive_used = s;
                line.modified = true;
            }
        }
        if (line.role != ironing_role)
            carried = line.end_flow;
        idx = next;
    }
}

void PressureEqualizer::append_output(std::string_view text, bool newline) {
    // Remembers where the latest non-empty text begins, so that emit_move can inspect it and take
    // it back.
    if (!text.empty())
        previous_output_length_ = output_.size();
    output_ += text;
    if (newline)
        output_ += '\n';
}

void PressureEqualizer::emit_line(size_t index) {
    Line& line = lines_[index];
    const std::string_view text = raw(line);
    if (!line.modified) {
        append_output(text, true);
        return;
    }
    const size_t semicolon = text.find(';');
    std::string_view comment =
        semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon);
    const float length = line.length();
    // Read before the F entries of the line's start and end are overwritten below.
    const float feed = line.feedrate();
    uint64_t pieces = uint64_t(std::ceil(double(length) / max_segment_length_));
    // A move within one segment length gets a single feed rate from its mean flow, at least 5% of
    // the original: flows of 100 and 150 on a move of 200 at F1800 give F1125.
    if (pieces <= 1) {
        piece_e_origin_ = line.start[ae];
        piece_e_written_ = 0;
        emit_move(index,
                  std::max(0.5f * (line.start_flow + line.end_flow) / line.flow, 0.05f) * feed,
                  comment);
        return;
    }
    const float end_feed = feed * line.end_flow / line.flow;
    const float start_feed = feed * line.start_flow / line.flow;
    line.end[af] = end_feed;
    line.start[af] = start_feed;
    const bool rising = line.end_flow > line.start_flow;
    const float slope = rising ? line.positive_used : line.negative_used;
    const float mean_feed = 0.5f * (start_feed + end_feed);
    const float total_time = length / mean_feed;
    // Without a slope that lowered this side the whole move is one ramp.
    const float ramp_time = slope > 0 ? 0.5f * (line.start_flow + line.end_flow) / slope
                                      : std::numeric_limits<float>::infinity();
    float ramp_length = length, steady_length = 0;
    if (total_time > ramp_time) {
        ramp_length = ramp_time * mean_feed;
        steady_length = length - ramp_length;
        // A steady part shorter than half a segment is not worth a move of its own, so the ramp
        // takes the whole length. Otherwise the piece count is redone for the ramp alone.
        if (steady_length < 0.5f * max_segment_length_) {
            ramp_length = length;
            steady_length = 0;
        } else {
            pieces = uint64_t(std::ceil(double(ramp_length) / max_segment_length_));
        }
    }
    piece_e_origin_ = line.start[ae];
    piece_e_written_ = 0;
    // A copy, because each piece overwrites the line's end, which emit_move reads as its target.
    const std::array<double, axis_count> move_end = line.end;
    const auto set_end = [&](const std::array<double, axis_count>& from,
                             const std::array<double, axis_count>& to, double share) {
        for (size_t a : {ax, ay, az, ae})
            line.end[a] = from[a] + (to[a] - from[a]) * share;
        // Every piece names all of X, Y, Z and E, even those the source line left out.
        line.present |= uint8_t((1u << ax) | (1u << ay) | (1u << az) | (1u << ae));
    };
    std::array<double, axis_count> ramp_start = line.start, ramp_end = move_end;
    if (steady_length > 0 && !rising) {
        // Falling: the steady part at the start speed first, the ramp down after it.
        set_end(line.start, move_end, double(steady_length) / length);
        emit_move(index, start_feed, comment);
        comment = {};
        line.start = line.end;
        ramp_start = line.start;
    } else if (steady_length > 0) {
        const std::array<double, axis_count> from = line.start;
        set_end(from, move_end, double(ramp_length) / length);
        ramp_end = line.end;
    }
    // Each piece runs at the speed of its middle and the last one at the end speed: four pieces
    // from 600 to 1000 get 650, 750, 850 and 1000. The source line's comment goes to the first
    // move written only.
    for (uint64_t i = 1; i < pieces; ++i) {
        set_end(ramp_start, ramp_end, double(i) / double(pieces));
        emit_move(index,
                  float(start_feed + (end_feed - start_feed) * (double(i) - 0.5) / double(pieces)),
                  comment);
        comment = {};
        line.start = line.end;
    }
    // When rising, the last ramp piece and the steady part share the end speed, so one move covers
    // both.
    set_end(ramp_start, rising && steady_length > 0 ? move_end : ramp_end, 1.0);
    emit_move(index, end_feed, comment);
}

void PressureEqualizer::emit_move(size_t index, float feed, std::string_view comment) {
    // Never slower than 60 mm/min, 1 mm/s, however low the limited flow is.
    feed = std::max(60.f, feed);
    const Line& line = lines_[index];
    // A bare feed line just before would be overridden at once, so it is removed and its block
    // reused. Otherwise the open block is closed first, since the new feed line opens another.
    if (index > 0 && !output_.empty() &&
        is_bare_feed_line(std::string_view(output_).substr(previous_output_length_)))
        output_.resize(previous_output_length_);
    else
        append_output(CoolingMarker::extrude_end, true);

    MoveLineBuilder feed_line("G1");
    feed_line.append_f(feed);
    feed_line.append(CoolingMarker::extrude_set_speed);
    if (line.role == uint32_t(ExtrusionRole::OuterWall))
        feed_line.append(CoolingMarker::external_perimeter);
    append_output(feed_line.finish_line(), false);

    MoveLineBuilder move("G1");
    static constexpr char letters[] = {'X', 'Y', 'Z'};
    for (size_t a : {ax, ay, az})
        if (line.present & (1u << a))
            move.append_word(letters[a], line.end[a], 3);
    if (line.present & (1u << ae)) {
        if (relative_e_) {
            // The pieces' E as differences of the rounded E reached, so that they add up to
            // the move's E however many there are.
            const double reached = std::round((line.end[ae] - piece_e_origin_) * 1e5) / 1e5;
            move.append_e(reached - piece_e_written_);
            piece_e_written_ = reached;
        } else {
            move.append_e(line.end[ae]);
        }
    }
    move.append(comment);
    append_output(move.finish_line(), false);
}

} // namespace Plyvex
