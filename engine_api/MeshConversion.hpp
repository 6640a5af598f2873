#pragma once
// From the host's exchange types to the engine's.

#include "engine/geometry/Transform3d.hpp"
#include "engine/model/TriangleMesh.hpp"

#include "trimesh/TriMesh.h"
#include "trimesh/XForm.h"

namespace stratum {

// The same 16 values in the same (column-major) positions.
Plyvex::Transform3d xform_to_transform3d(const trimesh::XForm<double>& xform);

// The host's vertices and faces, in order, with statistics. A null mesh, fewer
// than three vertices, no face, or a face naming no vertex (the host's mesh is
// not trusted; logged) leaves `target` unchanged and gives false.
bool trimesh_to_triangle_mesh(const trimesh::TriMesh* mesh, Plyvex::TriangleMesh& target);

} // namespace stratum
