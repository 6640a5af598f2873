#include "engine/model/VertexNormals.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex {

namespace {

Vec3f unit_or_unchanged(const Vec3f& v) {
    const float n2 = v.squaredNorm();
    return n2 > 0 ? Vec3f(v / std::sqrt(n2)) : v;
}

} // namespace

Vec3f indexed_mesh_face_normal(const IndexedMesh& mesh, size_t face) {
    const Vec3f& b = mesh.corner(face, 1);
    Vec3f n = (b - mesh.corner(face, 0)).cross(mesh.corner(face, 2) - b);
    const float length = n.norm();
    if (length > 0.f)
        n /= length;
    return n;
}

Vec3f indexed_mesh_triangle_normal(const Vec3i32& triangle, const std::vector<Vec3f>& vertices) {
    const Vec3f& p0 = vertices[size_t(triangle[0])];
    const Vec3f& p1 = vertices[size_t(triangle[1])];
    const Vec3f& p2 = vertices[size_t(triangle[2])];
    return unit_or_unchanged((p1 - p0).cross(p2 - p0));
}

float indexed_mesh_corner_angle(int k, const Vec3i32& triangle,
                                const std::vector<Vec3f>& vertices) {
    const Vec3f& at = vertices[size_t(triangle[k])];
    const Vec3f a = unit_or_unchanged(vertices[size_t(triangle[(k + 1) % 3])] - at);
    const Vec3f b = unit_or_unchanged(vertices[size_t(triangle[(k + 2) % 3])] - at);
    return std::acos(std::clamp(a.dot(b), -1.f, 1.f));
}

std::array<float, 3> indexed_mesh_corner_weights(const Vec3i32& t,
                                                 const std::vector<Vec3f>& vertices,
                                                 VertexNormalWeighting weighting) {
    std::array<float, 3> w{1.f, 1.f, 1.f};
    if (weighting == VertexNormalWeighting::CornerAngle) {
        w[0] = indexed_mesh_corner_angle(0, t, vertices);
        w[1] = indexed_mesh_corner_angle(1, t, vertices);
        w[2] = float(std::numbers::pi - double(w[0]) - double(w[1]));
    } else if (weighting == VertexNormalWeighting::EdgeLengthProduct) {
        const Vec3f& p0 = vertices[size_t(t[0])];
        const Vec3f& p1 = vertices[size_t(t[1])];
        const Vec3f& p2 = vertices[size_t(t[2])];
        const float e01 = (p1 - p0).norm();
        const float e12 = (p2 - p1).norm();
        const float e20 = (p0 - p2).norm();
        w[0] = e20 * e01;
        w[1] = e01 * e12;
        w[2] = e20 * e12;
    }
    return w;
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
