#pragma once

// The time model of the G-code analyser: the machine limits and one look-ahead planner per
// time mode. Every accepted move becomes one block per enabled planner.

#include "engine/config/static/MachineEnvelopeConfig.hpp"
#include "engine/gcode/EstimateStatistics.hpp"
#include "engine/gcode/ModePlanner.hpp"

#include <array>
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
    const MachineEnvelopeConfig& machine_limits() const { return machine_limits_; }
    // For a change of the limits: the planners take them again before the next move.
    MachineEnvelopeConfig& edit_machine_limits() {
        limits_stale_ = true;
        return machine_limits_;
    }

    void add_straight_move(const TimedMove& move);
    // Plans every 256 queued blocks, keeping 64 for look-ahead.
    void add_arc_move(const TimedMove& move, const TimedArc& arc);

    // Every enabled planner times its whole queue, the first block taking `extra_time` more.
    void sync(float extra_time);
    // Seconds of print time planned so far in both modes; the planners time all but their
    // last look-ahead blocks first.
    float elapsed_time();
    void close_custom_gcode_interval(int type);
    // Seconds to unload `tool`: one shared value in the vendor dialect.
    float unload_time(size_t tool, bool vendor_dialect) const;
    float load_time(size_t tool, bool vendor_dialect) const;

    // Rewrites the finished file at `path` in one pass: the header placeholders become the
    // progress, time and layer-count lines, progress commands go ahead of the motion lines
    // (or existing ones are dropped when they are disabled) and a line-count trailer closes
    // it. The copy is written beside the file and renamed over it; on failure the file is
    // left as it was, but for a `scratch` file: that one is removed once read, while the copy
    // reaches the disk. `line_ends` (may be null) receives the line-end offsets of the new
    // file and the moves' line numbers follow the lines added or removed before them. Throws
    // RuntimeError.
    void post_process(const std::string& path, GCodeMoveList& moves, std::vector<size_t>* line_ends,
                      size_t layer_count, float filament_used, float extra_seconds,
                      bool scratch) const;

    // Machine limits back to their defaults, only the normal planner enabled; disable_m73 stays.
    void reset();

    // The limits of one time mode as a block reads them, indexed by Axis.
    struct ModeLimits {
        std::array<float, 4> speed{};
        std::array<float, 4> acceleration{};
        std::array<float, 4> jerk{};
        // Minimum feedrates; -infinity for an empty list, which then never raises one.
        float min_extruding = 0;
        float min_travel = 0;
        // What a planner acceleration of 0 stands for (a file without a configuration and
        // without M204 never sets one): the machine's limit, else the firmware default.
        float print_acceleration = 0;
        float retract_acceleration = 0;
        float travel_acceleration = 0;
    };
    // The firmware defaults of a machine without acceleration limits, mm/s².
    static constexpr float default_print_acceleration = 1500.f;
    static constexpr float default_travel_acceleration = 1250.f;

private:
    // The limits of every mode from machine_limits_, when an edit made them stale.
    void refresh_limits();
    // The jerk-limited junction speed between the previous and the current block.
    static float junction_speed(const ModeLimits& limits, const ModePlanner& planner);
    static void finish_block(const ModeLimits& limits, ModePlanner& planner, PlanBlock& block,
                             float acceleration, double distance);

    MachineEnvelopeConfig machine_limits_;
    // Every block reads a dozen limits: copies of the option lists' entries spare the lookups.
    std::array<ModeLimits, time_mode_count> mode_limits_{};
    bool limits_stale_ = true;
};

} // namespace Plyvex
