#include "engine/gcode/ModePlanner.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Plyvex {

void ModePlanner::reset() {
    enabled = false;
    acceleration = acceleration_cap = 0;
    retract_acceleration = retract_acceleration_cap = 0;
    travel_acceleration = travel_acceleration_cap = 0;
    extrusion_override = 1;
    time = 0;
    stop_points.clear();
    custom_interval = CustomInterval();
    blocks.clear();
    motion_line_times.clear();
    current = previous = MotionState();
    time_per_move_type.fill(0);
    time_per_role.fill(0);
    time_per_layer.clear();
    preparation_time = 0;
}

void ModePlanner::push(const PlanBlock& block) {
    previous = current;
    blocks.push_back(block);
}

void ModePlanner::forward_pass() {
    for (size_t i = 1; i < blocks.size(); ++i) {
        const PlanBlock& p = blocks[i - 1];
        PlanBlock& c = blocks[i];
        if (p.flags.reaches_top_speed || !(p.profile.entry < c.profile.entry))
            continue;
        const float v = std::min(c.profile.entry, std::sqrt(p.profile.entry * p.profile.entry +
                                                            2.f * p.acceleration * p.distance));
        if (v != c.profile.entry) {
            c.profile.entry = v;
            c.flags.profile_stale = true;
        }
    }
}

void ModePlanner::reverse_pass() {
    for (size_t i = blocks.size() - 1; i-- > 0;) {
        PlanBlock& c = blocks[i];
        const PlanBlock& next = blocks[i + 1];
        if (c.profile.entry == c.entry_speed_limit)
            continue;
        if (!c.flags.reaches_top_speed && c.entry_speed_limit > next.profile.entry)
            c.profile.entry =
                std::min(c.entry_speed_limit, std::sqrt(next.profile.entry * next.profile.entry +
                                                        2.f * c.acceleration * c.distance));
        else
            c.profile.entry = c.entry_speed_limit;
        c.flags.profile_stale = true;
    }
}

void ModePlanner::recompute_profiles() {
    for (size_t i = 0; i + 1 < blocks.size(); ++i) {
        PlanBlock& c = blocks[i];
        const PlanBlock& next = blocks[i + 1];
        if (!c.flags.profile_stale && !next.flags.profile_stale)
            continue;
        PlanBlock copy = c;
        copy.profile.exit = next.profile.entry;
        copy.compute_profile();
        c.trapezoid = copy.trapezoid;
        c.flags.profile_stale = false;
    }
    PlanBlock& last = blocks.back();
    last.profile.exit = last.rest_speed;
    last.compute_profile();
    last.flags.profile_stale = false;
}

void ModePlanner::book(const PlanBlock& block, float t) {
    time += t;
    custom_interval.running += t;
    if (block.move_type != MoveType::Travel || !block.flags.in_start_block)
        time_per_move_type[size_t(block.move_type)] += t;
    time_per_role[size_t(block.role)] += t;
    if (time_per_layer.size() < block.layer_id)
        time_per_layer.resize(block.layer_id, 0.f);
    time_per_layer[block.layer_id - 1] += t;
    if (block.flags.in_start_block)
        preparation_time += t;
    motion_line_times.push_back({block.motion_line, time});
    const auto stop = std::lower_bound(
        stop_points.begin(), stop_points.end(), block.motion_line,
        [](const MotionLineTime& point, uint32_t line) { return point.motion_line < line; });
    if (stop != stop_points.end() && stop->motion_line == block.motion_line)
        stop->elapsed = time;
}

void ModePlanner::settle(size_t blocks_to_keep, float extra_time) {
    if (!enabled)
        return;
    // A dwell or tool change met before two moves are queued still takes its time.
    if (blocks.empty()) {
        time += extra_time;
        custom_interval.running += extra_time;
        return;
    }
    forward_pass();
    reverse_pass();
    recompute_profiles();
    const size_t timed = blocks.size() > blocks_to_keep ? blocks.size() - blocks_to_keep : 0;
    for (size_t i = 0; i < timed; ++i)
        book(blocks[i], blocks[i].time() + (i == 0 ? extra_time : 0.f));
    blocks.erase(blocks.begin(), blocks.begin() + std::ptrdiff_t(timed));
}

} // namespace Plyvex
