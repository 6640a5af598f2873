#pragma once

#include "engine/geometry/Line.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/Vec.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex {

// Read-only box tree over 2D segments. The primary template is only declared:
// each segment type (scaled integer here) has its own instance, as the
// rounding of boxes and centroids differs between them.
template <class LineT>
class LineAabbIndex;

// Node of the implicit tree: the children of node k are 2k + 1 and 2k + 2.
struct LineAabbNode {
    static constexpr int64_t inner = -2;
    static constexpr int64_t empty = -1;

    // Segment index of a leaf, inner or empty.
    int64_t index = empty;
    // Closed box: min x, min y, max x, max y.
    int32_t min_x = INT32_MAX;
    int32_t min_y = INT32_MAX;
    int32_t max_x = INT32_MIN;
    int32_t max_y = INT32_MIN;
};

// Crossing counts of a ray through a point: (right, left) or (above, below);
// (-1, -1) when the point lies on a segment.
using CrossingCounts = std::pair<int32_t, int32_t>;

template <>
class LineAabbIndex<Line> {
public:
    LineAabbIndex() = default;
    explicit LineAabbIndex(Lines segments);

    const Lines& lines() const { return m_lines; }
    const std::vector<LineAabbNode>& nodes() const { return m_nodes; }
    bool empty() const { return m_nodes.empty(); }

    // Nearest segment to (px, py): returns the squared distance and sets the
    // segment index and the nearest point (integral values). Of equally near
    // segments the one reached first wins. On an empty index the index stays
    // -1 and the distance is +infinity.
    double closest_line(double px, double py, int64_t& index, Vec2d& closest) const;

    // Crossings of the query segment with the indexed segments, nearest to
    // its first end first; parallel segments never cross.
    std::vector<std::pair<Point, int64_t>> segment_crossings(const Line& query) const;

    CrossingCounts horizontal_crossings(const Point& p) const;
    CrossingCounts vertical_crossings(const Point& p) const;
    // Inside the closed outlines the segments form; false on an outline.
    bool point_inside(const Point& p) const;

    // Distance to the nearest segment, negative inside the outlines the
    // segments form; +infinity for an empty index.
    double signed_distance(const Point& p) const;

    // Indices of the segments whose squared distance to p is below
    // sq_radius, in the order the tree is walked.
    std::vector<int64_t> lines_within(const Point& p, double sq_radius) const;

private:
    Lines m_lines;
    std::vector<LineAabbNode> m_nodes;
};

} // namespace Plyvex
