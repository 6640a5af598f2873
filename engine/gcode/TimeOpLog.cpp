/*
 * Keeps a list of small tagged entries in call order, with the bulky arguments in a separate list
 * per kind. Replaying walks the entries and fetches each argument by its index, so the time model
 * sees the same sequence it would have seen directly.
 */
#include "engine/gcode/TimeOpLog.hpp"

#include <algorithm>

namespace Plyvex {

void TimeOpLog::add_straight_move(const TimedMove& move) {
    // The index is taken before the push, so it names the element about to be added. Straight,
    // arc, straight gets 0, 0, 1, since each kind counts by itself.
    ops_.push_back({Kind::Straight, uint32_t(moves_.size()), 0});
    moves_.push_back(move);
}

void TimeOpLog::add_arc_move(const TimedMove& move, const TimedArc& arc) {
    ops_.push_back({Kind::Arc, uint32_t(arcs_.size()), 0});
    arcs_.emplace_back(move, arc);
}

void TimeOpLog::sync(float extra_time) {
    ops_.push_back({Kind::Sync, 0, extra_time});
}

void TimeOpLog::read_elapsed() {
    ops_.push_back({Kind::ReadElapsed, 0, 0});
}

// The callable runs only at replay, so whatever it captures by reference must live until then.
void TimeOpLog::call(std::function<void(TimeProcessor&)> op) {
    ops_.push_back({Kind::Call, uint32_t(calls_.size()), 0});
    calls_.push_back(std::move(op));
}

void TimeOpLog::reserve(size_t lines) {
    // A line makes at most one call but for the rare arcs, homing and tool changes, which the
    // usual growth then covers; most are straight moves.
    const auto make_room = [lines](auto& list) {
        // At least doubling keeps repeated calls from copying the whole log each time: with
        // capacity 1000, size 900 and 200 lines, it grows to 2000, not 1100.
        if (list.capacity() - list.size() < lines)
            list.reserve(std::max(list.size() + lines, 2 * list.capacity()));
    };
    make_room(ops_);
    make_room(moves_);
}

std::vector<float> TimeOpLog::run(TimeProcessor& time) {
    std::vector<float> elapsed;
    for (const Op& op : ops_)
        switch (op.kind) {
        case Kind::Straight:
            time.add_straight_move(moves_[op.index]);
            break;
        case Kind::Arc:
            time.add_arc_move(arcs_[op.index].first, arcs_[op.index].second);
            break;
        case Kind::Sync:
            time.sync(op.extra_time);
            break;
        case Kind::ReadElapsed:
            // Covers only the operations replayed so far, hence the strict order.
            elapsed.push_back(time.elapsed_time());
            break;
        case Kind::Call:
            calls_[op.index](time);
            break;
        }
    return elapsed;
}

} // namespace Plyvex
