#pragma once

// Gap fill of solid surfaces met again. A prismatic part prints the same
// solid surface on several layers, and the gap fill of a surface depends on
// what its pattern covers, the outlines the fill must stay inside, the
// spacing and the shortest line kept alone, so a surface seen before takes
// the lines already worked out, shared rather than copied. Lookups compare
// the whole input, so a hash collision costs a recomputation, never a wrong
// result.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/ThickPolyline.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Plyvex {

class GapFillMemo {
public:
    // Stored inputs with their lines, the oldest dropped first: the few
    // solid surfaces of a layer.
    static constexpr size_t stored_count = 4;
    // Larger inputs are not stored: a process keeps its memo between slices,
    // and it should hold a megabyte at the most.
    static constexpr size_t stored_points_max = 16384;

    // make(covered), or the lines stored for the same covered outlines,
    // no-overlap outlines, spacing (units) and shortest length (mm).
    // Thread-safe; make runs outside the lock.
    std::shared_ptr<const ThickPolylines>
    find_or_make(Polygons&& covered, const ExPolygons& no_overlap, int32_t spacing, double shortest,
                 const std::function<ThickPolylines(const Polygons&)>& make);

    // The memo the fills share.
    static GapFillMemo& shared();

private:
    struct Stored {
        uint64_t hash;
        Polygons covered;
        ExPolygons no_overlap;
        int32_t spacing;
        double shortest;
        std::shared_ptr<const ThickPolylines> lines;
    };

    const Stored* find(uint64_t hash, const Polygons& covered, const ExPolygons& no_overlap,
                       int32_t spacing, double shortest) const;

    std::mutex m_mutex;
    std::deque<Stored> m_stored;
};

} // namespace Plyvex
