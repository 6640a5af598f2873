#pragma once

// The minimum spanning tree (Prim's method) over the positions of one group
// of tree support nodes on one layer; branches only merge with or pull
// towards their neighbours in it.

#include "engine/geometry/Point.hpp"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Plyvex {

class MinimumSpanningTree {
public:
    // `points` hold no point twice.
    explicit MinimumSpanningTree(const Points& points);

    // The other ends of the point's edges in the order they were added; empty
    // for a point not in the tree. Valid as long as the tree.
    std::span<const Point> adjacent_points(const Point& point) const;

private:
    // An edge by the points' places in the input: the end that joined the
    // tree with it, and the end already in the tree.
    using Edge = std::pair<uint32_t, uint32_t>;
    // Prim's steps over every pair of points, for few points.
    std::vector<Edge> span_all_pairs(const Points& points) const;
    // The same steps over the Delaunay edges, for many.
    std::vector<Edge> span_delaunay_edges(const Points& points) const;
    // Lays the edges out point by point, each point's in the order added.
    void index_edges(const Points& points, const std::vector<Edge>& edges);

    // The points sorted, each with its place in the input, to find one by.
    std::vector<std::pair<Point, uint32_t>> m_sorted;
    // The neighbours of the point at input place i: [m_first[i], m_first[i + 1]).
    std::vector<uint32_t> m_first;
    Points m_neighbours;
};

} // namespace Plyvex
