#pragma once
// Small mesh queries the host uses beside resin slicing: the open borders
// (holes) of a mesh and its enclosed volume.

#include <cstdint>
#include <vector>

#include "trimesh/TriMesh.h"

namespace facetweave {

// The holes of mesh as closed walks of vertex indices, replacing holes: one
// per connected set of border edges, walking each of its edges once, so
// border loops that touch at a vertex are one hole. A null or
// inconsistent mesh, or borders that cannot be chained into closed loops,
// leave holes as they were.
void findHoles(trimesh::TriMesh* mesh, std::vector<std::vector<std::int32_t>>& holes);

// The volume the mesh encloses (model units cubed; positive for outward
// winding); 0 for a null mesh.
float quickCalculateVolume(trimesh::TriMesh* mesh);

} // namespace facetweave
