#pragma once

// Orders items with two end points (points, paths, entities) so that travel
// between consecutive items is short: the globally closest pair of free end
// points is joined first, loops are never closed, only items that allow it
// are entered backwards, and the order may be anchored at a start point.

#include "engine/geometry/Point.hpp"
#include "engine/geometry/order/ChainStep.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace Plyvex {

// The chaining on prepared input: end_points holds the first and the second
// end point of every item (2n entries), reversible one flag per item.
ChainSteps chain_end_points(const Points& end_points, const std::vector<bool>& reversible,
                            const std::optional<Point>& start);

// end_point(i, first) -> Point gives item i's first or second end point,
// may_reverse(i) -> bool whether item i may be entered at its second one.
template <typename EndPointFn, typename MayReverseFn>
ChainSteps chain_nearest_ends(size_t n, EndPointFn&& end_point, MayReverseFn&& may_reverse,
                              const std::optional<Point>& start) {
    Points end_points;
    end_points.reserve(2 * n);
    std::vector<bool> reversible(n);
    for (size_t i = 0; i < n; ++i) {
        end_points.push_back(end_point(i, true));
        end_points.push_back(end_point(i, false));
        reversible[i] = may_reverse(i);
    }
    return chain_end_points(end_points, reversible, start);
}

} // namespace Plyvex
