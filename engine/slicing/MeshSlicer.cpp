/*
 * Turns an indexed mesh into closed loops per plane, and those loops into regions with holes.
 * Vertices are placed in slicing coordinates, with x and y in millionths of a millimetre and z
 * still in millimetres; faces then become lines on each plane and lines are chained into loops.
 * slice_mesh is the base path, slice_mesh_to_expolygons runs it and builds regions from its loops
 * through loops_to_expolygons, and slice_mesh_at_plane does a single plane with a face mask in
 * place of batching. The functions share no state beyond their arguments, and cancelling works by
 * an exception thrown out of the callback.
 */
#include "engine/slicing/MeshSlicer.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/model/MeshEdgeIds.hpp"
#include "engine/slicing/FacetSlicer.hpp"
#include "engine/slicing/LayerLoops.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <tbb/blocked_range.h>
#include <tbb/task_arena.h>

#include <algorithm>

namespace Plyvex {

namespace {

// LargestOuter gets the positive rule because its region path feeds it counter-clockwise loops
// from AllOuter. With NonZero, a hole that kept its opposite orientation cancels the winding of
// its outline and stays open.
ops::FillRule fill_rule_of(LoopMode mode) {
    switch (mode) {
    case LoopMode::EvenOdd:
        return ops::FillRule::EvenOdd;
    case LoopMode::LargestOuter:
        return ops::FillRule::Positive;
    case LoopMode::AsSliced:
    case LoopMode::AllOuter:
        break;
    }
    // Reached through the break above, and also for a value outside the enum, which thus behaves
    // like AsSliced.
    return ops::FillRule::NonZero;
}

// Placement of the mesh's own vertices when no placed copy is made.
VertexPlacement placement_of(const Transform3d& transform) {
    // The identity gets plain scaling, so the choice here matches the one in slicing_vertices.
    if (transform_is_identity(transform))
        return VertexPlacement::scaled();
    return VertexPlacement::affine(slicing_transform(transform));
}

// Vertices scaled together on one thread.
constexpr size_t vertex_grain = size_t(1) << 14;

// Planes sliced together: enough for every worker to chain a few of them at
// once, few enough that a run's lines stay small beside the loops.
size_t slice_line_run_planes() {
    // With 8 threads this gives 32 planes, with 16 threads 64. The inner max keeps the count
    // positive before the conversion to an unsigned type.
    return std::max<size_t>(32, 4 * size_t(std::max(1, tbb::this_task_arena::max_concurrency())));
}

} // namespace

bool transform_is_identity(const Transform3d& transform) {
    // There is no tolerance: a matrix that differs in the last bit of one entry takes the affine
    // path.
    return transform.matrix() == Eigen::Matrix4d::Identity();
}

// The rows are scaled in double and rounded to float once at the end. Whole rows are scaled,
// translation included, so an x offset of 2 mm becomes 2000000. Row 2 stays in millimetres and can
// be compared with the plane heights directly.
Eigen::Matrix4f slicing_transform(const Transform3d& transform) {
    Eigen::Matrix4d m = transform.matrix();
    m.row(0) *= 1e6;
    m.row(1) *= 1e6;
    return m.cast<float>();
}

std::vector<Vec3f> slicing_vertices(const IndexedMesh& mesh, const Transform3d& transform) {
    if (!transform_is_identity(transform))
        return place_vertices(mesh.vertices, VertexPlacement::affine(slicing_transform(transform)));
    std::vector<Vec3f> out(mesh.vertices.size());
    // Each index is written by one block alone and out already has its full size, so the threads
    // need no lock.
    parallel_for_whole(tbb::blocked_range<size_t>(0, out.size(), vertex_grain),
                       [&](const tbb::blocked_range<size_t>& range) {
                           for (size_t i = range.begin(); i != range.end(); ++i) {
                               const Vec3f& v = mesh.vertices[i];
                               out[i] = Vec3f(v.x() * 1e6f, v.y() * 1e6f, v.z());
                           }
                       });
    return out;
}

std::vector<Polygons> slice_mesh(const IndexedMesh& mesh, const std::vector<float>& zs,
                                 const MeshSliceOptions& options,
                                 const std::function<void()>& cancel) {
    LogLine() << "slice_mesh to polygons";
    // The ids depend on the faces alone, not on vertex positions, so one table serves every run of
    // planes.
    const std::vector<Vec3i32> edge_ids = indexed_mesh_edge_ids(mesh);
    if (zs.size() >= 2) {
        // Every vertex serves many planes: place them once. The lines of all
        // planes would be the slice's largest allocation (the loops take a
        // tenth of it), so they are made and chained a run of planes at a time.
        std::vector<Polygons> loops(zs.size());
        // The vertices handed over are already placed, hence the unchanged placement; placing them
        // again would scale x and y twice.
        for_each_slice_line_run(
            slicing_vertices(mesh, options.transform), mesh.indices, edge_ids, zs,
            VertexPlacement::unchanged(), slice_line_run_planes(), cancel,
            [&](size_t first, std::vector<SliceLines>& lines) {
                cancel();
                // first is the layer number of the run's first plane. It is passed on because loop
                // modes go by the layer's number in the whole slice: with lower_layer_count 40, a
                // run starting at 32 still has eight lower layers.
                std::vector<Polygons> run = build_layer_loops(lines, options, first, cancel);
                // Runs cover separate ranges of loops, so moving the results in by position keeps
                // them in the order of zs.
                std::move(run.begin(), run.end(), loops.begin() + std::ptrdiff_t(first));
            });
        return loops;
    }
    // With fewer than two planes a placed copy of all vertices would not pay off, so the mesh's
    // own vertices are used and the placement is handed along.
    std::vector<SliceLines> lines = make_slice_lines(mesh.vertices, mesh.indices, edge_ids, zs,
                                                     placement_of(options.transform), cancel);
    cancel();
    return build_layer_loops(lines, options, cancel);
}

std::vector<ExPolygons> slice_mesh_to_expolygons(const IndexedMesh& mesh,
                                                 const std::vector<float>& zs,
                                                 const MeshSliceExOptions& options,
                                                 const std::function<void()>& cancel) {
    // Regions are built with the positive rule from counter-clockwise loops,
    // so every loop is kept here and the largest region chosen afterwards.
    MeshSliceOptions loop_options = options;
    // Only the copy is changed. The caller's options still say LargestOuter, and the region loop
    // below reads them to pick the fill rule and to keep the largest region.
    if (loop_options.loop_mode == LoopMode::LargestOuter)
        loop_options.loop_mode = LoopMode::AllOuter;
    if (loop_options.lower_loop_mode == LoopMode::LargestOuter)
        loop_options.lower_loop_mode = LoopMode::AllOuter;
    const std::vector<Polygons> loops = slice_mesh(mesh, zs, loop_options, cancel);

    // A layer whose loops and mode are those of the layer below gets a copy of
    // its regions: the layers of a prism slice to the same loops, and the
    // regions are the costly part.
    const size_t n = loops.size();
    // source[i] names the layer whose regions layer i uses; a layer that builds its own names
    // itself. Empty layers do so too, as there is nothing to save.
    std::vector<size_t> source(n);
    parallel_for_whole(tbb::blocked_range<size_t>(0, n, 64), [&](const auto& range) {
        for (size_t i = range.begin(); i != range.end(); ++i)
            source[i] = i > 0 && !loops[i].empty() &&
                                options.mode_of_layer(i) == options.mode_of_layer(i - 1) &&
                                loops[i] == loops[i - 1]
                            ? i - 1
                            : i;
    });
    // Ascending order matters: the layer below is already resolved when it is read. Four equal
    // layers start as 0, 0, 1, 2 and end as 0, 0, 0, 0, so each copy points at a layer that is
    // really built.
    for (size_t i = 1; i < n; ++i)
        source[i] = source[source[i]];

    std::vector<ExPolygons> out(n);
    parallel_for_whole(tbb::blocked_range<size_t>(0, n, 1), [&](const auto& range) {
        for (size_t i = range.begin(); i != range.end(); ++i) {
            if (source[i] != i)
                continue;
            cancel();
            const LoopMode mode = options.mode_of_layer(i);
            loops_to_expolygons(loops[i], options.gap_closing_radius, options.grow_offset,
                                fill_rule_of(mode), out[i]);
            if (mode == LoopMode::LargestOuter)
                keep_largest_expolygon(out[i]);
            if (options.simplify_tolerance != 0) {
                // Millimetres become slicing units: a tolerance of 0.0125 mm is about 12500.
                const float tolerance = float(options.simplify_tolerance / 1e-6);
                ExPolygons simplified;
                for (const ExPolygon& region : out[i])
                    region.simplify_into(tolerance, simplified);
                out[i] = std::move(simplified);
            }
        }
    });
    // The copies wait until the pass above has finished. They read only layers that are their own
    // source, which this pass does not write, so the blocks do not disturb each other.
    parallel_for_whole(tbb::blocked_range<size_t>(0, n, 16), [&](const auto& range) {
        for (size_t i = range.begin(); i != range.end(); ++i)
            if (source[i] != i)
                out[i] = out[source[i]];
    });
    return out;
}

Polygons slice_mesh_at_plane(const IndexedMesh& mesh, float z, const MeshSliceOptions& options) {
    const bool identity = transform_is_identity(options.transform);
    const Eigen::Matrix4f m = slicing_transform(options.transform);
    std::vector<int8_t> side(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3f& v = mesh.vertices[i];
        // Height of the vertex in millimetres, from the unscaled third row of the matrix. The
        // comparison with z is exact, and a vertex on the plane gets side 0.
        const float vz =
            identity ? v.z() : m(2, 0) * v.x() + m(2, 1) * v.y() + m(2, 2) * v.z() + m(2, 3);
        side[i] = vz < z ? -1 : vz == z ? 0 : 1;
    }
    // Faces wholly on one side of the plane take no part.
    FaceMask mask(mesh.indices.size());
    for (size_t f = 0; f < mesh.indices.size(); ++f) {
        const Vec3i32& face = mesh.indices[f];
        const int a = side[size_t(face[0])], b = side[size_t(face[1])], c = side[size_t(face[2])];
        // All three products are positive only when the sides are all 1 or all -1. Sides 1, 1, 0
        // give a zero product and 1, 1, -1 a negative one, so faces that touch or cross the plane
        // stay in.
        if (!(a * b > 0 && b * c > 0 && a * c > 0))
            mask.set(f);
    }
    std::vector<SliceLines> lines(1);
    lines[0] = make_slice_lines_at_plane(mesh.vertices, mesh.indices,
                                         indexed_mesh_edge_ids_masked(mesh, mask), z, mask,
                                         placement_of(options.transform));
    return std::move(build_layer_loops(lines, options).front());
}

void loops_to_expolygons(const Polygons& loops, float gap_closing_radius, float grow_offset,
                         ops::FillRule fill, ExPolygons& out) {
    const double r = gap_closing_radius;
    const double e = grow_offset;
    // Closing grows by d1 and then shrinks by d2, leaving a net growth of grow_offset. With radius
    // 0.5 and growth 0.25, d1 is 500000 and d2 is -250000. When the growth exceeds the radius,
    // growing alone already closes the gaps and d2 is 0. With radius 0 and growth -0.25, d1 is 0
    // and only the shrink runs.
    const float d1 = float(std::max(r, e) / 1e-6);
    const float d2 = r >= e ? -float(double(gap_closing_radius - grow_offset) / 1e-6) : 0.f;
    ExPolygons regions = clip_union_expolygons(loops, fill);
    if (d1 > 0 && d2 < 0)
        regions = offset_twice_expolygons(regions, d1, d2);
    else if (d1 > 0)
        regions = offset_to_expolygons(regions, d1);
    else if (d2 < 0)
        regions = offset_to_expolygons(regions, d2);
    if (out.empty())
        out = std::move(regions);
    else
        append_expolygons_moving(out, regions);
}

} // namespace Plyvex
