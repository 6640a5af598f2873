#pragma once

// Scan-line regions of surfaces met again. A prismatic part fills the same
// surface on many layers, and the region its lines are cut from (the surface
// turned, cleaned and shrunk) depends on the outline, the angle and the two
// offsets alone, so a surface seen just before takes the region already
// worked out, shared rather than copied. Lookups compare the whole input, so
// a hash collision costs a recomputation, never a wrong result.

#include "engine/fill/ScanLines.hpp"
#include "engine/geometry/ExPolygon.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace Plyvex {

class SweepRegionMemo {
public:
    // Stored inputs with their regions, the oldest dropped first: two angles
    // of a few surfaces per layer.
    static constexpr size_t stored_count = 8;
    // Larger surfaces are not stored: a process keeps its memo between
    // slices, and it should hold a megabyte at the most.
    static constexpr size_t stored_points_max = 4096;

    // OffsetSweepRegion(region, angle, offset1, offset2), the stored one when
    // that input is stored. Thread-safe; the region is made outside the lock.
    std::shared_ptr<const OffsetSweepRegion> find_or_make(const ExPolygon& region, float angle,
                                                          int32_t offset1, int32_t offset2);

    // The memo the scan-line patterns share.
    static SweepRegionMemo& shared();

private:
    struct Stored {
        uint64_t hash;
        ExPolygon region;
        float angle;
        int32_t offset1;
        int32_t offset2;
        std::shared_ptr<const OffsetSweepRegion> made;
    };

    const Stored* find(uint64_t hash, const ExPolygon& region, float angle, int32_t offset1,
                       int32_t offset2) const;

    std::mutex m_mutex;
    std::deque<Stored> m_stored;
};

} // namespace Plyvex
