/*
 * Answers a gap fill request from a short queue of earlier inputs, or runs the caller's make and
 * queues its result. The hash covers each part of the input and sorts out most entries cheaply
 * before the outlines are compared in full. The mutex guards only the queue, so the search is
 * repeated after make has run.
 */
#include "engine/fill/GapFillMemo.hpp"

#include "engine/geometry/OutlineHash.hpp"

namespace Plyvex {

// Call with m_mutex held: the pointer refers into m_stored and is good only until the queue
// changes.
const GapFillMemo::Stored* GapFillMemo::find(uint64_t hash, const Polygons& covered,
                                             const ExPolygons& no_overlap, int32_t spacing,
                                             double shortest) const {
    // The length by its bits, so that equal means identical.
    for (const Stored& stored : m_stored)
        if (stored.hash == hash && stored.spacing == spacing &&
            bits_of(stored.shortest) == bits_of(shortest) && stored.covered == covered &&
            stored.no_overlap == no_overlap)
            return &stored;
    return nullptr;
}

std::shared_ptr<const ThickPolylines>
GapFillMemo::find_or_make(Polygons&& covered, const ExPolygons& no_overlap, int32_t spacing,
                          double shortest,
                          const std::function<ThickPolylines(const Polygons&)>& make) {
    size_t points = 0;
    OutlineHash hasher;
    hasher.mix(uint64_t(uint32_t(spacing)));
    hasher.mix(bits_of(shortest));
    hasher.mix(covered.size());
    for (const Polygon& ring : covered) {
        hasher.mix(ring);
        points += ring.points.size();
    }
    hasher.mix(no_overlap.size());
    for (const ExPolygon& expolygon : no_overlap) {
        hasher.mix(expolygon);
        points += outline_point_count(expolygon);
    }
    // Points of both inputs count: 10000 covered and 7000 no-overlap exceed 16384, so the result
    // is returned unstored.
    if (points > stored_points_max)
        return std::make_shared<const ThickPolylines>(make(covered));
    const uint64_t hash = hasher.h;
    {
        std::lock_guard lock(m_mutex);
        if (const Stored* stored = find(hash, covered, no_overlap, spacing, shortest))
            return stored->lines;
    }
    auto lines = std::make_shared<const ThickPolylines>(make(covered));
    std::lock_guard lock(m_mutex);
    // Another layer may have stored the same input meanwhile: the same lines.
    if (find(hash, covered, no_overlap, spacing, shortest) != nullptr)
        return lines;
    if (m_stored.size() == stored_count)
        m_stored.pop_front();
    // covered is moved from only here, after the last comparison that reads it.
    m_stored.push_back({hash, std::move(covered), no_overlap, spacing, shortest, lines});
    return lines;
}

GapFillMemo& GapFillMemo::shared() {
    static GapFillMemo memo;
    return memo;
}

} // namespace Plyvex
