#pragma once

// The engine's indexed triangle set: faces as vertex index triples, vertices in
// millimetres, and an optional attribute per face.

#include "engine/geometry/Transform3d.hpp"
#include "engine/geometry/Vec.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

using Vec3i32 = Eigen::Matrix<int32_t, 3, 1>;

// Attributes the project files carry per face; the mesh operations never read them.
struct FaceAttribute {
    // 0: no kind; 1 to 3: face kinds set by their producers.
    int32_t kind = 0;
    // 0: not given.
    double area = 0.;

    bool operator==(const FaceAttribute&) const = default;
};

// Edge k of a face runs from corner k to corner (k + 1) mod 3; faces wound
// counter-clockwise seen from outside enclose a positive volume.
struct IndexedMesh {
    std::vector<Vec3i32> indices;
    std::vector<Vec3f> vertices;
    // Empty, or one record per face as its producer made it. Operations that add
    // faces do not extend it, so readers check its length before indexing.
    std::vector<FaceAttribute> properties;

    bool empty() const { return indices.empty(); }
    void clear() {
        indices.clear();
        vertices.clear();
        properties.clear();
    }
    const Vec3f& corner(size_t face, int k) const { return vertices[size_t(indices[face][k])]; }

    bool operator==(const IndexedMesh&) const = default;
};

// The corner after corner k of a face: edge k ends there.
constexpr int next_corner(int k) {
    return k == 2 ? 0 : k + 1;
}

// Enclosed volume in single precision, measured from the first vertex; 0 without
// faces or vertices.
float indexed_mesh_volume(const IndexedMesh& mesh);

// Every vertex through the transform (in double precision). With
// `fix_left_handed` a mirroring transform swaps the first and second index of
// every face so the faces keep facing outward.
void indexed_mesh_transform(IndexedMesh& mesh, const Transform3d& transform, bool fix_left_handed);

// Unit normal of every face, (b - a) x (c - b) in single precision; a degenerate
// face keeps a zero normal.
std::vector<Vec3f> indexed_mesh_face_normals(const IndexedMesh& mesh);

} // namespace Plyvex
