#pragma once

// Points spread over a mesh for the seam visibility, each with the unit
// normal and index of the triangle it lies on.

#include "engine/geometry/Vec.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

struct SurfaceSampleSet {
    // Summed triangle area (mm^2).
    float total_area = 0;
    std::vector<Vec3f> points;
    // The zero vector where the triangle has no area.
    std::vector<Vec3f> normals;
    std::vector<uint64_t> source_triangles;
};

} // namespace Plyvex
