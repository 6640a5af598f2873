#pragma once

// One queued move of the time planner with its trapezoidal speed profile.

#include "engine/gcode/GCodeMoveRecord.hpp"

#include <cstdint>

namespace Plyvex {

struct PlanBlock {
    struct Flags {
        bool profile_stale = false;
        bool reaches_top_speed = false;
        bool in_start_block = false;
    };
    struct Profile {
        float entry = 0;
        float cruise = 0;
        float exit = 0;
    };
    struct Trapezoid {
        // Distances along the block, mm.
        float accel_end = 0;
        float decel_start = 0;
        float top_feedrate = 0;
    };

    MoveType move_type = MoveType::Noop;
    ExtrusionRole role = ExtrusionRole::Undefined;
    uint32_t motion_line = 0;
    uint32_t layer_id = 0;
    float distance = 0;
    float acceleration = 0;
    float entry_speed_limit = 0;
    float rest_speed = 0;
    Flags flags;
    Profile profile;
    Trapezoid trapezoid;

    // The trapezoid from the profile, its acceleration and distance.
    void compute_profile();
    // Seconds the trapezoid takes; a phase whose divisor is 0 counts 0.
    float time() const;
};

} // namespace Plyvex
