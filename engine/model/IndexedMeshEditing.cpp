/*
 * Removes unused vertices from an indexed triangle set, reverses its faces, or appends another set
 * to it. Whenever vertices change position in the list, the face indices are renumbered to match.
 * The appended set must be a different object from the target, whose lists grow while the other is
 * read. Vertex counts must fit in int32_t, the type of the indices.
 */
#include "engine/model/IndexedMeshEditing.hpp"

#include "engine/utils/WholeParallel.hpp"

#include <tbb/blocked_range.h>

#include <algorithm>
#include <utility>

namespace Plyvex {

size_t indexed_mesh_compact_vertices(IndexedMesh& mesh, bool shrink) {
    // Serves first as a mark, -1 for unused and 0 for used, and then as the map from old to new
    // index.
    std::vector<int32_t> new_index(mesh.vertices.size(), -1);
    for (const Vec3i32& face : mesh.indices)
        for (const int32_t v : face)
            new_index[size_t(v)] = 0;
    size_t kept = 0;
    // A kept vertex never moves to a higher position, so the forward copy overwrites only entries
    // already visited. With four vertices and number 1 unused, the map becomes 0, -1, 1, 2.
    for (size_t v = 0; v < mesh.vertices.size(); ++v)
        if (new_index[v] == 0) {
            new_index[v] = int32_t(kept);
            mesh.vertices[kept++] = mesh.vertices[v];
        }
    const size_t removed = mesh.vertices.size() - kept;
    // With nothing dropped each index maps to itself, so the faces need no pass; the capacity is
    // left alone as well, even with shrink.
    if (removed == 0)
        return 0;
    mesh.vertices.resize(kept);
    for (Vec3i32& face : mesh.indices)
        for (int32_t& v : face)
            v = new_index[size_t(v)];
    if (shrink)
        mesh.vertices.shrink_to_fit();
    return removed;
}

void indexed_mesh_flip_triangles(IndexedMesh& mesh) {
    // The first corner stays in place: (4, 7, 9) becomes (4, 9, 7).
    for (Vec3i32& face : mesh.indices)
        std::swap(face[1], face[2]);
}

void indexed_mesh_merge(IndexedMesh& mesh, const IndexedMesh& other) {
    // Taken before the list grows: with 8 vertices present, an appended face (0, 1, 2) becomes (8,
    // 9, 10).
    const auto offset = int32_t(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), other.vertices.begin(), other.vertices.end());
    mesh.indices.reserve(mesh.indices.size() + other.indices.size());
    for (const Vec3i32& face : other.indices)
        mesh.indices.push_back(face.array() + offset);
}

void indexed_mesh_append_transformed(IndexedMesh& mesh, const IndexedMesh& other,
                                     const Transform3d& transform) {
    // A copy of a large model is tens of megabytes: the copy, the placement and the
    // renumbering are one parallel pass instead of a serial copy and two more passes.
    constexpr size_t grain = size_t(1) << 14;
    const size_t first_vertex = mesh.vertices.size();
    const size_t first_face = mesh.indices.size();
    const auto offset = int32_t(first_vertex);
    // Both lists get their final size before the parallel pass, so no task reallocates them and
    // each writes only its own slots.
    mesh.vertices.resize(first_vertex + other.vertices.size());
    mesh.indices.resize(first_face + other.indices.size());
    // One index range covers both lists, so it runs to the longer one.
    const size_t count = std::max(other.vertices.size(), other.indices.size());
    parallel_for_whole(tbb::blocked_range<size_t>(0, count, grain),
                       [&](const tbb::blocked_range<size_t>& range) {
                           // Clips the block to each list: with 10 vertices and 16 faces, block 8
                           // to 16 places vertices 8 and 9 and faces 8 to 15. A block past a
                           // list's end skips that loop.
                           const size_t vertices_end = std::min(range.end(), other.vertices.size());
                           for (size_t i = range.begin(); i < vertices_end; ++i)
                               mesh.vertices[first_vertex + i] =
                                   (transform * other.vertices[i].cast<double>()).cast<float>();
                           const size_t faces_end = std::min(range.end(), other.indices.size());
                           for (size_t i = range.begin(); i < faces_end; ++i)
                               mesh.indices[first_face + i] = other.indices[i].array() + offset;
                       });
}

} // namespace Plyvex
