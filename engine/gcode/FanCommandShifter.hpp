#pragma once

// The fan stage of the layer pipeline: a part-cooling fan needs time to spin up, so commands
// that raise the fan speed move earlier in the G-code by a lead time (optionally only for
// overhang walls), splitting a move where the command falls inside it; a kick-start gives
// the fan a burst at full speed before it settles. Commands that lower the speed stay where
// they are. Every block is flushed, so no command moves into the layer before.

#include "engine/config/static/GCodeConfig.hpp"
#include "engine/gcode/GCodeReader.hpp"
#include "engine/slicing/ExtrusionRole.hpp"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace Plyvex {

class FanCommandShifter {
public:
    // Takes "fan_speedup_time" (its magnitude, in s, is the lead time; at least 0.01 when
    // above 0), "fan_speedup_overhangs", "fan_kickstart" (s of full speed for a rise from 0
    // to 100 %), the E mode and the flavour from `config`.
    explicit FanCommandShifter(const GCodeConfig& config);

    // Passes `text` through the queue and returns what leaves it; with `flush` nothing stays
    // queued (a kick-start still waiting for its time waits on into the next block).
    std::string process_block(std::string_view text, bool flush);

    // One G-code line waiting in the queue.
    struct QueuedLine {
        // Without its newline.
        std::string text;
        // s; only G0 and G1 moves take time.
        float time = 0;
        // Percent; -1 for a line that is not a fan command.
        int16_t fan_speed = -1;
        // Part of a kick-start: the full-speed burst or the command that ends it.
        bool kick_start = false;
        // Position before the line and what the line adds, for each axis it names (mm);
        // de is the E word itself with relative E.
        float x = 0, y = 0, z = 0, e = 0;
        float dx = 0, dy = 0, dz = 0, de = 0;
    };

private:
    void handle_line(const GCodeReader& reader, const GCodeReader::GCodeLine& line);
    // A speed-up with a lead time: it overtakes the queued moves by up to the lead time.
    void move_speed_up(const GCodeReader::GCodeLine& line, int speed);
    void queue_line(const GCodeReader& reader, const GCodeReader::GCodeLine& line,
                    QueuedLine queued);
    void drop_slower_commands(int min_speed, double within);
    // A line leaving the queue with a command that takes effect `offset` s after its start.
    void write_into_line(const QueuedLine& line, double offset, std::string_view command);
    // The same placement inside the queue, before, after or splitting queue_[position].
    void insert_into_line(size_t position, double offset, QueuedLine queued);
    // The first part of a G1 line split at the share `f`.
    std::string split_head(const QueuedLine& line, float f) const;
    void write_line(std::string_view text);
    std::string fan_command(int speed) const;

    float lead_time_ = 0;
    bool relative_e_ = false;
    bool overhangs_only_ = false;
    float kickstart_time_ = 0;
    GCodeFlavor flavor_ = gcfMarlinLegacy;
    GCodeReader reader_;
    ExtrusionRole role_ = ExtrusionRole::Custom;
    // mm/s.
    double speed_ = 1000.0 / 60;
    bool in_custom_gcode_ = false;
    // Fan speed last written (-1: none yet, so that the first command always reaches the
    // file), and last asked for by the input (percent; the fan starts off).
    int front_speed_ = -1;
    int back_speed_ = 0;
    // The command that ends a kick-start, still to be placed after `time` s of moves.
    struct PendingKickStart {
        std::string text;
        double time = -1;
        int speed = 0;
    } pending_kick_start_;
    std::deque<QueuedLine> queue_;
    double queued_time_ = 0;
    std::string output_;
};

} // namespace Plyvex
