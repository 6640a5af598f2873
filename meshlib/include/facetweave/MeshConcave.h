#pragma once
// The outline of a mesh's downward-facing surface as one simple polygon, and
// the two path routines it relies on. Integer geometry at 1000 units per mesh
// unit.

#include <cstdint>
#include <polyclipping/clipper.hpp>
#include <vector>

#include "trimesh/Quaternion.h"
#include "trimesh/TriMesh.h"
#include "trimesh/Vec.h"

namespace facetweave {

// Clears outline, then fills it with the rotated, projected and scaled (x and
// y only) outline of the faces pointing to -z: first point not repeated,
// z = 0. Several islands are wrapped into one concave hull. A null mesh, or
// one facetweave::checkMesh refuses, gives an empty outline. Triangulation failures of the hull
// reach the caller.
void meshConcave(trimesh::TriMesh* mesh, std::vector<trimesh::vec3>& outline,
                 const trimesh::quaternion& rotation, const trimesh::vec3& scale);

// Inserts points every `step` along the edges (and the closing edge unless
// open), in place; a closed path ends with its first point again.
void densifyPath(ClipperLib::Path& path, std::int64_t step, bool open);

// Douglas-Peucker on the path as an open polyline; fewer than 2 points give
// an empty result.
ClipperLib::Path simplifyPath(const ClipperLib::Path& path, double epsilon);

} // namespace facetweave
