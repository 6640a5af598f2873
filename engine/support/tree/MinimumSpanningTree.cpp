// Prim's minimum spanning tree over node positions.

#include "engine/support/tree/MinimumSpanningTree.hpp"

#include <limits>

namespace Plyvex {
namespace {

double squared_mm_distance(const Point& a, const Point& b) {
    const double dx = (double(a.x) - double(b.x)) * 1e-6;
    const double dy = (double(a.y) - double(b.y)) * 1e-6;
    return dx * dx + dy * dy;
}

} // namespace

MinimumSpanningTree::MinimumSpanningTree(const Points& points) {
    if (points.empty())
        return;
    if (points.size() == 1) {
        m_adjacent[points.front()];
        return;
    }
    // Points not yet in the tree, in input order: their best distance to the
    // tree and the tree point that gives it. Ties go to the first point.
    std::vector<size_t> open;
    std::vector<double> best(points.size(), 0.);
    std::vector<size_t> closest(points.size(), 0);
    open.reserve(points.size() - 1);
    for (size_t i = 1; i < points.size(); ++i) {
        open.push_back(i);
        best[i] = squared_mm_distance(points[i], points[0]);
    }
    while (!open.empty()) {
        size_t chosen = 0;
        double chosen_distance = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < open.size(); ++k)
            if (best[open[k]] < chosen_distance) {
                chosen_distance = best[open[k]];
                chosen = k;
            }
        const size_t d = open[chosen];
        const Point& added = points[d];
        const Point& tree_end = points[closest[d]];
        m_adjacent[added].push_back(tree_end);
        m_adjacent[tree_end].push_back(added);
        open.erase(open.begin() + std::ptrdiff_t(chosen));
        for (const size_t z : open) {
            const double distance = squared_mm_distance(added, points[z]);
            if (distance < best[z]) {
                best[z] = distance;
                closest[z] = d;
            }
        }
    }
}

Points MinimumSpanningTree::adjacent_points(const Point& point) const {
    const auto found = m_adjacent.find(point);
    return found == m_adjacent.end() ? Points() : found->second;
}

} // namespace Plyvex
