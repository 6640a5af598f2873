/*
 * Blends triangle normals into vertex normals: one pass over the triangles adds each normal,
 * weighted, to its three corners and sums the weights, then a second pass divides by those sums.
 */
#include "engine/model/VertexNormals.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

float indexed_mesh_corner_angle(int k, const Vec3i32& triangle,
                                const std::vector<Vec3f>& vertices) {
    const Vec3f& at = vertices[size_t(triangle[k])];
    const Vec3f a = vertex_normals_unit_or_unchanged(vertices[size_t(triangle[(k + 1) % 3])] - at);
    const Vec3f b = vertex_normals_unit_or_unchanged(vertices[size_t(triangle[(k + 2) % 3])] - at);
    // Rounding can lift the dot product of two unit vectors just past 1, where acos gives NaN. A
    // zero edge stays the zero vector, so the dot is 0 and the angle comes out as pi/2.
    return std::acos(std::clamp(a.dot(b), -1.f, 1.f));
}

std::vector<Vec3f> indexed_mesh_vertex_normals(const IndexedMesh& mesh,
                                               VertexNormalWeighting weighting) {
    std::vector<Vec3f> normals(mesh.vertices.size(), Vec3f::Zero());
    std::vector<float> weights(mesh.vertices.size(), 0.f);
    for (const Vec3i32& t : mesh.indices) {
        const Vec3f n = indexed_mesh_triangle_normal(t, mesh.vertices);
        const std::array<float, 3> w = indexed_mesh_corner_weights(t, mesh.vertices, weighting);
        for (int k = 0; k < 3; ++k) {
            normals[size_t(t[k])] += w[size_t(k)] * n;
            weights[size_t(t[k])] += w[size_t(k)];
        }
    }
    for (size_t v = 0; v < normals.size(); ++v)
        if (weights[v] != 0)
            normals[v] /= weights[v];
    return normals;
}

} // namespace Plyvex
