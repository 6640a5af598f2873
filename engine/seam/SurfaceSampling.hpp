#pragma once

// Points spread evenly over the surface of a mesh, for the seam visibility.

#include "engine/model/IndexedMesh.hpp"
#include "engine/seam/SurfaceSampleSet.hpp"

#include <cstddef>

namespace Plyvex {

// `count` points, each triangle receiving its share by area: a Mersenne
// twister seeded with 27644437 makes every draw on the calling thread first
// (our own uniform doubles, the same with every standard library), then the
// points are placed in parallel. A mesh without any triangle of positive area
// gives no samples at all.
SurfaceSampleSet sample_surface_uniformly(size_t count, const IndexedMesh& mesh);

} // namespace Plyvex
