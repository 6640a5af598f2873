#pragma once

// The squared distance from a point to the nearest edge of an area's
// outlines, asked for many points of one area: each edge's distance is
// computed as a plain loop over the edges computes it, and the least of them
// returned, but runs of consecutive edges whose box lies beyond the nearest
// edge found so far are not visited.

#include "engine/geometry/ExPolygon.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

class NearestEdgeDistance {
public:
    // The area is read by the queries: it must outlive this and stay as it is.
    explicit NearestEdgeDistance(const ExPolygon& area);

    // The least squared distance from p to an edge of the contour or a hole
    // (each polygon closed), bit for bit that of the loop over every edge;
    // the largest double when the area has no point.
    double squared(const Point& p) const;
    // squared(p) when it lies in [low, high]; below low some value below
    // low, above high some value above high. Callers that only compare the
    // distance with bounds skip the edges that cannot matter.
    double squared_between(const Point& p, double low, double high) const;

private:
    // Edges first .. first + count of one polygon, and their box.
    struct Run {
        const Polygon* polygon = nullptr;
        uint32_t first = 0;
        uint32_t count = 0;
        int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    };

    static double run_squared(const Run& run, const Point& p, double best);

    std::vector<Run> m_runs;
};

} // namespace Plyvex
