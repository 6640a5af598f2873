#pragma once
// Signed volumes enclosed by a mesh: outward (counter-clockwise) winding
// gives a positive volume.

#include "trimesh/TriMesh.h"

#include <vector>

namespace facetweave {

float getMeshTotalVolume(trimesh::TriMesh* mesh);
// Sum over the listed faces of the signed tetrahedra with the origin.
float getMeshVolume(trimesh::TriMesh* mesh, const std::vector<int>& faces);
// Experimental; always 0. With debug files switched on it writes "ori.ply"
// and "savenewmesh.ply" (a slice of the mesh's faces) to the working folder.
float getPointCloudVolume(trimesh::TriMesh* mesh, const std::vector<int>& unused);

// Off by default: debug files are written only when asked for.
void setVolumeDebugFiles(bool enable);

} // namespace facetweave
