#pragma once

// The time model of the G-code analyser: the machine limits and one look-ahead planner per
// time mode. Every accepted move becomes one block per enabled planner.

#include "engine/config/static/MachineEnvelopeConfig.hpp"
#include "engine/gcode/EstimateStatistics.hpp"
#include "engine/gcode/ModePlanner.hpp"

#include <algorithm>
#include <vector>

namespace Plyvex {

// What the planner needs of one move. Deltas are X, Y, Z, E in mm.
struct TimedMove {
    MoveType type = MoveType::Noop;
    std::array<double, 4> delta{};
    // mm/s.
    float feedrate = 0;
    ExtrusionRole role = ExtrusionRole::Undefined;
    uint32_t motion_line = 0;
    uint32_t layer_id = 0;
    bool in_start_gcode = false;
};

// The geometry of an arc move: its length in the X/Y plane, its radius and its unit
// tangents at both ends in the direction of travel.
struct TimedArc {
    float length = 0;
    float radius = 0;
    Point3f enter{};
    Point3f exit{};
};

struct TimeProcessor {
    enum Axis : size_t { X, Y, Z, E };

    bool no_filament_loaded = true;
    // Until the first move, limit commands change only the normal planner.
    bool stealth_limits_enabled = false;
    MachineEnvelopeConfig machine_limits;
    std::vector<float> filament_load_times;
    std::vector<float> filament_unload_times;
    bool disable_m73 = false;
    std::array<ModePlanner, time_mode_count> planners;

    // Entry `mode` of a limit list, its last entry when shorter, 0 when empty.
    static double limit(const ConfigOptionFloats& list, size_t mode) {
        const std::vector<double>& values = list.values;
        if (values.empty())
            return 0;
        return mode < values.size() ? values[mode] : values.back();
    }
    // The list of `axis` among one limit's four per-axis lists.
    static const ConfigOptionFloats& of_axis(Axis axis, const ConfigOptionFloats& x,
                                             const ConfigOptionFloats& y,
                                             const ConfigOptionFloats& z,
                                             const ConfigOptionFloats& e) {
        return axis == X ? x : axis == Y ? y : axis == Z ? z : e;
    }
    // Inline: the planner asks for them several times per block.
    float axis_speed_limit(size_t mode, Axis axis) const {
        const MachineEnvelopeConfig& l = machine_limits;
        return float(limit(of_axis(axis, l.machine_max_speed_x, l.machine_max_speed_y,
                                   l.machine_max_speed_z, l.machine_max_speed_e),
                           mode));
    }
    float axis_accel_limit(size_t mode, Axis axis) const {
        const MachineEnvelopeConfig& l = machine_limits;
        return float(limit(of_axis(axis, l.machine_max_acceleration_x, l.machine_max_acceleration_y,
                                   l.machine_max_acceleration_z, l.machine_max_acceleration_e),
                           mode));
    }
    float axis_jerk_limit(size_t mode, Axis axis) const {
        const MachineEnvelopeConfig& l = machine_limits;
        return float(limit(of_axis(axis, l.machine_max_jerk_x, l.machine_max_jerk_y,
                                   l.machine_max_jerk_z, l.machine_max_jerk_e),
                           mode));
    }
    float min_extrusion_feedrate(size_t mode, float feedrate) const {
        const ConfigOptionFloats& list = machine_limits.machine_min_extruding_rate;
        return list.values.empty() ? feedrate : std::max(feedrate, float(limit(list, mode)));
    }
    float min_travel_feedrate(size_t mode, float feedrate) const {
        const ConfigOptionFloats& list = machine_limits.machine_min_travel_rate;
        return list.values.empty() ? feedrate : std::max(feedrate, float(limit(list, mode)));
    }

    void add_straight_move(const TimedMove& move);
    // Plans every 256 queued blocks, keeping 64 for look-ahead.
    void add_arc_move(const TimedMove& move, const TimedArc& arc);

    // Every enabled planner times its whole queue, the first block taking `extra_time` more.
    void sync(float extra_time);
    void close_custom_gcode_interval(int type);
    // Seconds to unload `tool`: one shared value in the vendor dialect.
    float unload_time(size_t tool, bool vendor_dialect) const;
    float load_time(size_t tool, bool vendor_dialect) const;

    // Rewrites the finished file at `path` in one pass: the header placeholders become the
    // progress, time and layer-count lines, progress commands go ahead of the motion lines
    // (or existing ones are dropped when they are disabled) and a line-count trailer closes
    // it. The copy is written beside the file and renamed over it; on failure the file is
    // left as it was. `line_ends` receives the line-end offsets of the new file and the moves'
    // line numbers follow the lines added or removed before them. Throws RuntimeError.
    void post_process(const std::string& path, GCodeMoveList& moves, std::vector<size_t>& line_ends,
                      size_t layer_count, float filament_used, float extra_seconds) const;

    // Machine limits back to their defaults, only the normal planner enabled; disable_m73 stays.
    void reset();

private:
    // The jerk-limited junction speed between the previous and the current block.
    float junction_speed(size_t mode, const ModePlanner& planner) const;
    void finish_block(size_t mode, ModePlanner& planner, PlanBlock& block, float acceleration,
                      double distance);
};

} // namespace Plyvex
