#pragma once

// The wipe tower as the print describes it once it is planned: place, size,
// depth profile, brim and angles.

#include <cfloat>
#include <utility>
#include <vector>

namespace Plyvex {

struct WipeTowerFootprint {
    // Millimetres.
    float position_x = 0;
    float position_y = 0;
    float width = 0;
    // -FLT_MAX until a tower is planned.
    float height = -FLT_MAX;
    float layer_height = 0;
    float depth = 0;
    // (z, depth) pairs, mm.
    std::vector<std::pair<float, float>> z_and_depth_pairs;
    float brim_width = 0;
    // Degrees.
    float rotation_angle = 0;
    float cone_angle = 0;
    // Scaled units.
    double plate_origin_x = 0;
    double plate_origin_y = 0;
};

} // namespace Plyvex
