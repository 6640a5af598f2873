#pragma once

// The late phases of the painted colour segmentation: coloured areas cut to a
// band along the outline, and the side colouring merged with the top and
// bottom painting into one area per extruder and layer.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/print/PaintedColorRegions.hpp"

#include <cstddef>
#include <functional>
#include <vector>

namespace Plyvex {

// Per layer, per colour (0 = not painted, c = extruder c), the area of that
// colour.
using ColourTable = std::vector<std::vector<ExPolygons>>;

// Every coloured area of layer i keeps only what lies within w of the layer's
// outline: w = `max_width` on odd layers or when `depth` is 0, else `depth`
// (layer 0 counts as even); a layer with w 0 or less keeps its areas. Scaled
// units. Parallel over the layers; `cancel` is called before each layer.
void limit_colour_region_width(const std::vector<ExPolygons>& layer_inputs, ColourTable& table,
                               float max_width, float depth, const std::function<void()>& cancel);

// One row of `colours` extruder areas per row of `table`: the side colouring
// of extruder k less every top or bottom area of any colour on that layer,
// plus the top or bottom area of extruder k. `top_bottom` is indexed by
// colour first, then layer. Parallel over the layers; `cancel` is called for
// every extruder of every layer.
ColorSegmentsByLayer merge_colour_layers(const ColourTable& table,
                                         const std::vector<std::vector<ExPolygons>>& top_bottom,
                                         size_t colours, const std::function<void()>& cancel);

} // namespace Plyvex
