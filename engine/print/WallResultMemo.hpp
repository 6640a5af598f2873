#pragma once

// Wall generator results of one wall pass over an object, for region layers
// whose whole input is met again. A prismatic part repeats its layers: the
// same slices between the same neighbours give the same walls, gap fill and
// infill area, which are then copied instead of generated again. The last
// inputs generated are stored with their results, those of huge layers
// excepted. Lookups compare the whole input, so a hash collision costs a
// generation, never a wrong result.
//
// The configurations are compared by address: they stay put for the pass, so
// a memo must not outlive the pass it was made for. The layer index counts
// only as the wall generator reads it: whether the layer is the first, the
// layers up to the raft's top one by one, and its parity above them.

#include "engine/print/PerimeterGeneratorInput.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace Plyvex {

class WallResultMemo {
public:
    // Stored inputs with their results, the oldest dropped first.
    static constexpr size_t stored_count = 8;
    // Slices of more points are not stored: copying such layers would cost
    // more than their repeats save, and hold megabytes.
    static constexpr size_t stored_points_max = 16384;

    // Runs `generator` on `input`, or appends the results stored for an
    // equal input. An input whose walls, gap fill or fill surfaces are not
    // empty on entry is generated plainly: the generator may rework them.
    // Thread-safe; the generator runs outside the lock.
    void run(const PerimeterGeneratorInput& input, WallGeneratorRoad road, WallGenerator generator);

private:
    // The input besides the slices and the islands, as raw words (floats by
    // their bits, so that equal means identical).
    static constexpr size_t word_count = 20;
    using Words = std::array<uint64_t, word_count>;

    struct Key {
        Surfaces slices;
        std::optional<ExPolygons> upper;
        std::optional<ExPolygons> lower;
        Words words;
    };
    struct Results {
        ExtrusionEntityCollection walls;
        ExtrusionEntityCollection gap_fill;
        Surfaces fill_surfaces;
        ExPolygons no_overlap;
    };
    struct Stored {
        uint64_t hash;
        Key key;
        std::shared_ptr<const Results> results;
    };

    const Stored* find(uint64_t hash, const PerimeterGeneratorInput& input,
                       const Words& words) const;

    std::mutex m_mutex;
    std::deque<Stored> m_stored;
};

// The memo of one object's wall pass, which the wall generator's runs for the
// object's layers find through its configuration while the pass lasts. A
// second pass over an object whose configuration has a memo already uses
// that one, which is as valid for it.
class WallPassMemo {
public:
    explicit WallPassMemo(const PrintObjectConfig& object);
    ~WallPassMemo();
    WallPassMemo(const WallPassMemo&) = delete;
    WallPassMemo& operator=(const WallPassMemo&) = delete;

private:
    const PrintObjectConfig* m_object;
    bool m_listed = false;
    WallResultMemo m_memo;
};

// The memo of the wall pass over the object of that configuration; null when
// none runs.
WallResultMemo* wall_pass_memo(const PrintObjectConfig* object);

} // namespace Plyvex
