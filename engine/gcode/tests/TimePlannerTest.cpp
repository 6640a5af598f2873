/*
 * Feeds moves, arcs and ready-made blocks to the time planner and checks the resulting times and
 * speeds. Most tests start from open_processor, whose wide axis limits leave an acceleration of
 * 1000 in charge, so expected values can be worked out by hand. Moves first wait in a queue; their
 * times reach the planner's totals only when the queue is settled, by a sync or by growing too
 * long. The largest test compares the planner with a plain reference that handles its whole queue
 * at once.
 */
#include "engine/gcode/TimeProcessor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Plyvex {
namespace {

TEST(PlanBlock, TrapezoidsMatchHandComputedTimes) {
    // accel_end and decel_start are distances from the start of the block, so the cruise part lies
    // between them and is empty when they are equal.
    struct Case {
        const char* name;
        float acceleration, distance, entry, cruise, exit;
        float accel_end, decel_start, top, time;
    };
    // A ramp between speeds u and v takes |v² - u²| / 2a of distance and |v - u| / a of time. In
    // the cruise case, going up from 10 takes 9900 / 1000 = 9.9 mm and 90 / 500 = 0.18 s.
    const Case cases[] = {
        // Ramps of 5 mm each meet exactly at the top speed.
        {"ramps meet", 1000, 10, 0, 100, 0, 5, 5, 100, 0.2f},
        // Too short to reach 100 mm/s: a triangle of top sqrt(2aD/2).
        {"triangle", 1000, 2, 0, 100, 0, 1, 1, std::sqrt(2000.f), 2 * std::sqrt(0.002f)},
        // 9.9 mm up from 10, 0.5 mm at 100, 9.6 mm down to 20.
        {"cruise", 500, 20, 10, 100, 20, 9.9f, 10.4f, 100, 0.18f + 0.005f + 0.16f},
        // Without acceleration the whole block runs at its cruise speed.
        {"no acceleration", 0, 10, 0, 100, 0, 0, 10, 100, 0.1f},
    };
    for (const Case& c : cases) {
        PlanBlock block;
        block.acceleration = c.acceleration;
        block.distance = c.distance;
        block.profile = {c.entry, c.cruise, c.exit};
        block.compute_profile();
        EXPECT_NEAR(block.trapezoid.accel_end, c.accel_end, 1e-4) << c.name;
        EXPECT_NEAR(block.trapezoid.decel_start, c.decel_start, 1e-4) << c.name;
        EXPECT_NEAR(block.trapezoid.top_feedrate, c.top, 1e-3) << c.name;
        EXPECT_NEAR(block.time(), c.time, 1e-5) << c.name;
    }
}

// Limits wide enough that only the planner's own acceleration and the cornering rule act.
TimeProcessor open_processor() {
    TimeProcessor tp;
    tp.reset();
    MachineEnvelopeConfig& limits = tp.edit_machine_limits();
    // Each list has one value per time mode, normal first and stealth second.
    for (ConfigOptionFloats* list : {&limits.machine_max_speed_x, &limits.machine_max_speed_y,
                                     &limits.machine_max_speed_z, &limits.machine_max_speed_e})
        list->values = {1000, 1000};
    for (ConfigOptionFloats* list :
         {&limits.machine_max_acceleration_x, &limits.machine_max_acceleration_y,
          &limits.machine_max_acceleration_z, &limits.machine_max_acceleration_e})
        list->values = {100000, 100000};
    for (ConfigOptionFloats* list : {&limits.machine_max_jerk_x, &limits.machine_max_jerk_y,
                                     &limits.machine_max_jerk_z, &limits.machine_max_jerk_e})
        list->values = {10, 10};
    // Empty lists set no minimum speed, so slow moves are not sped up.
    limits.machine_min_extruding_rate.values.clear();
    limits.machine_min_travel_rate.values.clear();
    ModePlanner& normal = tp.planners[0];
    normal.acceleration = normal.travel_acceleration = normal.retract_acceleration = 1000;
    return tp;
}

// The four deltas are X, Y, Z and E in mm; a test that wants an extrusion changes the type and
// sets delta[3] itself.
TimedMove travel(double dx, double dy, float feedrate, uint32_t line) {
    TimedMove move;
    move.type = MoveType::Travel;
    move.delta = {dx, dy, 0, 0};
    move.feedrate = feedrate;
    move.motion_line = line;
    return move;
}

TEST(TimePlanner, CorneringLimitsOnlyModerateTurns) {
    struct Case {
        const char* name;
        double degrees;
        float expected_feedrate;
    };
    // Radius of the curve assumed for a 10 degree turn between 10 mm moves: half a move over the
    // sine of half the angle, about 57.4 mm. With sqrt(a r) this gives sqrt(1000 * 57.4), about
    // 240 mm/s, below the commanded 300.
    const double r10 = 5 / std::sin(5 * std::numbers::pi / 180);
    // A straight continuation and a sharp corner both keep the commanded 300 mm/s; only the turn
    // in between lowers the feedrate.
    const Case cases[] = {
        {"collinear", 0, 300},
        {"10 degrees", 10, float(std::sqrt(1000 * r10))},
        {"right angle", 90, 300},
    };
    for (const Case& c : cases) {
        TimeProcessor tp = open_processor();
        tp.add_straight_move(travel(10, 0, 300, 1));
        const double a = c.degrees * std::numbers::pi / 180;
        // Same length as the first move but turned by the case's angle, so the rule sees equal
        // sides.
        tp.add_straight_move(travel(10 * std::cos(a), 10 * std::sin(a), 300, 2));
        EXPECT_NEAR(tp.planners[0].current.feedrate, c.expected_feedrate, 0.05) << c.name;
    }
}

TEST(TimePlanner, StraightMoveTimesAddUpPerTypeRoleAndLayer) {
    TimeProcessor tp = open_processor();
    TimedMove first = travel(10, 0, 100, 1);
    first.type = MoveType::Extrude;
    first.delta[3] = 0.5;
    first.role = ExtrusionRole::OuterWall;
    first.layer_id = 2;
    tp.add_straight_move(first);
    tp.add_straight_move(travel(0, 10, 100, 2));
    // Settles the whole queue without a dwell; before this the totals would not yet include both
    // moves.
    tp.sync(0);

    const ModePlanner& planner = tp.planners[0];
    EXPECT_TRUE(planner.blocks.empty());
    ASSERT_EQ(planner.motion_line_times.size(), 2u);
    // Two moves of 10 mm at 100 mm/s need 0.2 s at full speed, and the ramps add to that.
    EXPECT_GT(planner.time, 0.2f);
    // elapsed is a running total, not the time of one line, so the last entry equals the planner's
    // time.
    EXPECT_FLOAT_EQ(planner.motion_line_times.back().elapsed, planner.time);
    EXPECT_FLOAT_EQ(planner.time_per_move_type[size_t(MoveType::Extrude)] +
                        planner.time_per_move_type[size_t(MoveType::Travel)],
                    planner.time);
    // The travel counts under no role; both blocks at least on layer 1.
    EXPECT_FLOAT_EQ(planner.time_per_role[size_t(ExtrusionRole::OuterWall)] +
                        planner.time_per_role[size_t(ExtrusionRole::Undefined)],
                    planner.time);
    // Layer n is kept at index n - 1: the extrusion on layer 2 fills index 1 and the travel index
    // 0.
    ASSERT_EQ(planner.time_per_layer.size(), 2u);
    EXPECT_GT(planner.time_per_layer[0], 0);
    EXPECT_GT(planner.time_per_layer[1], 0);
    // The disabled stealth planner queued nothing.
    EXPECT_TRUE(tp.planners[1].motion_line_times.empty());
}

TEST(TimePlanner, AnEmptyAccelerationLimitTimesTheBlockAtCruiseSpeed) {
    TimeProcessor tp = open_processor();
    // An empty list leaves no acceleration for the block, so there are no ramps and each move
    // takes 10 / 50 = 0.2 s.
    tp.edit_machine_limits().machine_max_acceleration_x.values.clear();
    tp.add_straight_move(travel(10, 0, 50, 1));
    tp.add_straight_move(travel(10, 0, 50, 2));
    tp.sync(0);
    EXPECT_NEAR(tp.planners[0].time, 0.4f, 1e-5);
}

TEST(TimePlanner, ALimitEditedBetweenMovesHoldsFromTheNextMove) {
    TimeProcessor tp = open_processor();
    // Taking the ramps out makes each time plain distance over speed, so a change of the speed cap
    // shows exactly.
    tp.edit_machine_limits().machine_max_acceleration_x.values.clear();
    tp.add_straight_move(travel(10, 0, 50, 1));
    tp.edit_machine_limits().machine_max_speed_x.values = {10, 10};
    tp.add_straight_move(travel(10, 0, 50, 2));
    tp.sync(0);
    // 10 mm at 50 mm/s, then 10 mm at the new 10 mm/s cap.
    EXPECT_NEAR(tp.planners[0].time, 0.2f + 1.f, 1e-5);
}

TEST(TimePlanner, DwellTimeCountsEvenWithoutTwoQueuedBlocks) {
    TimeProcessor tp = open_processor();
    // The queue is empty here, yet the 5 s must still reach the total.
    tp.sync(5);
    EXPECT_FLOAT_EQ(tp.planners[0].time, 5);
    // One block, such as the move of a homing, then a dwell.
    tp.add_straight_move(travel(10, 0, 100, 1));
    tp.sync(60);
    EXPECT_TRUE(tp.planners[0].blocks.empty());
    // 5 + 60 s of dwell plus a move of a few tenths of a second. The upper bound would catch a
    // dwell counted twice.
    EXPECT_GT(tp.planners[0].time, 65);
    EXPECT_LT(tp.planners[0].time, 65.5);
}

TEST(TimePlanner, ArcQueuePlannedEvery256BlocksKeeping64) {
    TimeProcessor tp = open_processor();
    // Half a circle of radius 5, which is 5π long and turns the direction from +Y to -Y.
    TimedArc arc{std::numbers::pi_v<float> * 5, 5, {0, 1, 0}, {0, -1, 0}};
    // The 257th block takes the queue over 256, so 257 - 64 = 193 blocks are timed and 64 stay.
    // Stopping at 256 would not show on which block the planning sets in.
    for (uint32_t i = 1; i <= 257; ++i) {
        TimedMove move = travel(0, 0, 100, i);
        move.type = MoveType::Extrude;
        move.delta[3] = 0.1;
        tp.add_arc_move(move, arc);
    }
    const ModePlanner& planner = tp.planners[0];
    EXPECT_EQ(planner.motion_line_times.size(), 193u);
    EXPECT_EQ(planner.blocks.size(), 64u);
    EXPECT_EQ(planner.motion_line_times.back().motion_line, 193u);
    // The centripetal limit sqrt(a r) caps the arc speed below the commanded 100 mm/s.
    EXPECT_NEAR(planner.current.feedrate, std::sqrt(1000.f * 5), 1e-3);
}

// The whole queue planned at once, as a settle does it, for comparison with a planner that
// plans blocks ahead of the settle.
struct WholeQueuePlanner {
    std::vector<PlanBlock> blocks;
    float time = 0;
    std::vector<MotionLineTime> times;

    // Works out entry speeds and times, then removes all but the last keep blocks. The queue must
    // hold at least one block, because the last one is read without a check. If keep covers the
    // whole queue, nothing is timed and extra is not added.
    void settle(size_t keep, float extra) {
        // Forward pass: a block cannot be entered faster than the one before it can accelerate to,
        // sqrt(v² + 2ad). Going left to right lets a lowered entry speed carry on into the blocks
        // after it.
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
        // Backward pass: an entry below its limit is raised as far as the block can still brake to
        // the next block's entry speed. It starts at the second to last block, as the last has no
        // successor, and does not run at all for a single block.
        for (size_t i = blocks.size() - 1; i-- > 0;) {
            PlanBlock& c = blocks[i];
            const float next = blocks[i + 1].profile.entry;
            if (c.profile.entry == c.entry_speed_limit)
                continue;
            c.profile.entry =
                !c.flags.reaches_top_speed && c.entry_speed_limit > next
                    ? std::min(c.entry_speed_limit,
                               std::sqrt(next * next + 2.f * c.acceleration * c.distance))
                    : c.entry_speed_limit;
            c.flags.profile_stale = true;
        }
        for (size_t i = 0; i + 1 < blocks.size(); ++i) {
            PlanBlock& c = blocks[i];
            // A block's exit speed is the next block's entry speed, so a change in either one
            // makes its trapezoid stale. Working left to right reads the neighbour's flag before
            // that flag is cleared.
            if (!c.flags.profile_stale && !blocks[i + 1].flags.profile_stale)
                continue;
            // Calculates on a copy so that only the trapezoid changes and the block's own profile
            // keeps its exit speed.
            PlanBlock copy = c;
            copy.profile.exit = blocks[i + 1].profile.entry;
            copy.compute_profile();
            c.trapezoid = copy.trapezoid;
            c.flags.profile_stale = false;
        }
        // Nothing follows the last block yet, so it has to end at its rest speed.
        blocks.back().profile.exit = blocks.back().rest_speed;
        blocks.back().compute_profile();
        blocks.back().flags.profile_stale = false;
        const size_t timed = blocks.size() > keep ? blocks.size() - keep : 0;
        for (size_t i = 0; i < timed; ++i) {
            // The extra time goes on the first timed block and so shifts the elapsed time of all
            // later ones.
            time += blocks[i].time() + (i == 0 ? extra : 0.f);
            times.push_back({blocks[i].motion_line, time});
        }
        blocks.erase(blocks.begin(), blocks.begin() + std::ptrdiff_t(timed));
    }
};

TEST(TimePlanner, BlocksPlannedAheadOfTheSettleTimeAsTheWholeQueue) {
    // Short slow blocks that never reach their top speed between long fast ones that do, so
    // entry speeds carry over runs of blocks in both directions.
    uint32_t state = 99;
    const auto next_block = [&state](uint32_t line) {
        // A fixed seed and wrapping 32-bit arithmetic give the same sequence on each run, so a
        // mismatch can be reproduced.
        state = state * 1103515245u + 12345u;
        const bool long_block = (state >> 20) % 7 == 0;
        PlanBlock block;
        block.move_type = long_block ? MoveType::Travel : MoveType::Extrude;
        block.motion_line = line;
        block.layer_id = 1 + line / 700;
        block.distance = long_block ? 40.f : 0.02f + float((state >> 8) % 100) / 550.f;
        block.acceleration = 500.f + float((state >> 4) % 4) * 500.f;
        const float cruise = long_block ? 150.f : 20.f + float((state >> 12) % 60);
        const float rest = 10.f;
        const float limit = (state >> 16) % 5 == 0 ? rest : 0.9f * cruise;
        // Highest speed from which the block can still slow to rest over its distance. A long
        // block gets at least sqrt(100 + 2 * 500 * 40), about 200, and so reaches its cruise speed
        // of 150.
        const float reachable = std::sqrt(rest * rest + 2.f * block.acceleration * block.distance);
        block.profile = {std::min(limit, reachable), cruise, rest};
        block.entry_speed_limit = limit;
        block.rest_speed = rest;
        block.flags.reaches_top_speed = reachable >= cruise;
        // New blocks arrive stale, which also makes a settle recompute the block before them,
        // whose trapezoid ended at rest speed while it was the last.
        block.flags.profile_stale = true;
        block.compute_profile();
        return block;
    };
    ModePlanner planner;
    planner.enabled = true;
    WholeQueuePlanner reference;
    uint32_t line = 0;
    const auto add = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            // Both planners receive a copy of the same block, so any difference comes from the
            // planning.
            const PlanBlock block = next_block(++line);
            planner.push(block);
            reference.blocks.push_back(block);
        }
    };
    // A dwell's time on the first block, the look-ahead kept by a pipeline query, and long
    // runs between them.
    add(3000);
    // Blocks already planned for good leave the queue early but still count as queued until a
    // settle adds their time.
    EXPECT_LT(planner.blocks.size(), 1100u);
    EXPECT_EQ(planner.queued(), 3000u);
    planner.settle(0, 2.5f);
    reference.settle(0, 2.5f);
    add(2500);
    // Leaves blocks in both queues, so the next run is planned on top of blocks that have been
    // through a settle already.
    planner.settle(ModePlanner::look_ahead_blocks, 0);
    reference.settle(ModePlanner::look_ahead_blocks, 0);
    EXPECT_EQ(planner.blocks.size(), ModePlanner::look_ahead_blocks);
    add(4000);
    planner.settle(0, 0);
    reference.settle(0, 0);

    // Compared exactly, not within a tolerance: float sums depend on the order of additions, so
    // the planner must do the same arithmetic in the same order as the reference.
    EXPECT_EQ(planner.time, reference.time);
    ASSERT_EQ(planner.motion_line_times.size(), reference.times.size());
    for (size_t i = 0; i < reference.times.size(); ++i) {
        ASSERT_EQ(planner.motion_line_times[i].motion_line, reference.times[i].motion_line);
        ASSERT_EQ(planner.motion_line_times[i].elapsed, reference.times[i].elapsed) << i;
    }
}

TEST(TimePlanner, LoadAndUnloadTimesPerToolOrShared) {
    TimeProcessor tp;
    tp.reset();
    tp.filament_load_times = {1, 2};
    tp.filament_unload_times = {3, 4};
    // Nothing to unload before the first tool change.
    EXPECT_EQ(tp.unload_time(1, false), 0);
    tp.no_filament_loaded = false;
    EXPECT_EQ(tp.unload_time(1, false), 4);
    // A tool beyond the end of the list gets the first entry, 3, and so does any tool when the
    // second argument asks for shared times.
    EXPECT_EQ(tp.unload_time(7, false), 3);
    EXPECT_EQ(tp.unload_time(1, true), 3);
    EXPECT_EQ(tp.load_time(1, false), 2);
    EXPECT_EQ(tp.load_time(1, true), 1);
    tp.filament_load_times.clear();
    // With an empty list there is no first entry to fall back on, and the time is 0.
    EXPECT_EQ(tp.load_time(0, false), 0);
}

} // namespace
} // namespace Plyvex
