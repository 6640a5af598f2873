#pragma once

// The public travel-ordering operations on geometry: points, items,
// regions and polylines put in a short-travel order. Toolpaths are ordered
// in slicing/ExtrusionOrdering.hpp, object instances in
// print/InstanceOrdering.hpp.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/utils/Exception.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace Plyvex {

// Indices of the points in travel order.
std::vector<size_t> order_points_by_chaining(const Points& points,
                                             const std::optional<Point>& start = std::nullopt);

// Item i is represented by point i; the items in the order of the points.
template <typename T>
std::vector<T*> order_items_by_points(const Points& points, const std::vector<T*>& items) {
    if (points.size() != items.size())
        throw InvalidArgument("order_items_by_points: one point per item is needed");
    std::vector<T*> out;
    out.reserve(items.size());
    for (size_t i : order_points_by_chaining(points))
        out.push_back(items[i]);
    return out;
}

// Each region stands for the centre of its contour's box.
std::vector<size_t> order_expolygons_by_box_centers(const ExPolygons& regions);

// Flip-aware chaining; without a start point the order is then improved by
// local exchanges.
Polylines order_polylines_by_chaining(Polylines&& polylines,
                                      const std::optional<Point>& start = std::nullopt);

} // namespace Plyvex
