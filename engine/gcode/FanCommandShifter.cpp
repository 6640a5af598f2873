/*
 * Holds G-code lines back in a queue worth about the lead time of motion, so that a fan speed-up
 * can be written earlier than it stood. Each parsed line is timed and checked for a fan command;
 * speed-ups go towards the front of the queue, other commands keep their place, and a burst at
 * full speed may precede the wanted speed. back_speed_ follows the commands entering the queue and
 * front_speed_ those written out. Queue, speeds, role and pending burst live on between calls of
 * process_block, so blocks must come in print order and the last one needs the flush.
 */
#include "engine/gcode/FanCommandShifter.hpp"

#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/utils/NumberText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace Plyvex {

namespace {

// The number after the first " <letter>" of `text`, none when absent or unreadable.
std::optional<double> gcode_parameter_value(std::string_view text, char letter) {
    // The leading space keeps the letter from matching inside the command word or a number.
    const char pattern[] = {' ', letter, '\0'};
    const size_t at = text.find(pattern);
    if (at == std::string_view::npos)
        return std::nullopt;
    size_t consumed = 0;
    const double value = parse_double_decimal_point(text.substr(at + 2), &consumed);
    if (consumed == 0 || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Replaces the number of the first " <letter>" word of `text` by `value` in fixed notation.
void set_gcode_parameter_value(std::string& text, char letter, double value, int decimals) {
    const char pattern[] = {' ', letter, '\0'};
    const size_t at = text.find(pattern);
    if (at == std::string::npos)
        return;
    const size_t first = at + 2;
    // The number ends at the next space or semicolon, or at the end of the text: setting X to 7.5
    // with 3 decimals turns "G1 X10 Y5" into "G1 X7.500 Y5".
    const size_t last = std::min(text.find_first_of(" ;", first + 1), text.size());
    char number[64];
    const auto r =
        std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return;
    text.replace(first, last - std::min(first, last), number, size_t(r.ptr - number));
}

// The first part's share of a relative E, as written (5 decimals), so that the second
// part's E is what is left of the move's and the two add up to it.
double head_extrusion(double de, double f) {
    // A third of 0.1 is written as 0.03333, and the tail then gets 0.06667 rather than a second
    // rounding of its own.
    return std::round(de * f * 1e5) / 1e5;
}

bool starts_with_g1(const std::string& text) {
    // Matches upper case and G1 alone, so G0 moves are timed but not split.
    return text.size() > 2 && text.starts_with("G1 ");
}

// The command word in upper case ("M106", "G1").
std::string upper_command(std::string_view command) {
    std::string word(command);
    for (char& c : word)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return word;
}

} // namespace

FanCommandShifter::FanCommandShifter(const GCodeConfig& config)
    : relative_e_(config.use_relative_e_distances.value),
      overhangs_only_(config.fan_speedup_overhangs.value),
      kickstart_time_(float(config.fan_kickstart.value)), flavor_(config.gcode_flavor.value) {
    const double lead = std::abs(config.fan_speedup_time.value);
    // The sign of the setting is ignored. A lead above 0 is raised to at least 0.01 s, while 0
    // stays 0 and switches the moving of commands off.
    lead_time_ = lead > 0 ? float(std::max(lead, 0.01)) : 0.f;
    reader_.take_config(config);
}

std::string FanCommandShifter::fan_command(int speed) const {
    return GCodeEmitter::fan_command(flavor_, unsigned(std::max(speed, 0)));
}

void FanCommandShifter::write_line(std::string_view text) {
    output_ += text;
    if (!text.ends_with('\n'))
        output_ += '\n';
}

std::string FanCommandShifter::process_block(std::string_view text, bool flush) {
    output_.clear();
    // Summed afresh for each block, so rounding errors of the running additions and subtractions
    // do not pile up over an export.
    queued_time_ = 0;
    for (const QueuedLine& line : queue_)
        queued_time_ += line.time;
    if (!text.empty())
        reader_.parse_text(text, [this](GCodeReader& reader, const GCodeReader::GCodeLine& line) {
            handle_line(reader, line);
        });
    if (flush) {
        // What is left goes out as it stands, since no later command can move into it.
        for (const QueuedLine& line : queue_)
            write_line(line.text);
        queue_.clear();
        queued_time_ = 0;
    }
    return std::move(output_);
}

void FanCommandShifter::handle_line(const GCodeReader& reader, const GCodeReader::GCodeLine& line) {
    const std::string_view command = line.command();
    float time = 0;
    int speed = -1;
    bool force_flush = false;
    if (command.size() >= 2) {
        // F is in mm/min: F1800 gives 30 mm/s. It is taken before the move is timed, because it
        // applies to its own line, and kept for later lines without F.
        if (line.has(GCodeAxis::F))
            speed_ = double(line.value(GCodeAxis::F)) / 60;
        const std::string word = upper_command(command);
        if (word == "G0" || word == "G1") {
            float sum = 0;
            // Time is path length over speed: 3 mm in X and 4 mm in Y at 10 mm/s take 0.5 s. E
            // does not count, so a pure retraction has no duration.
            for (GCodeAxis axis : {GCodeAxis::X, GCodeAxis::Y, GCodeAxis::Z})
                if (line.has(axis)) {
                    const float d = line.value(axis) - reader.position(axis);
                    sum += d * d;
                }
            // A feedrate of 0 gives no time rather than an infinite one.
            if (sum > 0 && speed_ > 0)
                time = float(std::sqrt(sum) / speed_);
        } else if (word[0] == 'M') {
            std::optional<double> value;
            bool fan = true;
            // The offset is valid because command() points into the raw text of the same line.
            const std::string_view text =
                std::string_view(line.raw()).substr(size_t(command.data() - line.raw().data()));
            if (word == "M106")
                value = gcode_parameter_value(
                    text, flavor_ == gcfMach3 || flavor_ == gcfMachinekit ? 'P' : 'S');
            else if (word == "M127" || word == "M107")
                value = 0;
            else if ((flavor_ == gcfMakerWare || flavor_ == gcfSailfish) && word == "M126")
                value = gcode_parameter_value(text, 'T');
            else
                fan = false;
            if (fan) {
                const int16_t raw =
                    int16_t(std::clamp(std::trunc(value.value_or(0)), -32768.0, 32767.0));
                // Maps 0 to 255 onto whole percent, rounded down: 128 gives 50 and 255 gives 100.
                // A negative value leaves speed at -1, which means no fan command.
                if (raw >= 0)
                    speed = raw * 100 / 255;
            }
        }
    } else {
        // Lines without a full command word are searched for the comments that name the extrusion
        // role or frame custom G-code. The role tag depends on the process-wide dialect.
        const std::string& text = line.raw();
        const std::string role_tag = ";" + std::string(GCodeProcessor::tag_text(ReservedTag::Role));
        if (text.size() > 10 && text.starts_with(";TYPE:"))
            role_ = extrusion_role_from_name(std::string_view(text).substr(6));
        else if (text.size() > role_tag.size() && text.starts_with(role_tag))
            role_ = extrusion_role_from_name(std::string_view(text).substr(role_tag.size()));
        else if (text.size() > 16 && text.starts_with("; custom gcode"))
            in_custom_gcode_ = !(text.size() >= 18 && text.starts_with("; custom gcode end"));
    }

    QueuedLine queued;
    queued.text = line.raw();
    queued.time = time;
    queued.fan_speed = int16_t(speed);
    if (speed >= 0) {
        // A new command cancels a kick-start not placed yet.
        pending_kick_start_.time = -1;
        if (in_custom_gcode_) {
            // Empties the queue up to and including this command, so fan commands in custom G-code
            // keep their place.
            force_flush = true;
        } else if (speed > back_speed_ && lead_time_ > 0 &&
                   (!overhangs_only_ || role_ == ExtrusionRole::OverhangWall)) {
            // The command is written or placed there, so the line itself is not queued again.
            move_speed_up(line, speed);
            return;
        } else if (kickstart_time_ > 0 && speed - 10 > back_speed_) {
            // The burst at full speed goes where the command was; the command follows after
            // the burst's time.
            queued.text = fan_command(100);
            queued.text.pop_back();
            // fan_speed keeps the target although the text asks for 100. The flag exempts the
            // burst and the command ending it from the filter for repeated speeds; without it the
            // second would be dropped as a repetition.
            queued.kick_start = true;
            // The kick-start setting is the time for a rise by 100 percent, scaled to the actual
            // rise: from 20 to 70 with 0.5 s the burst lasts 0.25 s.
            pending_kick_start_ = {line.raw(), double(speed - back_speed_) * kickstart_time_ / 100,
                                   speed};
            back_speed_ = speed;
        } else {
            back_speed_ = speed;
        }
    }
    // Has to precede the block below, which looks for the current move at the end of the queue.
    queue_line(reader, line, std::move(queued));
    if (time > 0 && pending_kick_start_.time > 0) {
        // Counts the burst down over the moves that follow. With 0.25 s left, a move of 0.2 s
        // leaves 0.05 s; the next of 0.1 s brings it to -0.05, so the command goes 0.05 s into
        // that move.
        pending_kick_start_.time -= time;
        if (pending_kick_start_.time < 0) {
            QueuedLine end;
            end.text = pending_kick_start_.text;
            end.fan_speed = int16_t(pending_kick_start_.speed);
            end.kick_start = true;
            insert_into_line(queue_.size() - 1, pending_kick_start_.time + time, std::move(end));
        }
    }
    // Write what the lead time no longer holds back.
    while (!queue_.empty() &&
           (force_flush || queued_time_ - queue_.front().time > lead_time_ - 0.0001)) {
        // The front line leaves once the lines behind it cover the lead time. With a lead of 1 s
        // and lines of 0.6, 0.5 and 0.6 s, the first goes, as 1.1 s remain, and the second stays.
        // With no lead, each line leaves at once.
        QueuedLine line_out = std::move(queue_.front());
        queue_.pop_front();
        queued_time_ -= line_out.time;
        // A command for the speed already in force is dropped.
        if (line_out.fan_speed >= 0 && line_out.fan_speed == front_speed_ && !line_out.kick_start)
            continue;
        // A burst is pointless when the fan already runs faster than its target, so the plain
        // target speed is written instead.
        if (line_out.kick_start && line_out.fan_speed < front_speed_) {
            write_line(fan_command(line_out.fan_speed));
            front_speed_ = line_out.fan_speed;
            continue;
        }
        write_line(line_out.text);
        if (line_out.fan_speed >= 0)
            front_speed_ = line_out.fan_speed;
    }
}

// Writes a speed-up ahead of the queued lines by the lead time, after removing slower queued
// commands that would undo it.
void FanCommandShifter::move_speed_up(const GCodeReader::GCodeLine& line, int speed) {
    const auto place = [&](std::string_view command) {
        // The target lies queued time minus lead time into the oldest line. With a lead of 1 s,
        // 1.4 s queued and an oldest line of 0.8 s, the command goes 0.4 s into it. When less is
        // queued, or the point falls in the first tenth of that line, the command goes ahead of
        // the whole queue.
        if (!queue_.empty() && queued_time_ - 0.1 * queue_.front().time > lead_time_) {
            QueuedLine oldest = std::move(queue_.front());
            queue_.pop_front();
            queued_time_ -= oldest.time;
            write_into_line(oldest, queued_time_ + oldest.time - lead_time_, command);
        } else {
            write_line(command);
        }
    };
    if (kickstart_time_ > 0 && speed > front_speed_) {
        // One second more than the queue holds makes the scan reach its end.
        drop_slower_commands(speed, queued_time_ + 1);
        // 255 exceeds the percentages of the usual 0 to 255 range, so within the burst equal and
        // faster commands go too, as they would cut it short.
        drop_slower_commands(255, kickstart_time_);
        place(fan_command(100));
        double remaining = double(speed - std::max(front_speed_, 0)) * kickstart_time_ / 100;
        // Walks the queue to the line in which the burst ends and places the wanted speed there:
        // 0.3 s of burst over lines of 0.2 s each ends 0.1 s into the second.
        for (size_t i = 0; i < queue_.size() && remaining > 0; ++i) {
            remaining -= queue_[i].time;
            if (remaining < 0) {
                QueuedLine end;
                end.text = line.raw();
                end.fan_speed = int16_t(speed);
                end.kick_start = true;
                insert_into_line(i, remaining + queue_[i].time, std::move(end));
                break;
            }
        }
        // The queue was shorter than the burst; handle_line counts the rest down over the coming
        // moves.
        if (remaining > 0)
            pending_kick_start_ = {line.raw(), remaining, speed};
    } else {
        drop_slower_commands(speed, queued_time_ + 1);
        place(line.raw());
    }
    // The new speed is already written or due, and no slower command is left in the queue, so both
    // ends agree.
    front_speed_ = back_speed_ = speed;
}

void FanCommandShifter::queue_line(const GCodeReader& reader, const GCodeReader::GCodeLine& line,
                                   QueuedLine queued) {
    const auto axis = [&](GCodeAxis a, float& start, float& delta) {
        if (!line.has(a))
            return;
        // The reader still stands at the start of the move here, so the difference is the move's
        // own travel.
        start = reader.position(a);
        delta = line.value(a) - start;
    };
    axis(GCodeAxis::X, queued.x, queued.dx);
    axis(GCodeAxis::Y, queued.y, queued.dy);
    axis(GCodeAxis::Z, queued.z, queued.dz);
    axis(GCodeAxis::E, queued.e, queued.de);
    // The reader counts relative E from 0 for every line that has one.
    if (relative_e_ && line.has(GCodeAxis::E)) {
        queued.e = 0;
        queued.de = line.value(GCodeAxis::E);
    }
    queued_time_ += queued.time;
    queue_.push_back(std::move(queued));
}

void FanCommandShifter::drop_slower_commands(int min_speed, double within) {
    for (auto it = queue_.begin(); it != queue_.end() && within > 0;) {
        // Time is counted from the front of the queue, and a line that starts inside the span is
        // still checked.
        within -= it->time;
        if (it->fan_speed >= 0 && it->fan_speed < min_speed) {
            queued_time_ -= it->time;
            it = queue_.erase(it);
        } else {
            ++it;
        }
    }
}

std::string FanCommandShifter::split_head(const QueuedLine& line, float f) const {
    // The head keeps the words of the move, such as F, and only its end point changes: X from 10
    // to 20 at f = 0.4 gives X14.000. Axes that do not move are left as written.
    std::string head = line.text;
    if (line.dx != 0)
        set_gcode_parameter_value(head, 'X', line.x + line.dx * f, 3);
    if (line.dy != 0)
        set_gcode_parameter_value(head, 'Y', line.y + line.dy * f, 3);
    if (line.dz != 0)
        set_gcode_parameter_value(head, 'Z', line.z + line.dz * f, 3);
    if (line.de != 0)
        set_gcode_parameter_value(
            head, 'E', relative_e_ ? head_extrusion(line.de, f) : line.e + line.de * f, 5);
    return head;
}

void FanCommandShifter::write_into_line(const QueuedLine& line, double offset,
                                        std::string_view command) {
    const double tl = line.time;
    // Commands in the first or last tenth go before or after the move, which avoids tiny segments.
    // Lines that cannot be split take the command in front unless it falls in the last tenth.
    if (offset < 0.1 * tl || (offset <= 0.9 * tl && !starts_with_g1(line.text))) {
        write_line(command);
        write_line(line.text);
    } else if (offset > 0.9 * tl) {
        write_line(line.text);
        write_line(command);
    } else {
        const float f = float(offset / tl);
        write_line(split_head(line, f));
        write_line(command);
        // The tail still ends at the original target, so its X, Y, Z and absolute E stay. Relative
        // E is a step and must shrink by the head's share, or the move would extrude too much.
        std::string tail = line.text;
        if (relative_e_ && line.de != 0)
            set_gcode_parameter_value(tail, 'E', line.de - head_extrusion(line.de, f), 5);
        write_line(tail);
    }
}

void FanCommandShifter::insert_into_line(size_t position, double offset, QueuedLine queued) {
    // Inserting into the queue can invalidate this reference and the iterator below, so a split
    // edits the move completely before the first insertion.
    QueuedLine& line = queue_[position];
    const double tl = line.time;
    const auto at = queue_.begin() + std::ptrdiff_t(position);
    if (offset > 0.9 * tl) {
        queue_.insert(at + 1, std::move(queued));
        return;
    }
    if (offset < 0.1 * tl || !starts_with_g1(line.text)) {
        queue_.insert(at, std::move(queued));
        return;
    }
    const float f = float(offset / tl);
    const float de = line.de;
    // Copied while the line still describes the whole move; the line itself then becomes the rest.
    QueuedLine head = line;
    head.text = split_head(line, f);
    head.time = float(tl) * f;
    head.dx *= f;
    head.dy *= f;
    head.dz *= f;
    head.de = relative_e_ ? float(head_extrusion(de, f)) : de * f;
    // The two times add up to the old one and the inserted command takes none, so queued_time_
    // needs no change.
    line.time = float(tl) * (1 - f);
    // Starts advance by the full deltas times f, so this must precede the shrinking of the deltas.
    // Later splits of the rest then interpolate from the right point.
    line.x += line.dx * f;
    line.y += line.dy * f;
    line.z += line.dz * f;
    if (!relative_e_)
        line.e += de * f;
    line.dx *= 1 - f;
    line.dy *= 1 - f;
    line.dz *= 1 - f;
    line.de = relative_e_ ? float(de - head_extrusion(de, f)) : de * (1 - f);
    if (relative_e_ && de != 0)
        set_gcode_parameter_value(line.text, 'E', de - head_extrusion(de, f), 5);
    // Head, the queued line, then the rest of the move.
    const auto rest = queue_.insert(at, std::move(queued));
    // Inserting before the command just placed puts the head in front of it.
    queue_.insert(rest, std::move(head));
}

} // namespace Plyvex
