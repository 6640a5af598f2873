#pragma once

// The look-ahead planner of one time mode: a queue of blocks planned forward and backward
// like a printer firmware does, timed at synchronisation points, with the sums per move
// type, role and layer.

#include "engine/gcode/PlanBlock.hpp"
#include "engine/utils/HugePageAllocator.hpp"

#include <array>
#include <string>
#include <vector>

namespace Plyvex {

struct MotionState {
    float feedrate = 0;
    float rest_speed = 0;
    // X, Y, Z, E; signed.
    std::array<double, 4> axis_velocity{};
    std::array<double, 4> axis_speed{};
    Point3f start_heading{};
    Point3f end_heading{};
};

struct MotionLineTime {
    uint32_t motion_line = 0;
    float elapsed = 0;
};

struct ModePlanner {
    struct CustomInterval {
        struct Entry {
            int type = 0;
            float time = 0;
        };
        bool active = false;
        float running = 0;
        std::vector<Entry> list;
    };

    bool enabled = false;
    float acceleration = 0;
    float acceleration_cap = 0;
    float retract_acceleration = 0;
    float retract_acceleration_cap = 0;
    float travel_acceleration = 0;
    float travel_acceleration_cap = 0;
    float extrusion_override = 1;
    float time = 0;
    // Colour changes and pauses; ascending motion lines.
    std::vector<MotionLineTime> stop_points;
    std::string progress_mask;
    std::string stop_mask;
    MotionState current;
    MotionState previous;
    CustomInterval custom_interval;
    // The blocks whose plan may still change. Older ones are planned as soon as a later
    // block fixes their speeds, so a long run of straight moves keeps a short queue.
    std::vector<PlanBlock, HugePageAllocator<PlanBlock>> blocks;
    // Past the blocks booked so far, the entries of planned blocks hold their own durations
    // until the next settle books them.
    std::vector<MotionLineTime, HugePageAllocator<MotionLineTime>> motion_line_times;
    std::array<float, move_type_count> time_per_move_type{};
    std::array<float, extrusion_role_count> time_per_role{};
    // Index: layer number - 1.
    std::vector<float> time_per_layer;
    float preparation_time = 0;

    // Plans the queue and times all blocks but the last `blocks_to_keep`, the first one
    // taking `extra_time` more; with an empty queue the extra time still counts.
    void settle(size_t blocks_to_keep, float extra_time);
    // Appends a block and keeps its state as the previous one.
    void push(const PlanBlock& block);
    // Blocks queued since the last settle, planned ones included.
    size_t queued() const { return planned_count_ + blocks.size(); }
    // Room for `count` more blocks without growing the lists.
    void make_room(size_t count);
    // Keeps the masks.
    void reset();

    // Blocks that settle keeps for look-ahead when asked to keep any.
    static constexpr size_t look_ahead_blocks = 64;

private:
    // What booking needs of a run of consecutive blocks planned ahead of their settle.
    struct PlannedRun {
        uint32_t layer_id = 0;
        uint32_t count = 0;
        MoveType move_type = MoveType::Noop;
        ExtrusionRole role = ExtrusionRole::Undefined;
        bool in_start_block = false;
    };

    void forward_pass();
    void reverse_pass();
    void recompute_profiles();
    // Plans and times the blocks ahead of the last one whose entry speed no later block
    // can change, when enough blocks follow it.
    void plan_fixed_prefix();
    void add_planned(const PlanBlock& block);
    void book(MoveType move_type, ExtrusionRole role, uint32_t layer_id, bool in_start_block,
              MotionLineTime& entry, float t);

    // Blocks of one layer, move type and role come in long runs: a file planned without a
    // settle keeps a short list, not a record per block.
    std::vector<PlannedRun, HugePageAllocator<PlannedRun>> planned_;
    // Blocks in the runs.
    size_t planned_count_ = 0;
    // Blocks whose forward step is done.
    size_t forwarded_ = 0;
    // Queue length at which plan_fixed_prefix looks again.
    size_t next_prefix_check_ = 1024;
};

} // namespace Plyvex
