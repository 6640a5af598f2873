#pragma once
// Exported helpers on meshes and 2D contours: open borders, contour
// orientation and overlap, offsetting, hole filling and same-normal regions.
// A null or inconsistent host mesh (checkMesh) is refused with a warning:
// the functions that take one then do nothing.

#include <vector>

#include "facetweave/ContourPath.h"
#include "trimesh/TriMesh.h"
#include "trimesh/Vec.h"

namespace facetweave {

// The open borders of the mesh (edges of one face) chained into loops of
// vertex indices, appended to loops. False when the mesh is refused (warning
// naming caller) or a chain cannot be closed; the loops traced are kept.
bool openBoundaryLoops(const trimesh::TriMesh* mesh, std::vector<std::vector<int>>& loops,
                       const char* caller);

// The open borders of the mesh as position loops; empty when the borders
// cannot be traced into proper loops or the mesh is null.
std::vector<std::vector<trimesh::vec3>> GetOpenMeshBoundarys(trimesh::TriMesh* mesh);

// True for clockwise contours and for degenerate or empty ones.
bool contour_is_cw(const Contour& contour);
// True when the two contours overlap in an area (touching does not count).
bool contour_is_intersect(const Contour& a, const Contour& b);
// Round-joined offset of the contour by delta (positive grows), simplified at
// 0.4 units; only the first resulting outline is kept. Nothing to do (empty
// input, delta about 0) leaves out unchanged and answers true; an offset that
// leaves nothing leaves out unchanged and answers false.
bool offset_contour(double delta, const Contour& in, Contour& out);
// Ear-clips the vertex loop and appends the triangles to the mesh's faces.
void triangulate(trimesh::TriMesh* mesh, const std::vector<int>& loop);
// Breadth-first over across-edge neighbours from seed, keeping faces whose
// normal is within maxAngle degrees of the seed's; appended to out.
void findNeignborFacesOfSameAsNormal(trimesh::TriMesh* mesh, int seed, float maxAngle,
                                     std::vector<int>& out);

} // namespace facetweave
