/*
 * Computes the volume and face normals of an indexed triangle set and moves its vertices through a
 * transform. Vertices are looked up without a range check, so each face index must name an
 * existing vertex.
 */
#include "engine/model/IndexedMesh.hpp"

#include "engine/model/VertexNormals.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <tbb/blocked_range.h>

#include <cmath>
#include <utility>

namespace Plyvex {

float indexed_mesh_volume(const IndexedMesh& mesh) {
    if (mesh.indices.empty() || mesh.vertices.empty())
        return 0.f;
    const Vec3f& r = mesh.vertices.front();
    float volume = 0.f;
    // Each face spans a tetrahedron with r, counted as negative when the face looks towards r, so
    // the parts outside a closed mesh cancel. A face of area 3 at height 2 adds 2 * 3 / 3 = 2.
    for (size_t face = 0; face < mesh.indices.size(); ++face) {
        const Vec3f& a = mesh.corner(face, 0);
        const Vec3f w = (mesh.corner(face, 1) - a).cross(mesh.corner(face, 2) - a);
        const float length_squared = w.squaredNorm();
        const float length = std::sqrt(length_squared);
        // A face without area keeps its zero vector and adds nothing; dividing by its zero length
        // would turn the whole sum into NaN.
        const Vec3f u = length_squared > 0.f ? Vec3f(w / length) : w;
        const float area = length / 2.f;
        volume += (a - r).dot(u) * area / 3.f;
    }
    return volume;
}

void indexed_mesh_transform(IndexedMesh& mesh, const Transform3d& transform, bool fix_left_handed) {
    // Each vertex on its own: a large model's serial pass would hold up every
    // thread behind it.
    constexpr size_t grain = size_t(1) << 14;
    parallel_for_whole(tbb::blocked_range<size_t>(0, mesh.vertices.size(), grain),
                       [&](const tbb::blocked_range<size_t>& range) {
                           for (size_t i = range.begin(); i != range.end(); ++i)
                               mesh.vertices[i] =
                                   (transform * mesh.vertices[i].cast<double>()).cast<float>();
                       });
    // A negative determinant means the transform mirrors, which reverses the winding; swapping
    // turns face (4, 7, 9) into (7, 4, 9) and restores it.
    if (fix_left_handed && transform.linear().determinant() < 0.)
        for (Vec3i32& face : mesh.indices)
            std::swap(face[0], face[1]);
}

std::vector<Vec3f> indexed_mesh_face_normals(const IndexedMesh& mesh) {
    std::vector<Vec3f> normals;
    normals.reserve(mesh.indices.size());
    // Degenerate faces get an entry too, so normal i belongs to face i.
    for (size_t face = 0; face < mesh.indices.size(); ++face)
        normals.push_back(indexed_mesh_face_normal(mesh, face));
    return normals;
}

} // namespace Plyvex
