#include "engine/model/TriangleMesh.hpp"

#include "engine/model/FaceNeighbors.hpp"
#include "engine/model/FacetRepair.hpp"
#include "engine/model/IndexedMeshEditing.hpp"
#include "engine/utils/HugePageAllocator.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <tbb/blocked_range.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <utility>

namespace Plyvex {

TriangleMesh::TriangleMesh(const IndexedMesh& mesh) : its(mesh) {
    compute_stats();
}

TriangleMesh::TriangleMesh(IndexedMesh&& mesh, const MeshRepairCounts& repaired)
    : its(std::move(mesh)) {
    stats.repaired_errors = repaired;
    compute_stats();
}

bool TriangleMesh::from_facet_set(FacetSet& set, bool repair) {
    if (repair && set.stats.facet_count != 0)
        repair_facet_set(set);
    facet_set_to_indexed(set, its);
    compute_stats();
    return true;
}

namespace {

// The root of a face's tree; halves the path it walks. A link only ever points
// to a lower face and only roots are linked, so what is once above a face stays
// above it whatever the other tasks do.
int32_t part_root(int32_t* parent, int32_t face) {
    for (;;) {
        int32_t up = std::atomic_ref(parent[face]).load(std::memory_order_acquire);
        if (up == face)
            return face;
        const int32_t above = std::atomic_ref(parent[up]).load(std::memory_order_acquire);
        if (above != up)
            std::atomic_ref(parent[face])
                .compare_exchange_weak(up, above, std::memory_order_acq_rel);
        face = above;
    }
}

void join_parts(int32_t* parent, int32_t a, int32_t b) {
    for (;;) {
        a = part_root(parent, a);
        b = part_root(parent, b);
        if (a == b)
            return;
        if (a < b)
            std::swap(a, b);
        int32_t root = a;
        if (std::atomic_ref(parent[a]).compare_exchange_strong(root, b, std::memory_order_acq_rel))
            return;
    }
}

struct PartCounts {
    int32_t parts = 0;
    int32_t open_edges = 0;
};

constexpr size_t part_grain = size_t(1) << 14;

// Groups of faces connected across edges (a face without neighbours is a group
// of its own) and edges without a neighbour. Faces are joined in parallel into
// trees, one per group whatever the order of the joins.
PartCounts count_parts(const std::vector<Vec3i32>& neighbors) {
    const size_t faces = neighbors.size();
    std::vector<int32_t, NoInitAllocator<int32_t>> parent(faces);
    parallel_for_whole(tbb::blocked_range<size_t>(0, faces, part_grain),
                       [&](const tbb::blocked_range<size_t>& range) {
                           for (size_t f = range.begin(); f != range.end(); ++f)
                               parent[f] = int32_t(f);
                       });
    parallel_for_whole(tbb::blocked_range<size_t>(0, faces, part_grain),
                       [&](const tbb::blocked_range<size_t>& range) {
                           for (size_t f = range.begin(); f != range.end(); ++f)
                               for (const int32_t next : neighbors[f])
                                   if (next > int32_t(f))
                                       join_parts(parent.data(), int32_t(f), next);
                       });
    return parallel_reduce_whole(
        tbb::blocked_range<size_t>(0, faces, part_grain), PartCounts(),
        [&](const tbb::blocked_range<size_t>& range, PartCounts counts) {
            for (size_t f = range.begin(); f != range.end(); ++f) {
                counts.parts += int32_t(parent[f] == int32_t(f));
                for (const int32_t next : neighbors[f])
                    counts.open_edges += int32_t(next < 0);
            }
            return counts;
        },
        [](PartCounts counts, const PartCounts& other) {
            counts.parts += other.parts;
            counts.open_edges += other.open_edges;
            return counts;
        });
}

} // namespace

void TriangleMesh::compute_stats() {
    stats.number_of_facets = uint32_t(its.indices.size());
    // The volume's sum runs in file order (its rounding is part of the result)
    // beside the neighbour table, the larger task.
    std::vector<Vec3i32> neighbors;
    parallel_invoke_whole([this] { stats.volume = indexed_mesh_volume(its); },
                          [this, &neighbors] {
                              indexed_mesh_update_bounds(its, stats);
                              // On one thread the serial builder does less work.
                              neighbors = tbb::this_task_arena::max_concurrency() == 1
                                              ? indexed_mesh_face_neighbors(its)
                                              : indexed_mesh_face_neighbors_parallel(its);
                          });
    const PartCounts counts = count_parts(neighbors);
    stats.number_of_parts = counts.parts;
    stats.open_edges = counts.open_edges;
}

float TriangleMesh::volume() {
    if (stats.volume == -1.f)
        stats.volume = indexed_mesh_volume(its);
    return stats.volume;
}

BoundingBox3d TriangleMesh::bounds() const {
    BoundingBox3d box;
    box.min = stats.min.cast<double>();
    box.max = stats.max.cast<double>();
    box.defined = true;
    return box;
}

BoundingBox3d TriangleMesh::transformed_bounds(const Transform3d& transform) const {
    // Runs of vertices in parallel, their boxes joined in order: of equal
    // coordinates (0 and -0) the same one is kept as by one pass in order.
    return parallel_reduce_whole(
        tbb::blocked_range<size_t>(0, its.vertices.size(), size_t(1) << 14), BoundingBox3d(),
        [&](const tbb::blocked_range<size_t>& range, BoundingBox3d box) {
            for (size_t i = range.begin(); i != range.end(); ++i)
                box.include(transform * its.vertices[i].cast<double>());
            return box;
        },
        [](BoundingBox3d box, const BoundingBox3d& later) {
            box.include(later);
            return box;
        });
}

void TriangleMesh::transform(const Transform3d& transform, bool fix_left_handed) {
    indexed_mesh_transform(its, transform, false);
    double d = transform.linear().determinant();
    if (fix_left_handed && d < 0.) {
        indexed_mesh_flip_triangles(its);
        d = -d;
    }
    // A volume not computed yet stays so; it is measured when asked for.
    if (stats.volume != -1.f)
        stats.volume = float(double(stats.volume) * d);
    indexed_mesh_update_bounds(its, stats);
}

void TriangleMesh::translate(const Vec3f& offset) {
    if (offset.x() == 0.f && offset.y() == 0.f && offset.z() == 0.f)
        return;
    for (Vec3f& v : its.vertices)
        v += offset;
    stats.min += offset;
    stats.max += offset;
}

void TriangleMesh::reverse_winding() {
    indexed_mesh_flip_triangles(its);
    if (stats.volume != -1.f)
        stats.volume = -stats.volume;
}

void TriangleMesh::merge(const TriangleMesh& other) {
    indexed_mesh_merge(its, other.its);
    stats = stats.merge(other.stats);
}

} // namespace Plyvex
