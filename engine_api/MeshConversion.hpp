#pragma once
// From the host's exchange types to the engine's.

#include "engine/geometry/Transform3d.hpp"
#include "engine/model/TriangleMesh.hpp"

#include "trimesh/TriMesh.h"
#include "trimesh/XForm.h"

#include <string>

namespace stratum {

// The same 16 values in the same (column-major) positions.
Plyvex::Transform3d xform_to_transform3d(const trimesh::XForm<double>& xform);

// Why the host's mesh cannot be used as a whole (a coordinate that is not a
// finite number, a face naming a vertex it does not have: the host's mesh is
// not trusted), empty when it can. Null,
// fewer than three vertices or no face are not faults: such a mesh is empty.
std::string trimesh_fault(const trimesh::TriMesh& mesh);

// The host's vertices and faces, in order. A null mesh, fewer than three
// vertices, no face, or a fault (logged) leaves `target` unchanged and gives
// false.
bool trimesh_to_indexed_mesh(const trimesh::TriMesh* mesh, Plyvex::IndexedMesh& target);
// As above, as a mesh with statistics.
bool trimesh_to_triangle_mesh(const trimesh::TriMesh* mesh, Plyvex::TriangleMesh& target);

// A new host mesh (the caller owns it) with the vertices and faces as stored.
trimesh::TriMesh* indexed_mesh_to_trimesh(const Plyvex::IndexedMesh& mesh);

} // namespace stratum
