#pragma once

// Orders polylines for short travel like the nearest-end chaining, but may
// also join at an end point that is already joined inside a chain by
// reversing that whole chain, when the reversed chain is still cheap.

#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/order/ChainStep.hpp"

#include <optional>

namespace Plyvex {

// Every polyline exactly once, in travel order; the polylines are only read.
ChainSteps flip_aware_chain(const Polylines& polylines, const std::optional<Point>& start);

// The same where polyline i is given by its first point end_points[2i] and its last point
// end_points[2i + 1]. Every polyline exactly once, in travel order.
ChainSteps flip_aware_chain_end_points(const Points& end_points, const std::optional<Point>& start);

} // namespace Plyvex
