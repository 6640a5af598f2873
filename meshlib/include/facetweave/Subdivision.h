#pragma once
// Midpoint refinement of chosen faces, in place. No existing vertex moves.
// A selection naming a face twice or a face that does not exist is refused
// with a warning and the mesh is left as it was.

#include "trimesh/TriMesh.h"

#include <vector>

namespace facetweave {

// Splits each chosen face into three around its centroid.
void SimpleMidSubdivision(trimesh::TriMesh* mesh, std::vector<int>& faces);

// Splits each chosen face into four at its edge midpoints and the faces
// around the selection so that no T-junction remains. `newFaces` receives
// four indices per chosen face, valid in the final mesh.
void loopSubdivision(trimesh::TriMesh* mesh, std::vector<int>& faces, std::vector<int>& newFaces);

} // namespace facetweave
