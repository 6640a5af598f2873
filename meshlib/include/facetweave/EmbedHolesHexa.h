#pragma once
// The hexagon cells an embedded-hole honeycomb would use on a mesh's largest
// planar region, with the height the model reaches above every cell corner,
// in the frame where that region lies on z = 0. No mesh is built.

#include "facetweave/HexaPolygons.h"
#include "trimesh/TriMesh.h"

namespace facetweave {

// A null mesh, or one whose faces name missing vertices, gives no cells and
// radius 0; an outline that cannot be traced gives no cells and radius 1.
HexaPolygons generateEmbedHolesHexa(const trimesh::TriMesh* mesh);

// Off by default. When on, every call writes the input mesh to
// "inputmesh_bin.stl" in the working folder (one call at a time).
void setEmbedHolesDebugFile(bool enable);

} // namespace facetweave
