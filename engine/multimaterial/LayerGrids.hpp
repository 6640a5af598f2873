#pragma once

// The segment grids of the painted colour segmentation: one per layer over
// the contours of its layer input, widened by the neighbouring layers so
// that facets cut near a layer still fall inside its grid.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/SegmentGrid.hpp"

#include <functional>
#include <vector>

namespace Plyvex {

class PrintObject;

// Grid j covers layer j's slices and input, the layer above and (from layer 2
// on) the layer below, inflated by 0.002 mm; 10 mm cells filled from
// `layer_inputs[j]`, which must outlive the grids unchanged. `cancel` is
// called before each layer of both passes.
std::vector<SegmentGrid> build_layer_grids(const PrintObject& object,
                                           const std::vector<ExPolygons>& layer_inputs,
                                           const std::function<void()>& cancel);

} // namespace Plyvex
