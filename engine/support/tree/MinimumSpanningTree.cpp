// Prim's minimum spanning tree over node positions.

#include "engine/support/tree/MinimumSpanningTree.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace Plyvex {

MinimumSpanningTree::MinimumSpanningTree(const Points& points) {
    if (points.empty())
        return;
    if (points.size() == 1) {
        m_adjacent[points.front()];
        return;
    }
    // Points not yet in the tree, in input order: their best squared
    // distance (mm) to the tree and the tree point that gives it. Ties go to
    // the first point. One array per field, so that the pass after each
    // added point runs over plain doubles; a point taken is marked (no
    // coordinate, no distance: it never comes nearer) and the marked ones
    // are closed up behind once they are half of the arrays, keeping the
    // input order.
    size_t size = points.size() - 1;
    std::vector<double> xs(size), ys(size);
    std::vector<double> best(size, std::numeric_limits<double>::infinity());
    std::vector<size_t> index(size), closest(size, 0);
    for (size_t k = 0; k < size; ++k) {
        index[k] = k + 1;
        xs[k] = double(points[k + 1].x);
        ys[k] = double(points[k + 1].y);
    }
    constexpr double taken_mark = std::numeric_limits<double>::quiet_NaN();
    size_t added = 0;
    for (size_t open = size; open > 0; --open) {
        if (2 * open < size) {
            size_t kept = 0;
            for (size_t k = 0; k < size; ++k)
                if (!std::isnan(xs[k])) {
                    xs[kept] = xs[k];
                    ys[kept] = ys[k];
                    best[kept] = best[k];
                    index[kept] = index[k];
                    closest[kept] = closest[k];
                    ++kept;
                }
            size = kept;
        }
        const double ax = double(points[added].x), ay = double(points[added].y);
        double* const b = best.data();
        size_t* const c = closest.data();
        const double* const x = xs.data();
        const double* const y = ys.data();
        // The distances are brought up to date in blocks of four, each lane
        // keeping its own nearest point (the first of equals), so that no
        // point's step waits on the one before; the nearest of the lanes, the
        // first of equals, is then the first nearest of all.
        constexpr size_t lanes = 4;
        std::array<double, lanes> lane_distance;
        lane_distance.fill(std::numeric_limits<double>::infinity());
        std::array<size_t, lanes> lane_point{};
        const auto update = [&](size_t k, size_t lane) {
            const double dx = (ax - x[k]) * 1e-6;
            const double dy = (ay - y[k]) * 1e-6;
            const double distance = dx * dx + dy * dy;
            const bool nearer = distance < b[k];
            b[k] = nearer ? distance : b[k];
            c[k] = nearer ? added : c[k];
            const bool nearest = b[k] < lane_distance[lane];
            lane_distance[lane] = nearest ? b[k] : lane_distance[lane];
            lane_point[lane] = nearest ? k : lane_point[lane];
        };
        size_t k = 0;
        for (; k + lanes <= size; k += lanes)
            for (size_t lane = 0; lane < lanes; ++lane)
                update(k + lane, lane);
        for (; k < size; ++k)
            update(k, k % lanes);
        size_t chosen = 0;
        double chosen_distance = std::numeric_limits<double>::infinity();
        for (size_t lane = 0; lane < lanes; ++lane)
            if (lane_distance[lane] < chosen_distance ||
                (lane_distance[lane] == chosen_distance && lane_point[lane] < chosen)) {
                chosen_distance = lane_distance[lane];
                chosen = lane_point[lane];
            }
        const size_t d = index[chosen];
        const Point& tree_end = points[closest[chosen]];
        m_adjacent[points[d]].push_back(tree_end);
        m_adjacent[tree_end].push_back(points[d]);
        xs[chosen] = taken_mark;
        ys[chosen] = taken_mark;
        best[chosen] = std::numeric_limits<double>::infinity();
        added = d;
    }
}

Points MinimumSpanningTree::adjacent_points(const Point& point) const {
    const auto found = m_adjacent.find(point);
    return found == m_adjacent.end() ? Points() : found->second;
}

} // namespace Plyvex
