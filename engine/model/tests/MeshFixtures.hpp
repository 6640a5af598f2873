#pragma once

// Small meshes shared by the model tests, and the refined elephant of CGAL's data.

#include "engine/model/IndexedMesh.hpp"

#include <optional>

namespace Plyvex::test {

// Unit corner tetrahedron (volume 1/6), wound outward.
IndexedMesh tetrahedron();
// Axis-aligned cube of the given side, centred at `centre`, 12 faces wound outward.
IndexedMesh cube(float side, const Vec3f& centre = Vec3f::Zero());
// 88,928 triangles, closed; empty when libcgal-demo is not installed.
std::optional<IndexedMesh> refined_elephant();

} // namespace Plyvex::test
