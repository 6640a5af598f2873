#pragma once

// Walls of outlines met again. A prismatic part repeats its cross-section over
// many layers, and an outline's walls depend on the outline and the wall
// settings alone, so a layer whose outline and settings were seen just before
// takes the walls already worked out. Only what repeats is kept: the inputs of
// recent calls are remembered by their hash, and an input is stored with its
// walls when it comes a second time. Lookups compare the whole input, so a
// hash collision costs a recomputation, never a wrong result.

#include "engine/geometry/Polygon.hpp"
#include "engine/walls/arachne/ExtrusionLine.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace Plyvex::Arachne {

// Everything a generator's walls depend on: the outline, then the settings as
// raw words (floats by their bits, so that equal means identical).
struct WallToolPathsInput {
    Polygons outline;
    std::vector<uint64_t> settings;
};

struct WallToolPathsOutput {
    std::vector<VariableWidthLines> lines;
    Polygons inner_contour;
};

class WallToolPathsMemo {
public:
    // Hashes of the inputs of this many recent calls decide what is stored.
    static constexpr size_t recent_count = 64;
    // Stored inputs with their walls, the oldest dropped first; an outline
    // that repeats takes two, as sliced and as repaired.
    static constexpr size_t stored_count = 16;
    // Larger outlines are not stored: a process keeps its memo between
    // slices, and a few huge layers would hold tens of megabytes.
    static constexpr size_t stored_points_max = 16384;

    // The walls of `outline` with `settings`: a copy of the stored output when
    // that input is stored, else what `compute` returns, stored when the
    // input's hash was among the recent ones. `compute` runs outside the lock.
    WallToolPathsOutput find_or_compute(const Polygons& outline,
                                        const std::vector<uint64_t>& settings,
                                        const std::function<WallToolPathsOutput()>& compute);

    // The memo the wall generators share.
    static WallToolPathsMemo& shared();

private:
    struct Stored {
        uint64_t hash;
        WallToolPathsInput input;
        WallToolPathsOutput output;
    };

    std::mutex m_mutex;
    std::array<uint64_t, recent_count> m_recent{};
    size_t m_recent_next = 0;
    size_t m_recent_used = 0;
    std::deque<Stored> m_stored;
};

} // namespace Plyvex::Arachne
