#pragma once

// Normals at the vertices of an indexed mesh, blended from the normals of the
// triangles around each vertex, with the per-triangle pieces they are made of.

#include "engine/model/IndexedMesh.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace Plyvex {

// How much a triangle's normal counts at one of its corners.
enum class VertexNormalWeighting : int32_t {
    // Every triangle alike.
    Uniform = 0,
    // The triangle's angle at that corner (radians).
    CornerAngle = 1,
    // The product of the lengths of the two edges meeting at that corner (mm^2).
    EdgeLengthProduct = 2,
};

// The per-face pieces below are inline: decimation takes them for every face
// of million-face meshes, where the calls cost more than the arithmetic.

// v divided by its length; unchanged when of length 0.
inline Vec3f vertex_normals_unit_or_unchanged(const Vec3f& v) {
    const float n2 = v.squaredNorm();
    return n2 > 0 ? Vec3f(v / std::sqrt(n2)) : v;
}

// Unit normal of a face as indexed_mesh_face_normals gives it: (b - a) x
// (c - b) in single precision, zero for a degenerate face.
inline Vec3f indexed_mesh_face_normal(const IndexedMesh& mesh, size_t face) {
    const Vec3f& b = mesh.corner(face, 1);
    Vec3f n = (b - mesh.corner(face, 0)).cross(mesh.corner(face, 2) - b);
    const float length = n.norm();
    if (length > 0.f)
        n /= length;
    return n;
}

// (P1 - P0) x (P2 - P0) divided by its length; unchanged when of length 0.
inline Vec3f indexed_mesh_triangle_normal(const Vec3i32& triangle,
                                          const std::vector<Vec3f>& vertices) {
    const Vec3f& p0 = vertices[size_t(triangle[0])];
    const Vec3f& p1 = vertices[size_t(triangle[1])];
    const Vec3f& p2 = vertices[size_t(triangle[2])];
    return vertex_normals_unit_or_unchanged((p1 - p0).cross(p2 - p0));
}

// The angle (radians) at corner k between the edges to the two other corners;
// a zero edge is taken as it is.
float indexed_mesh_corner_angle(int k, const Vec3i32& triangle, const std::vector<Vec3f>& vertices);

// The weights of a triangle's normal at its three corners.
inline std::array<float, 3> indexed_mesh_corner_weights(const Vec3i32& t,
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

// Per vertex the weighted mean of the normals of the triangles using it, not
// normalised again; a vertex whose weights sum to 0 (no triangle uses it)
// gets the zero vector.
std::vector<Vec3f> indexed_mesh_vertex_normals(const IndexedMesh& mesh,
                                               VertexNormalWeighting weighting);

} // namespace Plyvex
