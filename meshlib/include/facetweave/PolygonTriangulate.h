#pragma once
// Ear clipping of a simple counter-clockwise polygon (seen from +z) whose
// corners stand for mesh vertices.

#include <cstddef>
#include <vector>

#include "trimesh/Vec.h"

namespace facetweave {

struct IndexedPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int id = -1; // the vertex the corner stands for; may repeat along the polygon
};

// The ear test of the ear clippers: whether corner i of poly, with its loop
// neighbours, is an ear. straightLimit: a corner whose unit vectors to its
// neighbours have a dot product at or below it lies on a straight run.
// skipSameId: corners standing for the ear's vertices never block it (else
// only the ear's own positions are skipped).
struct EarRule {
    float straightLimit = -0.99999f;
    bool skipSameId = true;
};
bool isEar(const std::vector<IndexedPoint>& poly, std::size_t i, const EarRule& rule);

// Triangles as id triples in the polygon's winding. Clipped corners are erased
// from polygon: it is empty after a complete triangulation and otherwise keeps
// the corners that could not be clipped.
std::vector<trimesh::ivec3> polygon_triangulate(std::vector<IndexedPoint>& polygon);

} // namespace facetweave
