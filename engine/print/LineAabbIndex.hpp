#pragma once

#include "engine/geometry/Line.hpp"
#include "engine/geometry/LineD.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/Vec.hpp"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace Plyvex {

// Coordinates of the segment types the index is built for: scaled integer
// segments (boxes, centroids and crossing points truncated to the grid) and
// segments in millimetres (nothing rounded).
template <class LineT>
struct LineAabbTraits;

template <>
struct LineAabbTraits<Line> {
    using Coord = int32_t;
    using PointT = Point;
    static Coord x(const Point& p) { return p.x; }
    static Coord y(const Point& p) { return p.y; }
};

template <>
struct LineAabbTraits<LineD> {
    using Coord = double;
    using PointT = Vec2d;
    static Coord x(const Vec2d& p) { return p.x(); }
    static Coord y(const Vec2d& p) { return p.y(); }
};

// Node of the implicit tree: the children of node k are 2k + 1 and 2k + 2.
template <class Coord>
struct LineAabbNodeOf {
    static constexpr int64_t inner = -2;
    static constexpr int64_t empty = -1;

    // Segment index of a leaf, inner or empty.
    int64_t index = empty;
    // Closed box: min x, min y, max x, max y; inverted while empty.
    Coord min_x = std::numeric_limits<Coord>::max();
    Coord min_y = std::numeric_limits<Coord>::max();
    Coord max_x = std::numeric_limits<Coord>::lowest();
    Coord max_y = std::numeric_limits<Coord>::lowest();
};
using LineAabbNode = LineAabbNodeOf<int32_t>;

// Crossing counts of a ray through a point: (right, left) or (above, below);
// (-1, -1) when the point lies on a segment.
using CrossingCounts = std::pair<int32_t, int32_t>;

// Read-only box tree over 2D segments, balanced by median splits of the
// segments' centroids. It owns a copy of the segments; a segment's position
// in that list is its index in every answer. Queries on one index may run
// concurrently.
template <class LineT>
class LineAabbIndex {
public:
    using Coord = typename LineAabbTraits<LineT>::Coord;
    using PointT = typename LineAabbTraits<LineT>::PointT;
    using Node = LineAabbNodeOf<Coord>;

    LineAabbIndex() = default;
    explicit LineAabbIndex(std::vector<LineT> segments);

    const std::vector<LineT>& lines() const { return m_lines; }
    const std::vector<Node>& nodes() const { return m_nodes; }
    bool empty() const { return m_nodes.empty(); }

    // Nearest segment to (px, py): returns the squared distance and sets the
    // segment index and the nearest point. Of equally near segments the one
    // reached first wins. On an empty index the index is -1 and the
    // distance -1.
    double closest_line(double px, double py, int64_t& index, Vec2d& closest) const;
    // The same search bounded to segments whose squared distance is below
    // sq_radius: boxes farther away are never opened, so a query far from
    // every segment costs one box test. The answer equals closest_line's
    // where that is nearer than the bound; otherwise the index is -1 and the
    // distance -1.
    double closest_line_within(double px, double py, double sq_radius, int64_t& index,
                               Vec2d& closest) const;

    // Crossings of the query segment with the indexed segments, nearest to
    // its first end first (equal distances by segment index); parallel
    // segments never cross.
    std::vector<std::pair<PointT, int64_t>> segment_crossings(const LineT& query) const;

    CrossingCounts horizontal_crossings(const PointT& p) const;
    CrossingCounts vertical_crossings(const PointT& p) const;
    // Inside the closed outlines the segments form; false on an outline.
    bool point_inside(const PointT& p) const;
    // 1 outside, -1 inside, 0 on a segment or when the crossing counts of
    // both rays disagree; 1 for an empty index.
    int outside(const PointT& p) const;

    // Distance to the nearest segment, negative inside the outlines the
    // segments form; +infinity for an empty index. The millimetre instance
    // also gives 0 where outside() cannot tell inside from outside, the
    // scaled one counts such a point as outside.
    double signed_distance(const PointT& p) const;

    // Indices of the segments whose squared distance to p is below
    // sq_radius, in the order the tree is walked.
    std::vector<int64_t> lines_within(const PointT& p, double sq_radius) const;

private:
    // Horizontal bands over the segments' height, each listing the segments
    // whose height range meets it, so that a horizontal ray reads one band
    // instead of walking every box it crosses; empty for few segments or
    // when the bands would repeat the segments too often.
    struct RayBands {
        double origin = 0;
        double inverse_height = 0;
        // Band b lists segments[first[b]] up to segments[first[b + 1]].
        std::vector<uint32_t> first;
        std::vector<uint32_t> segments;
        int64_t band_of(double y) const;
    };

    void build_ray_bands();

    std::vector<LineT> m_lines;
    std::vector<Node> m_nodes;
    RayBands m_bands;
};

extern template class LineAabbIndex<Line>;
extern template class LineAabbIndex<LineD>;

} // namespace Plyvex
