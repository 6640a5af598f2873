#include "engine/slicing/FacetSlicer.hpp"

#include "engine/slicing/FacetOrderedLines.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

Point truncated_point(const Vec3f& v) {
    return Point(int32_t(v.x()), int32_t(v.y()));
}

// A candidate end of the line being built.
struct FacetPoint {
    Point point;
    int32_t vertex = -1;
    int32_t edge = -1;
};

struct ScaledPlace {
    Vec3f operator()(const Vec3f& v) const { return {v.x() / 1e-6f, v.y() / 1e-6f, v.z()}; }
};
struct UnchangedPlace {
    const Vec3f& operator()(const Vec3f& v) const { return v; }
};
struct AffinePlace {
    Eigen::Matrix4f m;
    Vec3f operator()(const Vec3f& v) const {
        return {m(0, 0) * v.x() + m(0, 1) * v.y() + m(0, 2) * v.z() + m(0, 3),
                m(1, 0) * v.x() + m(1, 1) * v.y() + m(1, 2) * v.z() + m(1, 3),
                m(2, 0) * v.x() + m(2, 1) * v.y() + m(2, 2) * v.z() + m(2, 3)};
    }
};

template <class Place>
FacetCorners placed_corners(const Place& place, const std::vector<Vec3f>& vertices,
                            const Vec3i32& face) {
    return {place(vertices[size_t(face[0])]), place(vertices[size_t(face[1])]),
            place(vertices[size_t(face[2])])};
}

// Runs body(place) with the placement's functor.
template <class Body>
decltype(auto) with_placement(const VertexPlacement& placement, Body&& body) {
    switch (placement.kind) {
    case VertexPlacement::Kind::Unchanged:
        return body(UnchangedPlace{});
    case VertexPlacement::Kind::Affine:
        return body(AffinePlace{placement.matrix});
    case VertexPlacement::Kind::Scaled:
        break;
    }
    return body(ScaledPlace{});
}

} // namespace

std::vector<Vec3f> place_vertices(const std::vector<Vec3f>& vertices,
                                  const VertexPlacement& placement) {
    return with_placement(placement, [&](const auto& place) {
        std::vector<Vec3f> out;
        out.reserve(vertices.size());
        for (const Vec3f& v : vertices)
            out.push_back(place(v));
        return out;
    });
}

void check_slicing_extent(const std::vector<Vec3f>& vertices, const VertexPlacement& placement) {
    constexpr float limit = float(1 << 30);
    with_placement(placement, [&](const auto& place) {
        for (const Vec3f& v : vertices) {
            const Vec3f p = place(v);
            // Written so that NaN fails every test.
            if (!(std::abs(p.x()) <= limit && std::abs(p.y()) <= limit && std::isfinite(p.z())))
                throw SlicingError("The mesh has a vertex beyond the range the slicer can "
                                   "represent (1073 mm from the origin) or a coordinate that is "
                                   "not a number",
                                   0);
        }
    });
}

FacetExtent facet_extent(const FacetCorners& c) {
    FacetExtent e;
    e.min_z = std::fmin(c[0].z(), std::fmin(c[1].z(), c[2].z()));
    e.max_z = std::fmax(c[0].z(), std::fmax(c[1].z(), c[2].z()));
    e.lowest = c[1].z() == e.min_z ? 1 : c[2].z() == e.min_z ? 2 : 0;
    return e;
}

std::pair<size_t, size_t> facet_plane_range(const std::vector<float>& zs, float min_z,
                                            float max_z) {
    const auto first = std::lower_bound(zs.begin(), zs.end(), min_z);
    const auto last = std::upper_bound(first, zs.end(), max_z);
    return {size_t(first - zs.begin()), size_t(last - zs.begin())};
}

FacetLineResult slice_facet_at_plane(float z, const FacetCorners& corners,
                                     const Vec3i32& vertex_ids, const Vec3i32& edge_ids, int lowest,
                                     SliceLine& line) {
    std::array<FacetPoint, 3> points;
    int count = 0;
    // The most recently gathered vertex point: a vertex on the plane is met by
    // both of its edges and must be gathered once.
    int last_vertex_point = -1;
    auto gather_vertex = [&](int corner) {
        if (last_vertex_point >= 0 && points[last_vertex_point].vertex == vertex_ids[corner])
            return;
        points[count] = {truncated_point(corners[corner]), vertex_ids[corner], -1};
        last_vertex_point = count++;
    };

    for (int step = 0; step < 3; ++step) {
        const int k = (lowest + step) % 3;
        const int kn = (k + 1) % 3;
        const Vec3f& a = corners[k];
        const Vec3f& b = corners[kn];
        if (a.z() == z && b.z() == z) {
            const bool third_below = corners[0].z() < z || corners[1].z() < z || corners[2].z() < z;
            if (third_below) {
                line.edge_kind = SliceEdgeKind::TopEdge;
                line.start = truncated_point(b);
                line.end = truncated_point(a);
                line.start_vertex = vertex_ids[kn];
                line.end_vertex = vertex_ids[k];
                return FacetLineResult::SlicingLine;
            }
            line.edge_kind = SliceEdgeKind::BottomEdge;
            line.start = truncated_point(a);
            line.end = truncated_point(b);
            line.start_vertex = vertex_ids[k];
            line.end_vertex = vertex_ids[kn];
            return FacetLineResult::EdgeLineAbove;
        }
        if (a.z() == z) {
            gather_vertex(k);
        } else if (b.z() == z) {
            gather_vertex(kn);
        } else if ((a.z() < z && z < b.z()) || (b.z() < z && z < a.z())) {
            // Both facets of the edge interpolate from the same end.
            const int lo = vertex_ids[kn] < vertex_ids[k] ? kn : k;
            const int hi = lo == k ? kn : k;
            const Vec3f& pl = corners[lo];
            const Vec3f& ph = corners[hi];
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
                points[count++] = {Point(int32_t(x), int32_t(y)), -1, edge_ids[k]};
            }
        }
    }
    if (count != 2)
        return FacetLineResult::NoLine;
    // Met first on the way up from the lowest vertex, last on the way down:
    // from the second point to the first keeps the solid on the left.
    line.edge_kind = SliceEdgeKind::Crossing;
    line.start = points[1].point;
    line.start_vertex = points[1].vertex;
    line.start_edge = points[1].edge;
    line.end = points[0].point;
    line.end_vertex = points[0].vertex;
    line.end_edge = points[0].edge;
    return FacetLineResult::SlicingLine;
}

std::vector<SliceLines>
make_slice_lines(const std::vector<Vec3f>& vertices, const std::vector<Vec3i32>& facets,
                 const std::vector<Vec3i32>& facet_edge_ids, const std::vector<float>& zs,
                 const VertexPlacement& placement, const std::function<void()>& cancel) {
    check_slicing_extent(vertices, placement);
    return with_placement(placement, [&](const auto& place) {
        return collect_facet_lines(
            facets.size(), zs.size(), cancel, [&](size_t f, FacetLineSink& sink) {
                const Vec3i32& face = facets[f];
                const FacetCorners c = placed_corners(place, vertices, face);
                const FacetExtent e = facet_extent(c);
                if (e.horizontal())
                    return;
                const auto [first, last] = facet_plane_range(zs, e.min_z, e.max_z);
                for (size_t i = first; i < last; ++i) {
                    SliceLine line;
                    if (slice_facet_at_plane(zs[i], c, face, facet_edge_ids[f], e.lowest, line) ==
                        FacetLineResult::SlicingLine)
                        sink.add(uint32_t(i), line);
                }
            });
    });
}

SliceLines make_slice_lines_at_plane(const std::vector<Vec3f>& vertices,
                                     const std::vector<Vec3i32>& facets,
                                     const std::vector<Vec3i32>& facet_edge_ids, float z,
                                     const FaceMask& facet_mask, const VertexPlacement& placement) {
    check_slicing_extent(vertices, placement);
    return with_placement(placement, [&](const auto& place) {
        SliceLines lines;
        for (size_t f = 0; f < facets.size(); ++f) {
            if (!facet_mask.test(f))
                continue;
            const FacetCorners c = placed_corners(place, vertices, facets[f]);
            const FacetExtent e = facet_extent(c);
            if (e.horizontal())
                continue;
            SliceLine line;
            if (slice_facet_at_plane(z, c, facets[f], facet_edge_ids[f], e.lowest, line) ==
                FacetLineResult::SlicingLine)
                lines.push_back(line);
        }
        return lines;
    });
}

} // namespace Plyvex
