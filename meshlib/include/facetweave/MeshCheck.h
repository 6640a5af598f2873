#pragma once
// The one check at the entry points that take a mesh from outside.

#include "trimesh/TriMesh.h"

namespace facetweave {

// False, with a warning on the host logger naming `caller`, when the mesh is
// null, not consistent (indices out of range, arrays of the wrong length) or
// holds a non-finite vertex coordinate.
bool checkMesh(const trimesh::TriMesh* mesh, const char* caller);

} // namespace facetweave
