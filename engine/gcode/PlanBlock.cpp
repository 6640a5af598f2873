/*
 * Turns a move's entry, cruise and exit speeds into the distances where its ramps end and begin,
 * then adds up the seconds of the three phases from them, so the trapezoid must be computed before
 * the time is asked for.
 */
#include "engine/gcode/PlanBlock.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

void PlanBlock::compute_profile() {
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
    // With both end speeds 0, cruise 100, acceleration 1000 and 6 mm, the two 5 mm ramps don't
    // fit; they meet at 3 mm, peaking near 77.5.
    if (cruising < 0) {
        // No room to cruise: meet the deceleration where the two ramps cross.
        accelerate = a != 0 ? (2.f * a * d - entry * entry + exit * exit) / (4.f * a) : 0.f;
        // A block too short to reach its exit speed puts the crossing outside it, hence the
        // limits.
        accelerate = std::clamp(accelerate, 0.f, d);
        trapezoid.top_feedrate = std::sqrt(std::max(0.f, 2.f * a * accelerate + entry * entry));
        cruising = 0;
    }
    trapezoid.accel_end = accelerate;
    trapezoid.decel_start = accelerate + cruising;
}

float PlanBlock::time() const {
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
