#pragma once

// One queued move of the time planner with its trapezoidal speed profile.

#include "engine/gcode/GCodeMoveRecord.hpp"

#include <algorithm>
#include <cmath>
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

// Both run for every block of the planner's hot loop: inline, with the planner.
inline void PlanBlock::compute_profile() {
    const float a = acceleration;
    const float d = distance;
    const float entry = profile.entry;
    const float cruise = profile.cruise;
    const float exit = profile.exit;
    trapezoid.top_feedrate = cruise;
    float accelerate = a != 0 ? (cruise * cruise - entry * entry) / (2.f * a) : 0.f;
    float decelerate = a != 0 ? (exit * exit - cruise * cruise) / (-2.f * a) : 0.f;
    accelerate = std::max(accelerate, 0.f);
    decelerate = std::max(decelerate, 0.f);
    float cruising = d - accelerate - decelerate;
    if (cruising < 0) {
        // No room to cruise: meet the deceleration where the two ramps cross.
        accelerate = a != 0 ? (2.f * a * d - entry * entry + exit * exit) / (4.f * a) : 0.f;
        accelerate = std::clamp(accelerate, 0.f, d);
        trapezoid.top_feedrate = std::sqrt(std::max(0.f, 2.f * a * accelerate + entry * entry));
        cruising = 0;
    }
    trapezoid.accel_end = accelerate;
    trapezoid.decel_start = accelerate + cruising;
}

inline float PlanBlock::time() const {
    const float a = acceleration;
    const float entry = profile.entry;
    const float top = trapezoid.top_feedrate;
    float t = 0;
    if (a != 0) {
        t += (std::sqrt(std::max(0.f, entry * entry + 2.f * a * trapezoid.accel_end)) - entry) / a;
        t += (top -
              std::sqrt(std::max(0.f, top * top - 2.f * a * (distance - trapezoid.decel_start)))) /
             a;
    }
    if (top != 0)
        t += (trapezoid.decel_start - trapezoid.accel_end) / top;
    return t;
}

} // namespace Plyvex
