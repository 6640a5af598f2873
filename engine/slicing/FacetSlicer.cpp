/*
 * Cuts mesh facets by horizontal planes into slice lines: for all planes at once, for one run of
 * planes after another, or for a single plane over selected facets. Each way first checks the
 * extent of the placed vertices, because the edge walk converts x and y to 32-bit integers. A
 * facet's corners are then placed, its height range is taken, horizontal facets are dropped, and
 * the others go to slice_facet_at_plane, of whose results only SlicingLine is kept. The parallel
 * ways file their lines through collect_facet_lines, so the order within a list does not depend on
 * the thread count.
 */
#include "engine/slicing/FacetSlicer.hpp"

#include "engine/slicing/FacetOrderedLines.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/utils/FileByKey.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <tbb/blocked_range.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace Plyvex {

namespace {

// Vertices placed or checked together on one thread: a large mesh's are many
// milliseconds of work before the facets are cut.
constexpr size_t vertex_grain = size_t(1) << 14;
// Facets filed together by the run of planes they start in.
constexpr size_t facet_chunk = size_t(1) << 16;

// An x of 1 becomes about 1,000,000 units while z keeps its value, so plane heights compare
// directly with the mesh's z.
struct ScaledPlace {
    Vec3f operator()(const Vec3f& v) const { return {v.x() / 1e-6f, v.y() / 1e-6f, v.z()}; }
};
struct UnchangedPlace {
    const Vec3f& operator()(const Vec3f& v) const { return v; }
};
// The matrix's fourth row is not read, so there is no perspective division.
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
    // Each case calls body with a functor of its own type, so the choice is made once and not per
    // vertex. The return type is deduced from all three calls, so body must return the same type
    // for each functor.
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
    // The result is already in slicing coordinates, so later calls on it need the Unchanged
    // placement; any other would place the vertices a second time.
    return with_placement(placement, [&](const auto& place) {
        std::vector<Vec3f> out(vertices.size());
        parallel_for_whole(tbb::blocked_range<size_t>(0, vertices.size(), vertex_grain),
                           [&](const tbb::blocked_range<size_t>& range) {
                               for (size_t i = range.begin(); i != range.end(); ++i)
                                   out[i] = place(vertices[i]);
                           });
        return out;
    });
}

void check_slicing_extent(const std::vector<Vec3f>& vertices, const VertexPlacement& placement) {
    // A power of two, which a float holds exactly. It lies within the int32_t range, and
    // converting a float outside that range, as truncated_point would, is undefined behaviour. z
    // stays a float and only has to be finite.
    constexpr float limit = float(1 << 30);
    const bool all_within = with_placement(placement, [&](const auto& place) {
        return parallel_reduce_whole(
            tbb::blocked_range<size_t>(0, vertices.size(), vertex_grain), true,
            [&](const tbb::blocked_range<size_t>& range, bool within) {
                // The running result is part of the loop condition, so a range stops at its first
                // bad vertex.
                for (size_t i = range.begin(); within && i != range.end(); ++i) {
                    const Vec3f p = place(vertices[i]);
                    // Written so that NaN fails every test.
                    within = std::abs(p.x()) <= limit && std::abs(p.y()) <= limit &&
                             std::isfinite(p.z());
                }
                return within;
            },
            [](bool a, bool b) { return a && b; });
    });
    if (!all_within)
        throw SlicingError("The mesh has a vertex beyond the range the slicer can "
                           "represent (1073 mm from the origin) or a coordinate that is "
                           "not a number",
                           0);
}

FacetExtent facet_extent(const FacetCorners& c) {
    FacetExtent e;
    e.min_z = std::fmin(c[0].z(), std::fmin(c[1].z(), c[2].z()));
    e.max_z = std::fmax(c[0].z(), std::fmax(c[1].z(), c[2].z()));
    // The minimum is one of the three heights, so the exact compare finds it. On a tie corner 1
    // wins, then corner 2: heights 0.2, 0.5, 0.2 give 2. The walk must start at a lowest corner
    // because the order in which it meets the two crossings sets the line's direction.
    e.lowest = c[1].z() == e.min_z ? 1 : c[2].z() == e.min_z ? 2 : 0;
    return e;
}

std::pair<size_t, size_t> facet_plane_range(const std::vector<float>& zs, float min_z,
                                            float max_z) {
    // Both ends are inclusive: with planes 1, 2, 3, a facet from 2 to 3 gives [1, 3). A facet
    // between two planes gives first == last, an empty range.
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
            // An edge in the plane counts only for a facet that reaches below it. With a plane at
            // 2, a facet from 1 to 2 yields the line, while its neighbour from 2 to 3 on the same
            // edge returns EdgeLineAbove, which the callers drop, so the edge is not filed twice.
            // The top edge is taken from kn to k, against the facet's winding, so that it runs the
            // same way as a crossing line of that facet.
            if (corners[0].z() < z || corners[1].z() < z || corners[2].z() < z) {
                detail::set_edge_line(l, SliceEdgeKind::TopEdge, corners, vertex_ids, kn, k);
                return FacetLineResult::SlicingLine;
            }
            // A horizontal facet in the plane would also end here, having no corner below z;
            // callers must leave such facets out.
            detail::set_edge_line(l, SliceEdgeKind::BottomEdge, corners, vertex_ids, k, kn);
            return FacetLineResult::EdgeLineAbove;
        });
}

namespace {

// The lines of planes [run_first, run_last) of zs (a run of at least one
// plane) made by the facets listed (in rising order), list 0 for plane
// run_first.
template <class Place>
std::vector<SliceLines>
slice_line_run(const Place& place, const std::vector<Vec3f>& vertices,
               const std::vector<Vec3i32>& facets, const std::vector<Vec3i32>& facet_edge_ids,
               const std::vector<float>& zs, size_t run_first, size_t run_last,
               const std::vector<uint32_t>& listed, const std::function<void()>& cancel) {
    // k is a position in listed, not a facet number. Lines are filed in the order of k, so listed
    // must be rising for the lists to be in facet order.
    return collect_facet_lines(
        listed.size(), run_last - run_first, cancel, [&](size_t k, FacetLineSink& sink) {
            const size_t f = listed[k];
            const Vec3i32& face = facets[f];
            const FacetCorners c = placed_corners(place, vertices, face);
            const FacetExtent e = facet_extent(c);
            const auto [first, last] = facet_plane_range(zs, e.min_z, e.max_z);
            // Keeps the part of the facet's planes that lies in this run: planes [3, 12) and run
            // [4, 8) leave 4 to 7, filed as lists 0 to 3.
            for (size_t i = std::max(first, run_first); i < std::min(last, run_last); ++i) {
                // A fresh line for each plane: set_edge_line does not touch start_edge and
                // end_edge, so a reused line could keep the edge ids of an earlier crossing.
                SliceLine line;
                if (slice_facet_at_plane(zs[i], c, face, facet_edge_ids[f], e.lowest, line) ==
                    FacetLineResult::SlicingLine)
                    sink.add(uint32_t(i - run_first), line);
            }
        });
}

} // namespace

std::vector<SliceLines>
make_slice_lines(const std::vector<Vec3f>& vertices, const std::vector<Vec3i32>& facets,
                 const std::vector<Vec3i32>& facet_edge_ids, const std::vector<float>& zs,
                 const VertexPlacement& placement, const std::function<void()>& cancel) {
    // Must come before any facet is cut, since the walk converts coordinates without a check of
    // its own.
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

void for_each_slice_line_run(const std::vector<Vec3f>& vertices, const std::vector<Vec3i32>& facets,
                             const std::vector<Vec3i32>& facet_edge_ids,
                             const std::vector<float>& zs, const VertexPlacement& placement,
                             size_t run_planes, const std::function<void()>& cancel,
                             const SliceLineRunConsumer& consume) {
    check_slicing_extent(vertices, placement);
    // Avoids a division by zero below.
    run_planes = std::max<size_t>(run_planes, 1);
    // Rounded up: 10 planes in runs of 4 make 3 runs, the last with 2 planes. Without planes there
    // is no run, and neither cancel nor consume is called.
    const size_t runs = (zs.size() + run_planes - 1) / run_planes;
    if (runs == 0)
        return;
    with_placement(placement, [&](const auto& place) {
        // The runs each facet crosses, [first, last]; none (first > last) for
        // a horizontal facet or one between the planes.
        struct RunSpan {
            uint32_t first = 1, last = 0;
        };
        std::vector<RunSpan> spans(facets.size());
        parallel_for_whole(tbb::blocked_range<size_t>(0, facets.size(), 4096), [&](const auto& r) {
            for (size_t f = r.begin(); f != r.end(); ++f) {
                const FacetExtent e = facet_extent(placed_corners(place, vertices, facets[f]));
                if (e.horizontal())
                    continue;
                const auto [first, last] = facet_plane_range(zs, e.min_z, e.max_z);
                // last is exclusive, hence the - 1: planes [3, 9) in runs of 4 span runs 0 to 2.
                // The test also keeps last - 1 from wrapping at 0.
                if (first < last)
                    spans[f] = {uint32_t(first / run_planes), uint32_t((last - 1) / run_planes)};
            }
        });
        // The facets by the run they start in, in facet order: a run reads
        // those that start in it and those carried from the runs before, not
        // every facet of the mesh.
        std::vector<uint32_t> by_start;
        // The key runs is no run's number and marks facets that cross no plane. The loop below
        // takes by_start from starts[r] up to starts[r + 1] as the facets that start in run r.
        const std::vector<size_t> starts = file_by_key(
            spans.size(), runs, facet_chunk, [](size_t f) { return uint32_t(f); },
            [&spans, runs](uint32_t f) {
                return spans[f].first <= spans[f].last ? size_t(spans[f].first) : runs;
            },
            by_start);
        std::vector<uint32_t> carried, listed;
        for (size_t r = 0; r < runs; ++r) {
            // Called here as well because collect_facet_lines does not call it for an empty facet
            // list. If it throws, the runs already consumed stay with the consumer.
            cancel();
            const size_t first = r * run_planes, last = std::min(zs.size(), first + run_planes);
            listed.clear();
            // std::merge needs both inputs sorted and keeps the result rising. A facet starts in
            // one run only, so none is listed twice.
            std::merge(carried.begin(), carried.end(), by_start.begin() + starts[r],
                       by_start.begin() + starts[r + 1], std::back_inserter(listed));
            std::vector<SliceLines> lines = slice_line_run(place, vertices, facets, facet_edge_ids,
                                                           zs, first, last, listed, cancel);
            // Rebuilt from listed, which holds the old carried facets too. A facet spanning runs 0
            // to 2 is carried into 1 and 2 and dropped after 2; filtering keeps the rising order
            // that the next merge needs.
            carried.clear();
            for (const uint32_t f : listed)
                if (spans[f].last > r)
                    carried.push_back(f);
            consume(first, lines);
        }
    });
}

SliceLines make_slice_lines_at_plane(const std::vector<Vec3f>& vertices,
                                     const std::vector<Vec3i32>& facets,
                                     const std::vector<Vec3i32>& facet_edge_ids, float z,
                                     const FaceMask& facet_mask, const VertexPlacement& placement) {
    // Covers the vertices of unselected facets too, so one of those out of range also throws.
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
            // No plane range is looked up first: for a facet that does not reach z the walk
            // gathers no point and returns NoLine.
            if (slice_facet_at_plane(z, c, facets[f], facet_edge_ids[f], e.lowest, line) ==
                FacetLineResult::SlicingLine)
                lines.push_back(line);
        }
        return lines;
    });
}

} // namespace Plyvex
