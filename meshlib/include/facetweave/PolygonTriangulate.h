#pragma once
// Ear clipping of a simple counter-clockwise polygon (seen from +z) whose
// corners stand for mesh vertices.

#include <vector>

#include "trimesh/Vec.h"

namespace facetweave {

struct IndexedPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int id = -1; // the vertex the corner stands for; may repeat along the polygon
};

// Triangles as id triples in the polygon's winding. Clipped corners are erased
// from polygon: it is empty after a complete triangulation and otherwise keeps
// the corners that could not be clipped.
std::vector<trimesh::ivec3> polygon_triangulate(std::vector<IndexedPoint>& polygon);

} // namespace facetweave
