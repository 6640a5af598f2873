#pragma once

// Top and bottom painting of an object: the painted up- and down-facing skin
// of every colour sliced as slabs and carried into the layers below a top and
// above a bottom, as deep as the regions' shells go.

#include "engine/geometry/ExPolygon.hpp"

#include <cstddef>
#include <functional>
#include <vector>

namespace Plyvex {

class PrintObject;

// Per colour (0 = not painted, c = extruder c, up to `colours`), per layer,
// the top or bottom area of that colour; where colours overlap the lower
// extruder keeps the area and colour 0 yields to every extruder. All entries
// are empty when no region has top or bottom shells. Parallel; `cancel` is
// called for every colour of every layer and the result does not depend on
// the thread count.
std::vector<std::vector<ExPolygons>>
top_bottom_colour_layers(const PrintObject& object, const std::vector<ExPolygons>& layer_inputs,
                         size_t colours, const std::function<void()>& cancel);

} // namespace Plyvex
