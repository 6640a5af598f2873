#pragma once

// Where an object's first layer lies on the plate.

#include "engine/geometry/BoundingBox.hpp"

#include <string>

namespace Plyvex {

class PrintObject;

// The box of the object's first-layer islands at its first instance, plate-relative (the
// plate origin truncated to whole units); for an object with a brim, the first-layer box
// brim generation stored (every instance, the brim included). `area` receives the islands' net area
// added to it and `layer_height` the first layer's height, both left alone without layers; `name`
// the model object's name.
BoundingBox first_layer_bounds(const PrintObject& object, float& area, float& layer_height,
                               std::string& name);

} // namespace Plyvex
