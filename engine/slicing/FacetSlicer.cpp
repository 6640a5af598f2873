#include "engine/slicing/FacetSlicer.hpp"

#include "engine/slicing/FacetOrderedLines.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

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
    return detail::walk_facet_edges(
        z, corners, vertex_ids, edge_ids, lowest, line, [z](float cz) { return cz == z; },
        [&](int k, int kn, SliceLine& l) {
            if (corners[0].z() < z || corners[1].z() < z || corners[2].z() < z) {
                detail::set_edge_line(l, SliceEdgeKind::TopEdge, corners, vertex_ids, kn, k);
                return FacetLineResult::SlicingLine;
            }
            detail::set_edge_line(l, SliceEdgeKind::BottomEdge, corners, vertex_ids, k, kn);
            return FacetLineResult::EdgeLineAbove;
        });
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
