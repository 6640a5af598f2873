#pragma once
// Outline operations of the letter road for the host: overlapping planar
// polygons united into strictly simple ones, and the open borders left when
// faces are taken out of a mesh.

#include <vector>

#include "trimesh/TriMesh.h"
#include "trimesh/Vec.h"

namespace facetweave {

// Replaces polygons (x and y in model units; z ignored) by their union under
// the non-zero rule as strictly simple polygons, z = 0, in thousandths of a
// unit (coordinates truncated). Thousandfold coordinates must stay within
// the clipper's range.
void simplifyPolygons(std::vector<std::vector<trimesh::vec3>>& polygons);

// The border of mesh without the listed faces: every edge left with one face,
// chained into closed polylines (positions of the kept mesh), replacing out.
// A null or inconsistent mesh leaves out empty; borders that cannot be
// chained closed give the loops traced so far.
void generateEdgePolygons(trimesh::TriMesh* mesh, const std::vector<int>& faces,
                          std::vector<std::vector<trimesh::vec3>>& out);

} // namespace facetweave
