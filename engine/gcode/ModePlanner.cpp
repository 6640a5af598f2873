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
    planned_.clear();
    planned_count_ = 0;
    forwarded_ = 0;
    next_prefix_check_ = 1024;
    current = previous = MotionState();
    time_per_move_type.fill(0);
    time_per_role.fill(0);
    time_per_layer.clear();
    preparation_time = 0;
}

void ModePlanner::push(const PlanBlock& block) {
    previous = current;
    blocks.push_back(block);
    // The forward step of a block reads only its predecessor, which no longer changes
    // before the reverse pass of the next settle, so it is taken as the block arrives.
    if (forwarded_ == 0)
        forwarded_ = 1;
    forward_pass();
    if (blocks.size() >= next_prefix_check_)
        plan_fixed_prefix();
}

void ModePlanner::make_room(size_t count) {
    // The planned runs stay few; every block takes an entry here.
    if (motion_line_times.capacity() - motion_line_times.size() < count)
        motion_line_times.reserve(
            std::max(motion_line_times.size() + count, 2 * motion_line_times.capacity()));
}

namespace {

void forward_step(const PlanBlock& p, PlanBlock& c) {
    if (p.flags.reaches_top_speed || !(p.profile.entry < c.profile.entry))
        return;
    const float v = std::min(c.profile.entry, std::sqrt(p.profile.entry * p.profile.entry +
                                                        2.f * p.acceleration * p.distance));
    if (v != c.profile.entry) {
        c.profile.entry = v;
        c.flags.profile_stale = true;
    }
}

void reverse_step(PlanBlock& c, float next_entry) {
    if (c.profile.entry == c.entry_speed_limit)
        return;
    if (!c.flags.reaches_top_speed && c.entry_speed_limit > next_entry)
        c.profile.entry =
            std::min(c.entry_speed_limit,
                     std::sqrt(next_entry * next_entry + 2.f * c.acceleration * c.distance));
    else
        c.profile.entry = c.entry_speed_limit;
    c.flags.profile_stale = true;
}

void recompute_step(PlanBlock& c, float next_entry, bool next_stale) {
    if (!c.flags.profile_stale && !next_stale)
        return;
    // The block keeps its own exit speed; only the trapezoid follows the next entry.
    const float own_exit = c.profile.exit;
    c.profile.exit = next_entry;
    c.compute_profile();
    c.profile.exit = own_exit;
    c.flags.profile_stale = false;
}

} // namespace

// This, add_planned and book run for every block, called from this file only: inline.
inline void ModePlanner::forward_pass() {
    for (size_t i = std::max<size_t>(forwarded_, 1); i < blocks.size(); ++i)
        forward_step(blocks[i - 1], blocks[i]);
    forwarded_ = blocks.size();
}

void ModePlanner::reverse_pass() {
    for (size_t i = blocks.size() - 1; i-- > 0;)
        reverse_step(blocks[i], blocks[i + 1].profile.entry);
}

void ModePlanner::recompute_profiles() {
    for (size_t i = 0; i + 1 < blocks.size(); ++i)
        recompute_step(blocks[i], blocks[i + 1].profile.entry, blocks[i + 1].flags.profile_stale);
    PlanBlock& last = blocks.back();
    last.profile.exit = last.rest_speed;
    last.compute_profile();
    last.flags.profile_stale = false;
}

void ModePlanner::plan_fixed_prefix() {
    // A block that is not the last of the queue at the settle leaves the reverse pass at its
    // speed limit when it reaches its top speed or already enters at that limit, whatever
    // follows: the blocks ahead of it plan the same now as at the settle. Enough blocks stay
    // behind it that no settle keeping the look-ahead blocks could keep it or the ones ahead.
    size_t fixed = 0;
    for (size_t i = blocks.size() - look_ahead_blocks - 1; i > 0; --i) {
        const PlanBlock& b = blocks[i];
        if (b.flags.reaches_top_speed || b.profile.entry == b.entry_speed_limit) {
            fixed = i;
            break;
        }
    }
    if (fixed == 0) {
        next_prefix_check_ = 2 * blocks.size();
        return;
    }
    const PlanBlock& b = blocks[fixed];
    float next_entry = b.entry_speed_limit;
    bool next_stale = b.profile.entry == b.entry_speed_limit ? b.flags.profile_stale : true;
    for (size_t i = fixed; i-- > 0;) {
        reverse_step(blocks[i], next_entry);
        next_entry = blocks[i].profile.entry;
    }
    next_entry = b.entry_speed_limit;
    for (size_t i = 0; i < fixed; ++i) {
        const bool last = i + 1 == fixed;
        recompute_step(blocks[i], last ? next_entry : blocks[i + 1].profile.entry,
                       last ? next_stale : blocks[i + 1].flags.profile_stale);
    }
    for (size_t i = 0; i < fixed; ++i) {
        const PlanBlock& block = blocks[i];
        add_planned(block);
        motion_line_times.push_back({block.motion_line, block.time()});
    }
    blocks.erase(blocks.begin(), blocks.begin() + std::ptrdiff_t(fixed));
    forwarded_ -= fixed;
    next_prefix_check_ = std::max<size_t>(1024, 2 * blocks.size());
}

inline void ModePlanner::add_planned(const PlanBlock& block) {
    ++planned_count_;
    if (!planned_.empty()) {
        PlannedRun& last = planned_.back();
        if (last.layer_id == block.layer_id && last.move_type == block.move_type &&
            last.role == block.role && last.in_start_block == block.flags.in_start_block) {
            ++last.count;
            return;
        }
    }
    planned_.push_back(
        {block.layer_id, 1, block.move_type, block.role, block.flags.in_start_block});
}

inline void ModePlanner::book(MoveType move_type, ExtrusionRole role, uint32_t layer_id,
                              bool in_start_block, MotionLineTime& entry, float t) {
    // Limits a foreign file sets (negative accelerations, speeds or jerks) can give a block a
    // negative or undefined time: the machine cannot gain time, so it counts nothing.
    if (!(t > 0))
        t = 0;
    time += t;
    custom_interval.running += t;
    if (move_type != MoveType::Travel || !in_start_block)
        time_per_move_type[size_t(move_type)] += t;
    time_per_role[size_t(role)] += t;
    if (time_per_layer.size() < layer_id)
        time_per_layer.resize(layer_id, 0.f);
    time_per_layer[layer_id - 1] += t;
    if (in_start_block)
        preparation_time += t;
    entry.elapsed = time;
    const uint32_t motion_line = entry.motion_line;
    const auto stop = std::lower_bound(
        stop_points.begin(), stop_points.end(), motion_line,
        [](const MotionLineTime& point, uint32_t line) { return point.motion_line < line; });
    if (stop != stop_points.end() && stop->motion_line == motion_line)
        stop->elapsed = time;
}

void ModePlanner::settle(size_t blocks_to_keep, float extra_time) {
    if (!enabled)
        return;
    // A dwell or tool change met before two moves are queued still takes its time.
    if (blocks.empty()) {
        if (extra_time > 0) {
            time += extra_time;
            custom_interval.running += extra_time;
        }
        return;
    }
    forward_pass();
    reverse_pass();
    recompute_profiles();
    // The planned blocks come first and are always timed: more than the look-ahead blocks
    // follow them.
    const size_t timed = queued() > blocks_to_keep ? queued() - blocks_to_keep : 0;
    float extra = extra_time;
    size_t next_planned = motion_line_times.size() - planned_count_;
    for (const PlannedRun& run : planned_)
        for (uint32_t k = 0; k < run.count; ++k) {
            MotionLineTime& entry = motion_line_times[next_planned++];
            book(run.move_type, run.role, run.layer_id, run.in_start_block, entry,
                 entry.elapsed + extra);
            extra = 0;
        }
    const size_t timed_blocks = timed - planned_count_;
    for (size_t i = 0; i < timed_blocks; ++i) {
        const PlanBlock& block = blocks[i];
        motion_line_times.push_back({block.motion_line, 0});
        book(block.move_type, block.role, block.layer_id, block.flags.in_start_block,
             motion_line_times.back(), block.time() + extra);
        extra = 0;
    }
    planned_.clear();
    planned_count_ = 0;
    blocks.erase(blocks.begin(), blocks.begin() + std::ptrdiff_t(timed_blocks));
    // The blocks kept were planned backwards: the next settle takes them forward again.
    forwarded_ = 0;
    next_prefix_check_ = 1024;
}

} // namespace Plyvex
