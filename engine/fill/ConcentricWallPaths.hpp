#pragma once

// The variable-width loops of the concentric fills: the wall tool paths of
// the walls area over the region, reached through an installed function so
// that the fills can be built and tested before the tool paths are.

#include "engine/geometry/Polygon.hpp"
#include "engine/walls/arachne/ExtrusionLine.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plyvex {

// What the concentric fills ask of the wall tool paths (mm, degrees).
struct ConcentricBeadSettings {
    float min_bead_width = 0;
    float min_feature_size = 0;
    float wall_transition_length = 0;
    float wall_transition_angle = 0;
    float wall_transition_filter_deviation = 0;
    int wall_distribution_count = 0;
};

// The walls filling the outline: beads of bead_width (units), up to
// wall_count walls, no outer inset, for a layer of layer_height (mm); a list
// of walls, each a list of lines.
using ConcentricWallPaths = std::vector<Arachne::VariableWidthLines> (*)(
    const Polygons& outline, int32_t bead_width, size_t wall_count, double layer_height,
    const ConcentricBeadSettings& settings);

// Installed by whoever links the wall tool paths; null removes it.
void set_concentric_wall_paths(ConcentricWallPaths paths);
// The installed function's walls; throws RuntimeError while none is installed.
std::vector<Arachne::VariableWidthLines>
concentric_wall_paths(const Polygons& outline, int32_t bead_width, size_t wall_count,
                      double layer_height, const ConcentricBeadSettings& settings);

} // namespace Plyvex
