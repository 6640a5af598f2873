#pragma once

// How visible each surface sample of an object is: 25 rays from the sample
// over the half-space in front of the surface, each blocked ray costing 0.04.

#include "engine/seam/SeamRecords.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace Plyvex {

// The 25 probe directions in a frame whose z axis is the surface normal: a
// 5 x 5 grid of cell centres (u, v) mapped to (cos(2 pi u) r, sin(2 pi u) r,
// |1 - 2 v|) with r = 2 sqrt(v - v^2). v and 1 - v give the same direction, so
// 15 are distinct (five in the tangent plane).
std::array<Vec3f, 25> visibility_probe_directions();

// One visibility per sample, from 1 (nothing in the way) down by 0.04 per
// blocked probe, unclamped. Triangles from `negative_start` on belong to
// negative volumes: when there are such, a probe counts the solid surfaces it
// crosses (a sample on a negative volume looks inward) and is blocked when it
// starts outside every solid; otherwise it is blocked when its first hit faces
// it. Samples are cast in parallel, each writing its own entry.
std::vector<float> raycast_samples_visibility(const TriangleBoxTree& tree, const IndexedMesh& mesh,
                                              const SurfaceSampleSet& samples,
                                              size_t negative_start);

} // namespace Plyvex
