#pragma once

// Small meshes shared by the model tests, and the refined elephant of CGAL's data.

#include "engine/model/IndexedMesh.hpp"
#include "engine/model/TriangleMesh.hpp"

#include <optional>
#include <string>

namespace Plyvex::test {

// Unit corner tetrahedron (volume 1/6), wound outward.
IndexedMesh tetrahedron();
// Axis-aligned cube of the given side, centred at `centre`, 12 faces wound outward.
IndexedMesh cube(float side, const Vec3f& centre = Vec3f::Zero());
// The same cube as a TriangleMesh.
inline TriangleMesh cube_mesh(float side = 10, const Vec3f& centre = Vec3f::Zero()) {
    return TriangleMesh(cube(side, centre));
}
// Axis-aligned box with the given corners, wound like the cube.
IndexedMesh box(const Vec3f& min, const Vec3f& max);
// Square pyramid on z = 0 with its base of the given side centred at the
// origin and its apex at the given height, wound outward.
IndexedMesh pyramid(float side, float height);
// A triangle mesh of CGAL's data (data/meshes/<name>.off); empty when
// libcgal-demo is not installed or the mesh is missing or not all triangles.
std::optional<IndexedMesh> cgal_data_mesh(const std::string& name);
// 88,928 triangles, closed; empty when libcgal-demo is not installed.
std::optional<IndexedMesh> refined_elephant();
// The refined elephant times 100 (millimetres) standing on z = 0.
std::optional<IndexedMesh> refined_elephant_on_bed();

} // namespace Plyvex::test
