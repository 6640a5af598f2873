/*
 * Keeps a short queue of worked-out layers behind one mutex: store adds a result, find copies one
 * out, and both search through find_stored. A hit does not move its entry, so age alone decides
 * which one is dropped.
 */
#include "engine/gcode/OverhangAheadMemo.hpp"

namespace Plyvex {

namespace {

size_t point_count(const ExPolygons& islands) {
    size_t n = 0;
    for (const ExPolygon& island : islands) {
        n += island.contour.points.size();
        for (const Polygon& hole : island.holes)
            n += hole.points.size();
    }
    return n;
}

} // namespace

// The caller must hold m_mutex for as long as it uses the result, since store may drop the entry.
// The has_value test has to come before stored.lower is dereferenced.
const OverhangAheadMemo::Stored* OverhangAheadMemo::find_stored(const ExPolygons& islands,
                                                                const ExPolygons* lower,
                                                                const Points& points) const {
    for (const Stored& stored : m_stored)
        if (stored.points == points && stored.lower.has_value() == (lower != nullptr) &&
            stored.islands == islands && (!lower || *stored.lower == *lower))
            return &stored;
    return nullptr;
}

bool OverhangAheadMemo::find(const ExPolygons& islands, const ExPolygons* lower,
                             const Points& points, OverhangLayerAhead& ahead) const {
    std::lock_guard lock(m_mutex);
    const Stored* stored = find_stored(islands, lower, points);
    if (!stored)
        return false;
    ahead.edges = stored->edges;
    ahead.distances = stored->distances;
    return true;
}

void OverhangAheadMemo::store(const ExPolygons& islands, const ExPolygons* lower,
                              const Points& points, const OverhangLayerAhead& ahead) {
    // A total of exactly stored_points_max is still stored.
    if (points.size() + point_count(islands) + (lower ? point_count(*lower) : 0) >
        stored_points_max)
        return;
    // The copies are made before locking, so other threads wait only for the search and the move
    // into the queue.
    Stored made{islands, lower ? std::optional<ExPolygons>(*lower) : std::nullopt, points,
                ahead.edges, ahead.distances};
    std::lock_guard lock(m_mutex);
    // Another layer may have stored the same input meanwhile: the same work.
    if (find_stored(islands, lower, points))
        return;
    if (m_stored.size() == stored_count)
        m_stored.pop_front();
    m_stored.push_back(std::move(made));
}

} // namespace Plyvex
