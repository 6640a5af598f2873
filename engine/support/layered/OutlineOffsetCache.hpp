#pragma once

// Support areas closed (grown, then shrunk) with each outline's own offset
// kept for the support heights that follow: most outlines of a support
// column come back unchanged from one height to the next, and an outline's
// offset depends on it alone. Only the unions over a whole height are run
// every time.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/ops/ClipOps.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Plyvex {

// Shared by the threads of one toolpath run; what is kept never shows in the
// results, only in the time they take.
class OutlineOffsetCache {
public:
    // The same regions as grow_then_shrink_expolygons(polygons, d1, d2)
    // (miter joins, limit 3).
    ExPolygons grow_then_shrink(const Polygons& polygons, float d1, float d2);

private:
    struct Entry;

    // Appends the outline offset on its own by delta (a hole the other way).
    void append_offset(const Points& outline, float delta, ops::Paths& out);

    std::mutex m_mutex;
    // By hash, for finding; in the order made, for dropping the oldest.
    std::unordered_map<uint64_t, std::shared_ptr<const Entry>> m_by_hash;
    std::deque<std::shared_ptr<const Entry>> m_made;
};

} // namespace Plyvex
