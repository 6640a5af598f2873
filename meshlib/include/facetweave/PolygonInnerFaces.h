#pragma once
// Faces of an exchange mesh lying inside outline groups, by the even-odd test
// at each face's x-y centroid.

#include <vector>

#include "facetweave/MMeshT.h"
#include "trimesh/TriMesh.h"

namespace facetweave {

// Appends to result the faces of mesh, named by their index in mesh, that
// faceList selects and whose centroid lies inside the groups (see
// MMeshT::innerFaces: counts run on across groups). Ids outside the mesh are
// skipped; a null mesh appends nothing. The mesh is not changed.
void polygonInnerFaces(trimesh::TriMesh* mesh, OutlineGroups& groups, std::vector<int>& faceList,
                       std::vector<int>& result);

} // namespace facetweave
