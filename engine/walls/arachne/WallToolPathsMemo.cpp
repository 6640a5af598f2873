/*
 * Saves recomputing walls by copying the output of an input that was stored earlier. On first
 * sight an input is computed and only its hash noted; if it returns while that hash is still in
 * the ring, it is computed again and stored; from then on it is copied until evicted. The mutex
 * guards both the ring and the stored list, and is released while walls are computed.
 */
#include "engine/walls/arachne/WallToolPathsMemo.hpp"

#include <algorithm>

namespace Plyvex::Arachne {

namespace {

// FNV-1a over 64-bit words: the outline's points and ring sizes, then the
// settings. Only a filter; equality is always checked on the whole input.
uint64_t input_hash(const Polygons& outline, const std::vector<uint64_t>& settings) {
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](uint64_t word) {
        h ^= word;
        h *= 1099511628211ull;
    };
    for (const Polygon& polygon : outline) {
        mix(polygon.points.size());
        for (const Point& p : polygon.points)
            mix(uint64_t(uint32_t(p.x)) << 32 | uint32_t(p.y));
    }
    mix(outline.size());
    for (uint64_t word : settings)
        mix(word);
    return h;
}

bool same_input(const WallToolPathsInput& stored, const Polygons& outline,
                const std::vector<uint64_t>& settings) {
    // Settings go first: a short word list is cheaper to compare than all points.
    return stored.settings == settings && stored.outline == outline;
}

} // namespace

WallToolPathsOutput
WallToolPathsMemo::find_or_compute(const Polygons& outline, const std::vector<uint64_t>& settings,
                                   const std::function<WallToolPathsOutput()>& compute) {
    size_t points = 0;
    for (const Polygon& polygon : outline)
        points += polygon.points.size();
    // Checked before hashing, so large outlines cost neither a hash nor the lock.
    if (points > stored_points_max)
        return compute();
    const uint64_t hash = input_hash(outline, settings);
    bool repeated = false;
    {
        std::lock_guard lock(m_mutex);
        for (const Stored& stored : m_stored)
            if (stored.hash == hash && same_input(stored.input, outline, settings))
                return stored.output;
        // The search stops at m_recent_used because unused slots hold zero, which a real hash
        // could equal.
        repeated = std::find(m_recent.begin(), m_recent.begin() + ptrdiff_t(m_recent_used), hash) !=
                   m_recent.begin() + ptrdiff_t(m_recent_used);
        // Search and insertion share one lock, so a hash never sits in the ring twice. A repeat
        // does not renew its place.
        if (!repeated) {
            m_recent[m_recent_next] = hash;
            m_recent_next = (m_recent_next + 1) % recent_count;
            m_recent_used = std::min(m_recent_used + 1, recent_count);
        }
    }
    // std::mutex is not recursive: with the lock held here, a compute that came back to this memo
    // would deadlock.
    WallToolPathsOutput output = compute();
    if (repeated) {
        std::lock_guard lock(m_mutex);
        // Another thread may have stored it meanwhile: the same walls.
        const bool stored_already =
            std::any_of(m_stored.begin(), m_stored.end(), [&](const Stored& stored) {
                return stored.hash == hash && same_input(stored.input, outline, settings);
            });
        if (!stored_already) {
            if (m_stored.size() == stored_count)
                m_stored.pop_front();
            m_stored.push_back({hash, {outline, settings}, output});
        }
    }
    return output;
}

WallToolPathsMemo& WallToolPathsMemo::shared() {
    static WallToolPathsMemo memo;
    return memo;
}

} // namespace Plyvex::Arachne
