/*
 * Classifies facets by facing, has their lines made, and closes those lines into loops slab by
 * slab. slice_mesh_slabs runs the steps in order: placed vertices, facings, neighbours and edge
 * ids feed make_slab_lines, whose result goes to make_slab_loops for each wanted direction. Both
 * stages must get the same edge count, since it is the offset that tells an edge's upper cut from
 * its lower one.
 */
#include "engine/slicing/SlabSlicer.hpp"

#include "engine/model/FaceNeighbors.hpp"
#include "engine/model/MeshEdgeIds.hpp"
#include "engine/slicing/MeshSlicer.hpp"
#include "engine/slicing/SliceChaining.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <tbb/blocked_range.h>

#include <sstream>

namespace Plyvex {

namespace {

// Lines of the upper plane of a slab connect to the slab segments' upper
// ends, whose edge ids are shifted by the edge count.
void append_reversed_up(SliceLines& out, const SliceLines& lines, SliceEdgeKind skip,
                        int32_t edge_count) {
    for (SliceLine l : lines) {
        if (l.edge_kind == skip)
            continue;
        l.reverse();
        // An end without an edge must stay at -1: with 100 edges, a shifted -1 would become 99 and
        // pass for a real edge.
        if (l.start_edge >= 0)
            l.start_edge += edge_count;
        if (l.end_edge >= 0)
            l.end_edge += edge_count;
        out.push_back(l);
    }
}

void append_unless(SliceLines& out, const SliceLines& lines, SliceEdgeKind skip) {
    for (const SliceLine& l : lines)
        if (l.edge_kind != skip)
            out.push_back(l);
}

std::vector<Polygons> make_slab_loops(const SlabLines& lines, int32_t edge_count, bool top,
                                      const std::function<void()>& cancel) {
    const size_t planes = lines.at_plane.size();
    std::vector<Polygons> out(planes);
    parallel_for_whole(tbb::blocked_range<size_t>(0, planes, 1), [&](const auto& range) {
        for (size_t i = range.begin(); i != range.end(); ++i) {
            if ((i & 0xFFFF) == 0)
                cancel();
            // The sides follow each direction's numbering: top slab i has plane i as floor and may
            // lack a ceiling, while bottom slab i has plane i as ceiling and slab 0 lacks a floor.
            const SliceLines* lower = top     ? &lines.at_plane[i]
                                      : i > 0 ? &lines.at_plane[i - 1]
                                              : nullptr;
            const SliceLines* upper =
                top ? (i + 1 < planes ? &lines.at_plane[i + 1] : nullptr) : &lines.at_plane[i];
            const SliceLines& between = lines.between_planes[i];
            // A private copy is needed: linking marks lines as used, and a plane's list serves
            // both the slab above and the slab below, possibly on different threads.
            SliceLines work;
            work.reserve((lower ? lower->size() : 0) + between.size() +
                         (upper ? upper->size() : 0));
            // Lines of kind TopEdge count only for the slab under their plane and BottomEdge lines
            // only for the slab over it, hence the opposite skips for floor and ceiling.
            if (lower != nullptr)
                append_unless(work, *lower, SliceEdgeKind::TopEdge);
            work.insert(work.end(), between.begin(), between.end());
            if (upper != nullptr)
                append_reversed_up(work, *upper, SliceEdgeKind::BottomEdge, edge_count);
            if (work.empty())
                continue;
            OpenChains open;
            link_slice_lines(work, out[i], open);
            if (!open.empty()) {
                std::ostringstream message;
                message << "make_slab_loops - chaining failed. #" << open.size()
                        << " open polylines";
                LogLine() << message.str();
            }
        }
    });
    return out;
}

} // namespace

std::vector<FacetFacing> facet_facings(const std::vector<Vec3f>& vertices,
                                       const std::vector<Vec3i32>& facets, bool mirrored) {
    std::vector<FacetFacing> out(facets.size());
    for (size_t f = 0; f < facets.size(); ++f) {
        const Vec3f& a = vertices[size_t(facets[f][0])];
        const Vec3f& b = vertices[size_t(facets[f][1])];
        const Vec3f& c = vertices[size_t(facets[f][2])];
        // Corners are cut to whole units first, so a sliver can lose its area: (0,0), (10,0),
        // (5,0.8) gives 0. The 64-bit type keeps products such as 100,000 * 100,000 from
        // overflowing.
        const int64_t ax = int32_t(a.x()), ay = int32_t(a.y());
        const int64_t bx = int32_t(b.x()), by = int32_t(b.y());
        const int64_t cx = int32_t(c.x()), cy = int32_t(c.y());
        int64_t cross = (bx - ax) * (cy - by) - (by - ay) * (cx - bx);
        // Mirroring flips the winding: (0,0), (10,0), (0,10) gives 100 and faces up, but -100 and
        // down once mirrored.
        if (mirrored)
            cross = -cross;
        // With no projected area, coincidence is tested on the full vertices including z, so two
        // corners stacked at different heights still make a Vertical facet.
        if (cross > 0)
            out[f] = FacetFacing::Upward;
        else if (cross < 0)
            out[f] = FacetFacing::Downward;
        else if (a == b || b == c || a == c)
            out[f] = FacetFacing::Degenerate;
        else
            out[f] = FacetFacing::Vertical;
    }
    return out;
}

std::vector<Polygons> make_slab_loops_top(const SlabLines& lines, int32_t edge_count,
                                          const std::function<void()>& cancel) {
    return make_slab_loops(lines, edge_count, true, cancel);
}

std::vector<Polygons> make_slab_loops_bottom(const SlabLines& lines, int32_t edge_count,
                                             const std::function<void()>& cancel) {
    return make_slab_loops(lines, edge_count, false, cancel);
}

void slice_mesh_slabs(const IndexedMesh& mesh, const std::vector<float>& zs,
                      const Transform3d& transform, std::vector<Polygons>* top,
                      std::vector<Polygons>* bottom, const std::function<void()>& cancel) {
    LogLine() << "slice_mesh_slabs to polygons";
    const std::vector<Vec3f> vertices = slicing_vertices(mesh, transform);
    const bool mirrored = transform.linear().determinant() < 0;
    const std::vector<FacetFacing> facings = facet_facings(vertices, mesh.indices, mirrored);
    const std::vector<Vec3i32> neighbours = indexed_mesh_face_neighbors_parallel(mesh);
    size_t edge_count = 0;
    const std::vector<Vec3i32> edge_ids =
        indexed_mesh_edge_ids_from_neighbors(mesh, neighbours, true, &edge_count);
    // A null output turns its direction off here already, so no lines are collected for it.
    const auto [top_lines, bottom_lines] =
        make_slab_lines(vertices, mesh.indices, neighbours, edge_ids, int32_t(edge_count), facings,
                        zs, top != nullptr, bottom != nullptr, cancel);
    cancel();
    if (top != nullptr)
        *top = make_slab_loops_top(top_lines, int32_t(edge_count), cancel);
    if (bottom != nullptr)
        *bottom = make_slab_loops_bottom(bottom_lines, int32_t(edge_count), cancel);
}

} // namespace Plyvex
