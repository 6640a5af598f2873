#pragma once

// The minimum spanning tree (Prim's method) over the positions of one group
// of tree support nodes on one layer; branches only merge with or pull
// towards their neighbours in it.

#include "engine/geometry/Point.hpp"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace Plyvex {

class MinimumSpanningTree {
public:
    // `points` hold no point twice.
    explicit MinimumSpanningTree(const Points& points);

    // The other ends of the point's edges in the order they were added; empty
    // for a point not in the tree.
    Points adjacent_points(const Point& point) const;

private:
    // Prim's steps over every pair of points, for few points.
    void span_all_pairs(const Points& points);
    // The same steps over the Delaunay edges, for many.
    void span_delaunay_edges(const Points& points);
    void add_edge(const Point& open_end, const Point& tree_end);

    struct PointHash {
        size_t operator()(const Point& p) const {
            return size_t(int64_t(p.x) * 31 + int64_t(p.y) + 85529);
        }
    };
    // Neighbours per vertex; the map only finds a vertex, never orders output.
    std::unordered_map<Point, Points, PointHash> m_adjacent;
};

} // namespace Plyvex
