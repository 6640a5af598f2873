#pragma once

// Top, bottom and bridge surfaces of a region layer grown into the infill
// around them, bridges merged where their growth meets and given the
// direction that spans them from anchor to anchor.

#include "engine/slicing/RegionExpansion.hpp"
#include "engine/slicing/Surface.hpp"

#include <initializer_list>

namespace Plyvex {

// The areas of the surfaces of the given types, in surface order, moved out
// (the surfaces keep their type and an empty area); `thickness` receives the
// thickness of the last such surface and stays as it is without one.
ExPolygons extract_expolygons_of_types(Surfaces& surfaces, std::initializer_list<SurfaceType> types,
                                       double& thickness);
// Appends by move; an empty destination takes the source's storage.
void append_surfaces_moved(Surfaces& destination, Surfaces&& source);

// The surfaces of `type` grown into solid, then sparse infill, each united
// with its growth and closed by `closing_radius`; the grown area leaves the
// infill it came from. Every result carries `bridge_angle` (radians or -1).
Surfaces grow_and_merge_surfaces(Surfaces& surfaces, SurfaceType type, ExPolygons& solid,
                                 const GrowthParams& solid_plan, ExPolygons& sparse,
                                 const GrowthParams& sparse_plan, float closing_radius,
                                 double bridge_angle);
// The bottom bridges grown likewise, bridges whose growth overlaps in one
// infill region merged, each merged bridge spanning along the direction
// found from its edges that no infill carries.
Surfaces grow_bridges_with_direction(Surfaces& surfaces, ExPolygons& solid,
                                     const GrowthParams& solid_plan, ExPolygons& sparse,
                                     const GrowthParams& sparse_plan, float closing_radius);

} // namespace Plyvex
