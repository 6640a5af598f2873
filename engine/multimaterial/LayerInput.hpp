#pragma once

// The layer input of the painted colour segmentation: the cleaned outline of
// everything one layer prints, over all of its regions, that every later
// phase of the segmentation works on.

#include "engine/geometry/ExPolygon.hpp"

#include <functional>
#include <vector>

namespace Plyvex {

class Layer;
class PrintObject;

// The slices of all regions of the layer fused into one area (gaps below
// about 0.002 mm closed), islands and holes below about 0.01 mm² dropped,
// contours simplified to 0.0005 mm and their corners cleaned up. Scaled units.
// A layer without slices yields nothing. Pure: the same layer always gives
// the same outline.
ExPolygons prepare_layer_input(const Layer& layer);

// One outline per layer of the object, in layer order, computed in parallel
// (one layer per task). `cancel` is called before each layer; what it throws
// leaves this call and no table is returned.
std::vector<ExPolygons> prepare_layer_inputs(const PrintObject& object,
                                             const std::function<void()>& cancel);

} // namespace Plyvex
