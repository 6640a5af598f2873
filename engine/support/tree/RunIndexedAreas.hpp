#pragma once

// Areas whose outline runs are made on the first search and can be freed
// again: a branch searches the avoidance of the layer below it only while its
// own layer propagates, and the runs of every layer at once would add to the
// support's peak.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/support/tree/OutlineRuns.hpp"

#include <atomic>
#include <utility>

namespace Plyvex {

class RunIndexedAreas {
public:
    explicit RunIndexedAreas(ExPolygons a) : areas(std::move(a)) {}
    RunIndexedAreas(const RunIndexedAreas&) = delete;
    RunIndexedAreas& operator=(const RunIndexedAreas&) = delete;
    ~RunIndexedAreas() { delete m_runs.load(std::memory_order_relaxed); }

    // Makes the runs unless they are there; true when this call made them.
    // Threads may race: the loser's copy goes, the runs are the same.
    bool make_runs() const;
    // Frees the runs; only while no other thread searches these areas.
    void free_runs() const;
    // Frees the areas and their runs, leaving none; only while no other
    // thread reads them.
    void release();

    // closest_point_on_expolygons(areas, p): the same point, ties and all.
    Point closest_point(const Point& p) const { return runs().closest_point(areas, p); }
    // Whether an area holds `p`, its border not counted.
    bool contains(const Point& p) const { return runs().contains(areas, p); }

    // Set once; only release() changes them.
    ExPolygons areas;

private:
    const OutlineRuns& runs() const;

    mutable std::atomic<OutlineRuns*> m_runs{nullptr};
};

} // namespace Plyvex
