#pragma once
// Welding triangle soups back into connected meshes, in place.

#include "trimesh/TriMesh.h"

namespace wqglobal {
class Tracer;
}

namespace msbase {

// Merges vertices at exactly equal positions. `ratio` sizes the table
// (ratio x vertex count entries). False for a null or empty mesh or when the
// tracer cancels; the mesh is then unchanged.
bool dumplicateMesh(trimesh::TriMesh* mesh, wqglobal::Tracer* tracer = nullptr, float ratio = 0.3f);

// Merges vertices within `tolerance` (in the weld-scaled coordinates) and
// removes the faces that collapse and the vertices left unused. False for a
// null or empty mesh, a tolerance that is not positive, or a cancel.
bool mergeNearPoints(trimesh::TriMesh* mesh, wqglobal::Tracer* tracer, float tolerance);

// Factor that brings the mesh to a moderate size for welding; true when a
// scaling applies (scale is 1 otherwise).
bool computeWeldScale(trimesh::TriMesh* mesh, float& scale);

} // namespace msbase
