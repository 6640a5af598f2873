#pragma once
// Breadth-first regions of faces whose unit normals stay close both to the
// face they are reached from and to the region's seed; the region with the
// largest area wins (earlier region on ties, a zero total never wins).

#include <vector>

#include "trimesh/Vec.h"

namespace facetweave::detail {

// across: per face the three neighbouring faces or -1. normals and areas must
// hold one entry per face; out receives the winner in joining order.
void largestSmoothRegion(const std::vector<trimesh::ivec3>& across,
                         const std::vector<trimesh::vec3>& normals, const std::vector<float>& areas,
                         float threshold, std::vector<int>& out);

} // namespace facetweave::detail
