#pragma once

// The walk over a facet's edges that turns it into the line of one plane,
// shared by the facet slicer (exact plane test) and the mesh cut (a tolerance).

#include "engine/model/IndexedMesh.hpp"
#include "engine/slicing/SliceLine.hpp"

#include <array>
#include <cmath>

namespace Plyvex {

// A facet's three vertices in slicing coordinates: x and y in scaled units
// (still floats), z in millimetres.
using FacetCorners = std::array<Vec3f, 3>;

namespace detail {

inline Point truncated_point(const Vec3f& v) {
    return Point(int32_t(v.x()), int32_t(v.y()));
}

// The line of the facet edge from corner `from` to corner `to`.
inline void set_edge_line(SliceLine& line, SliceEdgeKind kind, const FacetCorners& corners,
                          const Vec3i32& vertex_ids, int from, int to) {
    line.edge_kind = kind;
    line.flags &= ~SliceLine::start_slides_flag;
    line.start = truncated_point(corners[size_t(from)]);
    line.end = truncated_point(corners[size_t(to)]);
    line.start_vertex = vertex_ids[from];
    line.end_vertex = vertex_ids[to];
}

// Walks the edges from the lowest corner. on_plane(corner z) says which
// corners lie on the plane at z; an edge with both on it ends the walk with
// edge_in_plane(k, k + 1, line). Otherwise the plane's meeting points are
// gathered: vertices on the plane (truncated, each once) and crossings of
// edge interiors (interpolated from the edge's lower-indexed vertex, so both
// facets of the edge agree, and rounded half up); two of them make a Crossing
// line from the second to the first, which keeps the solid on its left.
template <class OnPlane, class EdgeInPlane>
FacetLineResult walk_facet_edges(float z, const FacetCorners& corners, const Vec3i32& vertex_ids,
                                 const Vec3i32& edge_ids, int lowest, SliceLine& line,
                                 OnPlane&& on_plane, EdgeInPlane&& edge_in_plane) {
    struct FacetPoint {
        Point point;
        int32_t vertex = -1;
        int32_t edge = -1;
        bool slides = false;
    };
    std::array<FacetPoint, 3> points;
    int count = 0;
    // The most recently gathered vertex point: a vertex on the plane is met by
    // both of its edges and must be gathered once.
    int last_vertex_point = -1;
    auto gather_vertex = [&](int corner) {
        if (last_vertex_point >= 0 &&
            points[size_t(last_vertex_point)].vertex == vertex_ids[corner])
            return;
        points[size_t(count)] = {truncated_point(corners[size_t(corner)]), vertex_ids[corner], -1};
        last_vertex_point = count++;
    };

    for (int step = 0; step < 3; ++step) {
        const int k = (lowest + step) % 3;
        const int kn = (k + 1) % 3;
        const Vec3f& a = corners[size_t(k)];
        const Vec3f& b = corners[size_t(kn)];
        const bool a_on = on_plane(a.z());
        const bool b_on = on_plane(b.z());
        if (a_on && b_on)
            return edge_in_plane(k, kn, line);
        if (a_on) {
            gather_vertex(k);
        } else if (b_on) {
            gather_vertex(kn);
        } else if ((a.z() < z && z < b.z()) || (b.z() < z && z < a.z())) {
            const int lo = vertex_ids[kn] < vertex_ids[k] ? kn : k;
            const int hi = lo == k ? kn : k;
            const Vec3f& pl = corners[size_t(lo)];
            const Vec3f& ph = corners[size_t(hi)];
            const double t = (double(z) - double(ph.z())) / (double(pl.z()) - double(ph.z()));
            if (t <= 0) {
                gather_vertex(hi);
            } else if (t >= 1) {
                gather_vertex(lo);
            } else {
                const double x =
                    std::floor(double(ph.x()) + (double(pl.x()) - double(ph.x())) * t + 0.5);
                const double y =
                    std::floor(double(ph.y()) + (double(pl.y()) - double(ph.y())) * t + 0.5);
                const bool vertical = pl.x() == ph.x() && pl.y() == ph.y();
                points[size_t(count++)] = {Point(int32_t(x), int32_t(y)), -1, edge_ids[k],
                                           !vertical};
            }
        }
    }
    if (count != 2)
        return FacetLineResult::NoLine;
    line.edge_kind = SliceEdgeKind::Crossing;
    line.start = points[1].point;
    line.start_vertex = points[1].vertex;
    line.start_edge = points[1].edge;
    line.end = points[0].point;
    line.end_vertex = points[0].vertex;
    line.end_edge = points[0].edge;
    if (points[1].slides)
        line.flags |= SliceLine::start_slides_flag;
    else
        line.flags &= ~SliceLine::start_slides_flag;
    return FacetLineResult::SlicingLine;
}

} // namespace detail
} // namespace Plyvex
