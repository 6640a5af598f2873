#pragma once

// The segment Voronoi diagram of an outline, as the skeleton reads it: which
// outline point or segment a cell stands on, Voronoi vertices on the integer
// grid, and Voronoi edges cut into straight pieces (parabolas sampled, long
// straight edges split) with marking points where a bead-count transition
// may start.
//
// Each outline segment runs from point i (its from end) to point i + 1 of
// the same polygon, wrapping at the end; it is handed to the builder
// reversed (to end first), so a cell of a segment's start point stands on
// point i + 1 and a cell of its end point on point i.

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/VoronoiDiagram.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace Plyvex::Arachne {

// One outline segment: point `point` to the next point of the polygon.
struct SegmentRef {
    const Polygons* polygons = nullptr;
    uint32_t polygon = 0;
    uint32_t point = 0;

    const Polygon& ring() const { return (*polygons)[polygon]; }
    Point from() const { return ring().points[point]; }
    Point to() const {
        const Points& pts = ring().points;
        return pts[point + 1 == pts.size() ? 0 : point + 1];
    }
    // The segment starting where this one ends.
    SegmentRef following() const {
        return {polygons, polygon, point + 1 == ring().points.size() ? 0 : point + 1};
    }
};

using SegmentList = std::vector<SegmentRef>;

// One segment per point of every polygon, polygons and points in order.
SegmentList make_segment_list(const Polygons& polygons);

// Clears the diagram and builds it from the segments.
void build_voronoi(const SegmentList& segments, VoronoiDiagram& diagram);

// A Voronoi vertex on the grid, 64-bit, halves away from zero; a
// coordinate that is not finite becomes the largest 64-bit value.
struct VertexPoint {
    int64_t x = 0;
    int64_t y = 0;
    friend bool operator==(const VertexPoint&, const VertexPoint&) = default;
    bool operator==(const Point& p) const { return x == p.x && y == p.y; }
    // Narrowed to 32 bits for a node.
    Point narrow() const { return {int32_t(x), int32_t(y)}; }
};

// One coordinate of a vertex on the grid. Inline: the skeleton reads
// vertices millions of times a slice.
inline int64_t vertex_grid_coordinate(double v) {
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    // std::llround written out: it is a library call, and every read of a
    // vertex makes two. v less its integer part is exact, so halves still
    // round away from zero and 0.49999999999999994 still to 0.
    const auto whole = int64_t(v);
    const double rest = v - double(whole);
    return whole + int64_t(rest >= 0.5) - int64_t(rest <= -0.5);
}

inline VertexPoint vertexPoint(const VoronoiDiagram::vertex_type& vertex) {
    return {vertex_grid_coordinate(vertex.x()), vertex_grid_coordinate(vertex.y())};
}

// Inline: the skeleton checks every vertex of a diagram before it is read.
inline bool vertex_is_finite(const VoronoiDiagram::vertex_type& vertex) {
    return std::isfinite(vertex.x()) && std::isfinite(vertex.y());
}

// The outline point of a point cell; (0, 0) (with a logged anomaly) for
// other cells.
Point sourcePointOfCell(const VoronoiDiagram::cell_type& cell, const SegmentList& segments);
// The segment starting at the cell's source point.
SegmentRef segmentAtSourcePoint(const VoronoiDiagram::cell_type& cell, const SegmentList& segments);
// The segment of a segment cell.
SegmentRef sourceSegmentOfCell(const VoronoiDiagram::cell_type& cell, const SegmentList& segments);

// The points along the edge from its vertex0 to its vertex1, both
// included: a parabola (point cell beside segment cell) sampled every
// discretization_step, a straight edge between two points split evenly,
// with marking points derived from the transitioning angle (radians).
// These three replace out's contents, so that the skeleton, which cuts
// every edge of a diagram, reuses one list's room for all of them.
void discretizeVoronoiEdge(const VoronoiDiagram::edge_type& edge, const SegmentList& segments,
                           int32_t discretization_step, double transitioning_angle, Points& out);

// Points of the straight edge from start to end between the corner points lp
// and rp (on its left and right).
void discretizeStraightEdge(const Point& lp, const Point& rp, const Point& start, const Point& end,
                            int32_t step, double transitioning_angle, Points& out);

// Points of the parabola equidistant from p and the segment, from s to e.
void sampleParabola(const Point& p, const Point& segment_from, const Point& segment_to,
                    const Point& s, const Point& e, int32_t step, float transitioning_angle,
                    Points& out);

} // namespace Plyvex::Arachne
