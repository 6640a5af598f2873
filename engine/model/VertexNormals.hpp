#pragma once

// Normals at the vertices of an indexed mesh, blended from the normals of the
// triangles around each vertex, with the per-triangle pieces they are made of.

#include "engine/model/IndexedMesh.hpp"

#include <array>
#include <cstdint>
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

// Unit normal of a face as indexed_mesh_face_normals gives it: (b - a) x
// (c - b) in single precision, zero for a degenerate face.
Vec3f indexed_mesh_face_normal(const IndexedMesh& mesh, size_t face);

// (P1 - P0) x (P2 - P0) divided by its length; unchanged when of length 0.
Vec3f indexed_mesh_triangle_normal(const Vec3i32& triangle, const std::vector<Vec3f>& vertices);

// The angle (radians) at corner k between the edges to the two other corners;
// a zero edge is taken as it is.
float indexed_mesh_corner_angle(int k, const Vec3i32& triangle, const std::vector<Vec3f>& vertices);

// The weights of a triangle's normal at its three corners.
std::array<float, 3> indexed_mesh_corner_weights(const Vec3i32& triangle,
                                                 const std::vector<Vec3f>& vertices,
                                                 VertexNormalWeighting weighting);

// Per vertex the weighted mean of the normals of the triangles using it, not
// normalised again; a vertex whose weights sum to 0 (no triangle uses it)
// gets the zero vector.
std::vector<Vec3f> indexed_mesh_vertex_normals(const IndexedMesh& mesh,
                                               VertexNormalWeighting weighting);

} // namespace Plyvex
