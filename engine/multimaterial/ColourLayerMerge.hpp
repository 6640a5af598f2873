#pragma once

// The late phases of the painted colour segmentation: coloured areas cut to a
// band along the outline, and the side colouring merged with the top and
// bottom painting into one area per extruder and layer.

#include "engine/geometry/ExPolygon.hpp"

#include <cstddef>
#include <vector>

namespace Plyvex {

// Per layer, per colour (0 = not painted, c = extruder c), the area of that
// colour.
using ColourTable = std::vector<std::vector<ExPolygons>>;

// Every coloured area of layer `layer` (its `row` of the colour table) keeps
// only what lies within w of the layer's outline `input`: w = `max_width` on
// odd layers or when `depth` is 0, else `depth` (layer 0 counts as even); with
// w 0 or less the areas stay as they are. Scaled units.
void limit_layer_colour_width(size_t layer, const ExPolygons& input, std::vector<ExPolygons>& row,
                              float max_width, float depth);

// Extruder k's area (k from 1) of layer `layer`, whose side colouring is
// `row`: the side colouring of k less every top or bottom area of any other
// colour on that layer, plus the top or bottom area of k. `top_bottom` is
// indexed by colour first, then layer.
ExPolygons merge_layer_colour(const std::vector<ExPolygons>& row,
                              const std::vector<std::vector<ExPolygons>>& top_bottom, size_t layer,
                              size_t k);

} // namespace Plyvex
