#pragma once

// What a region layer hands the wall generator for one region, or one group
// of regions with equal wall settings, of one layer; and the hook through
// which the wall generator, an area above the print, is reached. The wall
// generator builds its own record on this one.

#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/Flow.hpp"
#include "engine/slicing/SurfaceSet.hpp"

#include <cstdint>

namespace Plyvex {

struct PerimeterGeneratorInput {
    // The surfaces to wall.
    const SurfaceSet* slices;
    // Islands of the layers above and below; null where there is none.
    const ExPolygons* upper_layer_islands;
    const ExPolygons* lower_layer_islands;
    // Millimetres.
    double layer_height;
    int32_t layer_id;
    Flow inner_wall_flow;
    Flow outer_wall_flow;
    Flow overhang_wall_flow;
    Flow solid_infill_flow;
    const PrintRegionConfig* region_config;
    const PrintObjectConfig* object_config;
    const PrintConfig* print_config;
    // Outputs, appended to: walls, gap fill, the area left for infill (as
    // Internal surfaces) and that area without the infill/wall overlap.
    ExtrusionEntityCollection* wall_entities;
    ExtrusionEntityCollection* gap_fill_entities;
    SurfaceSet* fill_surfaces;
    ExPolygons* fill_no_overlap_expolygons;
    // The layer is printed as a spiral (vase) layer.
    bool spiral_layer;
    // Scaled units.
    double scaled_resolution;
};

// Walls of constant width, or of variable width.
enum class WallGeneratorRoad { FixedWidth, VariableWidth };

using WallGenerator = void (*)(const PerimeterGeneratorInput& input, WallGeneratorRoad road);

// Installed once by the wall generator's area before any layer builds walls;
// null removes it.
void set_wall_generator(WallGenerator generator);
// Runs the installed generator; throws RuntimeError when none is installed.
void run_wall_generator(const PerimeterGeneratorInput& input, WallGeneratorRoad road);

} // namespace Plyvex
