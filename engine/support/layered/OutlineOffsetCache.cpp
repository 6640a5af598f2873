// Closing support areas with the outlines' offsets reused.

#include "engine/support/layered/OutlineOffsetCache.hpp"

#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/ops/PolyTreeOps.hpp"

#include <bit>

namespace Plyvex {
namespace {

// The outlines of a few support heights on every thread.
constexpr size_t kept_outlines = 2048;

// The hash only finds a candidate: different outlines can share one, so append_offset compares the
// delta and the points too.
uint64_t outline_hash(const Points& outline, float delta) {
    uint64_t h = 0xcbf29ce484222325ull ^ std::bit_cast<uint32_t>(delta);
    for (const Point& p : outline)
        h = (h ^ ((uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y))) * 0x100000001b3ull;
    return h;
}

} // namespace

struct OutlineOffsetCache::Entry {
    uint64_t hash;
    float delta;
    Points outline;
    ops::Paths offset;
};

void OutlineOffsetCache::append_offset(const Points& outline, float delta, ops::Paths& out) {
    const uint64_t hash = outline_hash(outline, delta);
    std::shared_ptr<const Entry> found;
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_by_hash.find(hash);
        if (it != m_by_hash.end() && it->second->delta == delta && it->second->outline == outline)
            found = it->second;
    }
    if (!found) {
        // Computed with the mutex released, so other threads can look up meanwhile; two threads
        // may both make the same outline's offset, with equal results.
        auto made = std::make_shared<Entry>(
            Entry{hash, delta, outline,
                  ops::raw_offset(ops::path_source(outline), double(delta), JoinType::Miter, 3.0,
                                  EndType::ClosedPolygon)});
        const std::lock_guard lock(m_mutex);
        m_by_hash[hash] = made;
        m_made.push_back(made);
        if (m_made.size() > kept_outlines) {
            const auto oldest = m_by_hash.find(m_made.front()->hash);
            // A later entry may have replaced this one under the same hash. If A, then B, were
            // stored under one hash, dropping A must leave B findable, hence the pointer
            // comparison.
            if (oldest != m_by_hash.end() && oldest->second == m_made.front())
                m_by_hash.erase(oldest);
            m_made.pop_front();
        }
        found = std::move(made);
    }
    // Read without the lock: entries are const, and `found` keeps this one alive even if another
    // thread drops it from the cache.
    out.insert(out.end(), found->offset.begin(), found->offset.end());
}

ExPolygons OutlineOffsetCache::grow_then_shrink(const Polygons& polygons, float d1, float d2) {
    ops::Paths grown;
    for (const Polygon& polygon : polygons)
        append_offset(polygon.points, d1, grown);
    // Gaps narrower than twice d1 close here: with d1 = 5, outlines 8 apart overlap by 2 and
    // merge, so the shrink cannot part them again.
    const ops::Paths united = ops::union_paths(grown, ops::FillRule::NonZero);
    ops::Paths shrunk;
    for (const ops::Path& outline : united)
        append_offset(outline, -d2, shrunk);
    ops::PolyTree tree = unite_shrunk_paths_to_polytree(shrunk);
    return ops::polytree_to_expolygons(tree);
}

} // namespace Plyvex
