#pragma once

// With bridge_no_support on, the areas a region can bridge are taken out of
// its overhangs: straight unsupported walls resting on the lower layer at
// both ends and bottom bridge surfaces, except near edges the bridge
// detection left unsupported.

#include "engine/geometry/Polygon.hpp"

namespace Plyvex {

class Layer;
class PrintConfig;
class RegionLayer;

// The classic generator's form: the supported zone is `lower_polygons` (the
// contours and holes of the lower layer's islands) grown by half the wall
// nozzle, bridge bands follow the object's thick_bridges and stay 1.2 mm
// away from unsupported bridge edges. `width` is the region's outer-wall
// width, scaled. Reentrant.
void subtract_bridges_from_overhangs(const PrintConfig& print_config, const Layer& lower_layer,
                                     const Polygons& lower_polygons, const RegionLayer& region,
                                     float width, Polygons& overhangs);

// The tree supports' form: the lower layer's islands grown one by one,
// thin bridges always, 1.5 mm from unsupported bridge edges.
void subtract_bridges_from_overhangs(const PrintConfig& print_config, const Layer& lower_layer,
                                     const RegionLayer& region, float width, Polygons& overhangs);

} // namespace Plyvex
