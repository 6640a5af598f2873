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
    // tree and the tree point that gives it. Ties go to the first point. One
    // pass per added point both updates the distances and finds the next
    // point to add, closing up behind the one just taken.
    struct Open {
        size_t index;
        size_t closest;
        double best;
    };
    std::vector<Open> open;
    open.reserve(points.size() - 1);
    size_t chosen = 0;
    double chosen_distance = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < points.size(); ++i) {
        open.push_back({i, 0, squared_mm_distance(points[i], points[0])});
        if (open.back().best < chosen_distance) {
            chosen_distance = open.back().best;
            chosen = open.size() - 1;
        }
    }
    while (!open.empty()) {
        const size_t d = open[chosen].index;
        const Point& added = points[d];
        const Point& tree_end = points[open[chosen].closest];
        m_adjacent[added].push_back(tree_end);
        m_adjacent[tree_end].push_back(added);
        const size_t taken = chosen;
        chosen = 0;
        chosen_distance = std::numeric_limits<double>::infinity();
        size_t kept = 0;
        for (size_t k = 0; k < open.size(); ++k) {
            if (k == taken)
                continue;
            Open entry = open[k];
            const double distance = squared_mm_distance(added, points[entry.index]);
            if (distance < entry.best) {
                entry.best = distance;
                entry.closest = d;
            }
            if (entry.best < chosen_distance) {
                chosen_distance = entry.best;
                chosen = kept;
            }
            open[kept++] = entry;
        }
        open.resize(kept);
    }
}

Points MinimumSpanningTree::adjacent_points(const Point& point) const {
    const auto found = m_adjacent.find(point);
    return found == m_adjacent.end() ? Points() : found->second;
}

} // namespace Plyvex
