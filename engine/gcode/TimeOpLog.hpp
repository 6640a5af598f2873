#pragma once

// The time model's calls of a stretch of analysis, recorded in order instead of run, so that
// the time model can run them on another thread while the analysis reads the next text.

#include "engine/gcode/TimeProcessor.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Plyvex {

class TimeOpLog {
public:
    void add_straight_move(const TimedMove& move);
    void add_arc_move(const TimedMove& move, const TimedArc& arc);
    void sync(float extra_time);
    // A read of the elapsed print time (TimeProcessor::elapsed_time) at this point.
    void read_elapsed();
    // Any other call; it may touch nothing but the time model it is given.
    void call(std::function<void(TimeProcessor&)> op);
    // Room for the calls of `lines` more lines of G-code without growing the log.
    void reserve(size_t lines);

    // Runs the recorded calls on `time` in their order; returns the elapsed times read, in
    // order. Runs once.
    std::vector<float> run(TimeProcessor& time);

private:
    enum class Kind : uint8_t {
        // moves_[index].
        Straight,
        // arcs_[index].
        Arc,
        // extra_time.
        Sync,
        ReadElapsed,
        // calls_[index].
        Call,
    };
    struct Op {
        Kind kind = Kind::Sync;
        uint32_t index = 0;
        float extra_time = 0;
    };

    std::vector<Op> ops_;
    std::vector<TimedMove> moves_;
    std::vector<std::pair<TimedMove, TimedArc>> arcs_;
    std::vector<std::function<void(TimeProcessor&)>> calls_;
};

} // namespace Plyvex
