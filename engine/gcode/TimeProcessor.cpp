/*
 * Turns straight and arc moves into blocks for one look-ahead planner per time mode and sums up
 * the time those planners report. A move is given a feedrate, axis velocities and an acceleration
 * that are lowered step by step to the machine's limits, then finish_block derives its rest,
 * junction and reachable speeds and pushes it. Each step reads what the one before it left in
 * planner.current, so their order matters. Limits are read from per-mode copies, which are rebuilt
 * before a move once they are marked stale. Filament change times come from separate lists that
 * the planners do not use.
 */
#include "engine/gcode/TimeProcessor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plyvex {

namespace {

constexpr std::array<TimeProcessor::Axis, 4> all_axes = {TimeProcessor::X, TimeProcessor::Y,
                                                         TimeProcessor::Z, TimeProcessor::E};

// A tool beyond the end of the list takes the first entry, so a list of one value serves every
// tool. With two entries, tool 5 gets entry 0. This differs from limit, which falls back to the
// last entry.
float select_time(const std::vector<float>& times, size_t tool) {
    if (times.empty())
        return 0;
    return tool < times.size() ? times[tool] : times.front();
}

} // namespace

void TimeProcessor::refresh_limits() {
    const MachineEnvelopeConfig& l = machine_limits_;
    // The results are in the order X, Y, Z, E because the arrays are later indexed by Axis.
    const auto per_axis = [](const ConfigOptionFloats& x, const ConfigOptionFloats& y,
                             const ConfigOptionFloats& z, const ConfigOptionFloats& e,
                             size_t mode) {
        return std::array<float, 4>{float(limit(x, mode)), float(limit(y, mode)),
                                    float(limit(z, mode)), float(limit(e, mode))};
    };
    const auto minimum = [](const ConfigOptionFloats& list, size_t mode) {
        return list.values.empty() ? -std::numeric_limits<float>::infinity()
                                   : float(limit(list, mode));
    };
    for (size_t m = 0; m < time_mode_count; ++m) {
        ModeLimits& limits = mode_limits_[m];
        limits.speed = per_axis(l.machine_max_speed_x, l.machine_max_speed_y, l.machine_max_speed_z,
                                l.machine_max_speed_e, m);
        limits.acceleration =
            per_axis(l.machine_max_acceleration_x, l.machine_max_acceleration_y,
                     l.machine_max_acceleration_z, l.machine_max_acceleration_e, m);
        limits.jerk = per_axis(l.machine_max_jerk_x, l.machine_max_jerk_y, l.machine_max_jerk_z,
                               l.machine_max_jerk_e, m);
        limits.min_extruding = minimum(l.machine_min_extruding_rate, m);
        limits.min_travel = minimum(l.machine_min_travel_rate, m);
        // An empty list reads as 0 through limit, so an absent value and an explicit 0 or negative
        // one all end at the fallback. The three accelerations are therefore always above zero.
        const auto positive_or = [m](const ConfigOptionFloats& list, float fallback) {
            const float value = float(limit(list, m));
            return value > 0 ? value : fallback;
        };
        limits.print_acceleration =
            positive_or(l.machine_max_acceleration_extruding, default_print_acceleration);
        limits.retract_acceleration =
            positive_or(l.machine_max_acceleration_retracting, default_print_acceleration);
        limits.travel_acceleration =
            positive_or(l.machine_max_acceleration_travel, default_travel_acceleration);
    }
    // Clearing the flag ends the validity of any reference taken earlier from edit_machine_limits:
    // a write through it after this point is not picked up until that method is called again.
    limits_stale_ = false;
}

// This and finish_block run for every block, called from this file only: inline.
inline float TimeProcessor::junction_speed(const ModeLimits& limits, const ModePlanner& planner) {
    const MotionState& prev = planner.previous;
    const MotionState& curr = planner.current;
    // With nothing queued, or after a move that all but stood still, there is no motion to carry
    // over and the block may only start at its own rest speed.
    if (planner.blocks.empty() || !(prev.feedrate > 0.0001f))
        return curr.rest_speed;

    // A faster previous move is scaled down to the speed of the current one before the two are
    // compared. For 100 followed by 50, k is 0.5 and the exit is taken at 50, so a straight
    // continuation shows no jerk from the change of feedrate.
    const bool larger = prev.feedrate > curr.feedrate;
    const float k = larger ? curr.feedrate / prev.feedrate : prev.feedrate / curr.feedrate;
    float vmax = std::min(prev.feedrate, curr.feedrate);
    float f = 1;
    bool limited = false;

    std::array<float, 3> jerk{};
    for (size_t i = 0; i < 3; ++i) {
        float exit = prev.feedrate * prev.end_heading[i];
        if (larger)
            exit *= k;
        jerk[i] = std::abs(curr.feedrate * curr.start_heading[i] - exit);
    }
    for (size_t i = 0; i < 3; ++i) {
        const float max_jerk = limits.jerk[i];
        // An axis over its limit lowers the common factor f, which scales the whole junction speed
        // and so keeps the direction. If only X is over, with a jerk of 20 against a limit of 10,
        // f becomes 0.5 and a junction speed of 50 drops to 25.
        if (jerk[i] > max_jerk) {
            f *= max_jerk / jerk[i];
            limited = true;
            for (size_t later = i + 1; later < 3; ++later)
                jerk[later] *= f;
        }
    }

    // The extruder is handled apart from X, Y and Z because its speed is not part of the heading.
    // Its velocities are taken from axis_velocity, which includes the extrusion override, and are
    // first slowed by the factor the other axes have already imposed.
    float exit_speed = float(prev.axis_velocity[E]);
    if (larger)
        exit_speed *= k;
    float entry_speed = float(curr.axis_velocity[E]);
    if (limited) {
        exit_speed *= f;
        entry_speed *= f;
    }
    // Speeds of the same sign count with their difference, opposite ones with the larger of the
    // two. An exit of 5 and an entry of 2 give 3; an exit of 3 and an entry of -2 also give 3, not
    // 5.
    float e_jerk;
    if (exit_speed > entry_speed)
        // Coasting, or a reversal of the extruder.
        e_jerk = (entry_speed > 0 || exit_speed < 0) ? exit_speed - entry_speed
                                                     : std::max(exit_speed, -entry_speed);
    else
        e_jerk = (entry_speed < 0 || exit_speed > 0) ? entry_speed - exit_speed
                                                     : std::max(-exit_speed, entry_speed);
    const float max_e_jerk = limits.jerk[E];
    if (e_jerk > max_e_jerk) {
        f *= max_e_jerk / e_jerk;
        limited = true;
    }

    if (limited) {
        vmax *= f;
        // When both moves could stop or start at about this speed anyway, slowing for the junction
        // gains nothing, so the current rest speed is used. With a vmax of 10 and rest speeds of
        // 10 and 12 the result is 12.
        if (prev.rest_speed > 0.99f * vmax && curr.rest_speed > 0.99f * vmax)
            vmax = curr.rest_speed;
    }
    return vmax;
}

// The caller must have filled in the feedrate, headings and axis speeds of planner.current and
// applied the speed caps, since all speeds below are derived from them.
inline void TimeProcessor::finish_block(const ModeLimits& limits, ModePlanner& planner,
                                        PlanBlock& block, float acceleration, double distance) {
    MotionState& curr = planner.current;
    // The rest speed is the feedrate from which the move may start or stop at once, lowered to the
    // smallest jerk limit among the axes that exceed theirs. It has to be known before
    // junction_speed, which reads it.
    curr.rest_speed = curr.feedrate;
    for (Axis a : all_axes) {
        const float max_jerk = limits.jerk[a];
        if (curr.axis_speed[a] > max_jerk)
            curr.rest_speed = std::min(curr.rest_speed, max_jerk);
    }
    const float vmax = junction_speed(limits, planner);
    const float s = curr.rest_speed;
    // This is v² = s² + 2ad: the highest speed from which the block can still brake to s within
    // its length. With s = 10, an acceleration of 1000 and 2 mm it is about 64, so a junction
    // speed of 80 is cut to 64 in the profile.
    const float reachable = std::sqrt(std::max(0.f, s * s + 2.f * acceleration * float(distance)));
    block.acceleration = acceleration;
    block.profile = {std::min(vmax, reachable), curr.feedrate, s};
    // The limit keeps the uncut junction speed, while the profile above holds the entry speed cut
    // to what the length allows.
    block.entry_speed_limit = vmax;
    block.rest_speed = s;
    // The reach is measured from the rest speed, so a set flag means the feedrate can be attained
    // even when the block starts that slowly.
    block.flags.reaches_top_speed = reachable >= curr.feedrate;
    // The trapezoid waits for the exit speed, which the planner sets before the block is timed.
    block.flags.profile_stale = true;
    planner.push(block);
}

namespace {

PlanBlock new_block(const TimedMove& move, double distance) {
    PlanBlock block;
    block.move_type = move.type;
    // A travel drops whatever role it carried, except Custom, which is kept so that the move still
    // counts as custom G-code.
    block.role = move.type == MoveType::Travel && move.role != ExtrusionRole::Custom
                     ? ExtrusionRole::Undefined
                     : move.role;
    block.motion_line = move.motion_line;
    // Moves before the first layer have id 0 and are counted with layer 1.
    block.layer_id = std::max<uint32_t>(1, move.layer_id);
    block.distance = float(distance);
    block.flags.in_start_block = move.in_start_gcode;
    return block;
}

// The planner's acceleration, or the machine's when none was ever set.
float set_or(float acceleration, float machine) {
    return acceleration > 0 ? acceleration : machine;
}

// Scales the current feedrate so that no axis exceeds its speed limit.
void cap_axis_speeds(const TimeProcessor::ModeLimits& limits, MotionState& curr) {
    // One factor for all axes keeps the direction of the move. X at 200 against a limit of 100
    // gives 0.5 and halves every axis and the feedrate. A limit of 0 means no cap; without that
    // test it would bring the move to a halt.
    float f = 1;
    for (TimeProcessor::Axis a : all_axes) {
        const float max_speed = limits.speed[a];
        if (curr.axis_speed[a] != 0 && max_speed != 0)
            f = std::min(f, max_speed / float(curr.axis_speed[a]));
    }
    curr.feedrate *= f;
    if (f < 1)
        for (TimeProcessor::Axis a : all_axes) {
            curr.axis_velocity[a] *= f;
            curr.axis_speed[a] *= f;
        }
}

} // namespace

void TimeProcessor::add_straight_move(const TimedMove& move) {
    const auto& d = move.delta;
    const double xyz = std::sqrt(d[X] * d[X] + d[Y] * d[Y] + d[Z] * d[Z]);
    // A move of the extruder alone is measured by its filament length. At least one delta must be
    // non-zero, because the distance is a divisor from here on.
    const double distance = xyz > 0 ? xyz : std::abs(d[E]);
    const double inv = 1. / distance;
    // Unit vector of the move in space, zero for a move of the extruder alone; the same in
    // every mode.
    const Point3f heading = xyz == 0
                                ? Point3f{0, 0, 0}
                                : Point3f{float(d[X] / xyz), float(d[Y] / xyz), float(d[Z] / xyz)};
    if (limits_stale_)
        refresh_limits();
    for (size_t m = 0; m < time_mode_count; ++m) {
        ModePlanner& planner = planners[m];
        if (!planner.enabled)
            continue;
        const ModeLimits& limits = mode_limits_[m];
        MotionState& curr = planner.current;
        // The minimum is chosen by whether E moves, not by the type of the move, and it can only
        // raise the feedrate.
        curr.feedrate =
            std::max(move.feedrate, d[E] != 0 ? limits.min_extruding : limits.min_travel);
        curr.start_heading = curr.end_heading = heading;
        PlanBlock block = new_block(move, distance);

        // Cornering: the speed at which the centripetal acceleration on the circle that the
        // corner implies reaches the planner's acceleration.
        const Point3f& ph = planner.previous.end_heading;
        const Point3f& ch = curr.start_heading;
        if ((ph[0] != 0 || ph[1] != 0) && (ch[0] != 0 || ch[1] != 0)) {
            const float pl = std::sqrt(ph[0] * ph[0] + ph[1] * ph[1]);
            const float cl = std::sqrt(ch[0] * ch[0] + ch[1] * ch[1]);
            const float px = ph[0] / pl, py = ph[1] / pl, cx = ch[0] / cl, cy = ch[1] / cl;
            // The distance between the two unit vectors is 2·sin(θ/2), so the upper bound of 0.5
            // admits turns up to about 29 degrees. Sharper corners are left to the jerk limits in
            // junction_speed, and nearly straight ones need no limit.
            const float delta = std::sqrt((cx - px) * (cx - px) + (cy - py) * (cy - py));
            if (delta > 0.00001f && delta < 0.5f) {
                const float theta = std::atan2(px * cy - py * cx, px * cx + py * cy);
                // The divisor is sin(θ/2) by the half-angle formula. A 1 mm segment turning by 0.1
                // rad gives a radius of about 10 mm, and an acceleration of 1000 then allows 100
                // mm/s. If the cosine rounds to 1, the radius is infinite and the feedrate stays
                // as it is.
                const float r = float(std::sqrt(d[X] * d[X] + d[Y] * d[Y]) * 0.5) /
                                std::sqrt((1.f - std::cos(theta)) * 0.5f);
                curr.feedrate = std::min(
                    curr.feedrate,
                    std::sqrt(set_or(planner.acceleration, limits.print_acceleration) * r));
            }
        }

        for (Axis a : all_axes) {
            // The override is applied before the caps, so the extruder's speed limit is tested
            // against the overridden speed.
            curr.axis_velocity[a] = curr.feedrate * d[a] * inv;
            if (a == E)
                curr.axis_velocity[a] *= planner.extrusion_override;
            curr.axis_speed[a] = std::abs(curr.axis_velocity[a]);
        }
        cap_axis_speeds(limits, curr);

        float acceleration = move.type == MoveType::Travel
                                 ? set_or(planner.travel_acceleration, limits.travel_acceleration)
                             : (d[X] == 0 && d[Y] == 0 && d[Z] == 0)
                                 ? set_or(planner.retract_acceleration, limits.retract_acceleration)
                                 : set_or(planner.acceleration, limits.print_acceleration);
        // Each axis is tested with the value already lowered for the axes before it. With 1500 and
        // an X share of 0.8, X would need 1200; a limit of 1000 brings the whole move down to
        // 1250.
        for (Axis a : all_axes) {
            const float share = float(std::abs(d[a]) * inv);
            const float max_accel = limits.acceleration[a];
            if (acceleration * share > max_accel)
                acceleration = max_accel / share;
        }
        finish_block(limits, planner, block, acceleration, distance);
    }
}

void TimeProcessor::add_arc_move(const TimedMove& move, const TimedArc& arc) {
    const auto& d = move.delta;
    // The path is treated as a helix unrolled into a right triangle of plane length and rise. One
    // of the two must be non-zero, as both shares divide by the result.
    const double distance = std::sqrt(double(arc.length) * arc.length + d[Z] * d[Z]);
    const float plane_share = float(arc.length / distance);
    const float z_share = float(std::abs(d[Z]) / distance);
    if (limits_stale_)
        refresh_limits();
    for (size_t m = 0; m < time_mode_count; ++m) {
        ModePlanner& planner = planners[m];
        if (!planner.enabled)
            continue;
        const ModeLimits& limits = mode_limits_[m];
        MotionState& curr = planner.current;
        curr.feedrate =
            std::max(move.feedrate,
                     move.type == MoveType::Travel ? limits.min_travel : limits.min_extruding);
        curr.start_heading = arc.enter;
        curr.end_heading = arc.exit;
        PlanBlock block = new_block(move, distance);

        // Centripetal limit on the arc itself.
        const float print_acceleration = set_or(planner.acceleration, limits.print_acceleration);
        // Only the in-plane part of the speed bends, so the limit is divided by its share to give
        // a feedrate along the path. An acceleration of 1000 on a 10 mm radius allows 100 in the
        // plane, or 125 overall at a share of 0.8. The test avoids dividing by a share of 0.
        if (arc.length > 0)
            curr.feedrate =
                std::min(curr.feedrate, std::sqrt(print_acceleration * arc.radius) / plane_share);

        // The direction turns along an arc, so X and Y are each charged with the full in-plane
        // speed, the most either one can reach.
        curr.axis_velocity[X] = curr.axis_velocity[Y] = curr.feedrate * plane_share;
        curr.axis_velocity[Z] = curr.feedrate * d[Z] / distance;
        curr.axis_velocity[E] = curr.feedrate * d[E] / distance * planner.extrusion_override;
        for (Axis a : all_axes)
            curr.axis_speed[a] = std::abs(curr.axis_velocity[a]);
        cap_axis_speeds(limits, curr);

        float acceleration = move.type == MoveType::Travel
                                 ? set_or(planner.travel_acceleration, limits.travel_acceleration)
                                 : print_acceleration;
        const std::array<float, 3> shares = {plane_share, plane_share, z_share};
        // X and Y again count with the full in-plane share, and a limit of 0 leaves the
        // acceleration alone.
        for (Axis a : {X, Y, Z}) {
            const float max_accel = limits.acceleration[a];
            if (max_accel != 0 && acceleration * shares[a] > max_accel)
                acceleration = max_accel / shares[a];
        }
        finish_block(limits, planner, block, acceleration, distance);
        if (planner.queued() > 256)
            planner.settle(ModePlanner::look_ahead_blocks, 0);
    }
}

void TimeProcessor::sync(float extra_time) {
    for (ModePlanner& planner : planners)
        planner.settle(0, extra_time);
}

// Not a plain read: settling moves the planners forward, leaving only the look-ahead blocks
// untimed. The result adds the modes together, so 100 s in one and 120 s in the other give 220.
float TimeProcessor::elapsed_time() {
    float elapsed = 0;
    for (ModePlanner& planner : planners) {
        planner.settle(ModePlanner::look_ahead_blocks, 0);
        for (const float t : planner.time_per_layer)
            elapsed += t;
    }
    return std::max(0.f, elapsed);
}

void TimeProcessor::close_custom_gcode_interval(int type) {
    for (ModePlanner& planner : planners) {
        if (!planner.enabled)
            continue;
        planner.custom_interval.active = true;
        // The whole queue is settled before the running time is read, since blocks still queued
        // have not been timed yet. An interval that took no time is not recorded.
        planner.settle(0, 0);
        if (planner.custom_interval.running != 0) {
            planner.custom_interval.list.push_back({type, planner.custom_interval.running});
            planner.custom_interval.running = 0;
        }
    }
}

// Nothing has to be unloaded while no_filament_loaded is set, as it is after reset. load_time has
// no such exception, so the first load is charged.
float TimeProcessor::unload_time(size_t tool, bool vendor_dialect) const {
    if (no_filament_loaded)
        return 0;
    return vendor_dialect ? select_time(filament_unload_times, 0)
                          : select_time(filament_unload_times, tool);
}

float TimeProcessor::load_time(size_t tool, bool vendor_dialect) const {
    return select_time(filament_load_times, vendor_dialect ? 0 : tool);
}

void TimeProcessor::reset() {
    no_filament_loaded = true;
    machine_limits_ = MachineEnvelopeConfig();
    // The limits are replaced here without going through edit_machine_limits, so the flag must be
    // set by hand or the next move would use the old copies.
    limits_stale_ = true;
    filament_load_times.clear();
    filament_unload_times.clear();
    for (ModePlanner& planner : planners)
        planner.reset();
    // Enabled after the loop so that the planner's own reset cannot undo it.
    planners[size_t(TimeMode::Normal)].enabled = true;
}

} // namespace Plyvex
