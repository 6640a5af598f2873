#include "engine/model/TriangleMesh.hpp"

#include "engine/model/FaceNeighbors.hpp"
#include "engine/model/FacetRepair.hpp"
#include "engine/model/IndexedMeshEditing.hpp"
#include "engine/utils/HugePageAllocator.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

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

// Groups of faces connected across edges; a face without neighbours is a group
// of its own.
int32_t count_parts(const std::vector<Vec3i32>& neighbors) {
    std::vector<uint8_t, HugePageAllocator<uint8_t>> marked(neighbors.size(), 0);
    std::vector<int32_t, HugePageAllocator<int32_t>> stack;
    stack.reserve(neighbors.size());
    int32_t parts = 0;
    size_t seed = 0;
    for (;;) {
        while (seed < marked.size() && marked[seed] != 0)
            ++seed;
        if (seed == marked.size())
            return parts;
        ++parts;
        marked[seed] = 1;
        stack.push_back(int32_t(seed));
        while (!stack.empty()) {
            const int32_t face = stack.back();
            stack.pop_back();
            for (const int32_t next : neighbors[size_t(face)])
                if (next >= 0 && marked[size_t(next)] == 0) {
                    marked[size_t(next)] = 1;
                    stack.push_back(next);
                }
        }
    }
}

} // namespace

void TriangleMesh::compute_stats() {
    stats.number_of_facets = uint32_t(its.indices.size());
    stats.volume = indexed_mesh_volume(its);
    indexed_mesh_update_bounds(its, stats);
    const std::vector<Vec3i32> neighbors = indexed_mesh_face_neighbors(its);
    stats.number_of_parts = count_parts(neighbors);
    int32_t open = 0;
    for (const Vec3i32& entry : neighbors)
        open += int32_t(entry[0] < 0) + int32_t(entry[1] < 0) + int32_t(entry[2] < 0);
    stats.open_edges = open;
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
    return tbb::parallel_reduce(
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
