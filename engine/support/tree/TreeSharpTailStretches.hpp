#pragma once

// Sharp tails followed upwards stretch by stretch: the layers between the
// starts of tails run side by side, with the result of one serial pass.

#include "engine/geometry/ExPolygon.hpp"

#include <vector>

namespace Plyvex {

class PrintObject;

// What propagate_sharp_tails(object, 0, line_width, overhangs) does, with
// the same tails, heights and overhangs, in the same order. A layer only
// carries a tail on when the layer below has one, so the stretches above
// each layer whose own tails were found first are followed in parallel; a
// stretch that a tail from below reaches after all is followed again.
// `line_width` is scaled. Stops quietly when the print is canceled.
void propagate_sharp_tails_by_stretches(PrintObject& object, double line_width,
                                        std::vector<ExPolygons>& overhangs);

} // namespace Plyvex
