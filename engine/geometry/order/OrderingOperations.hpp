#pragma once

// The public travel-ordering operations: points, items, toolpaths, polylines
// and object instances put in a short-travel order, with the result applied
// (lists reordered, toolpaths reversed). Extrusion entities are reordered
// through the caller's pointers, never copied or freed.

#include "engine/config/Exception.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/order/ChainStep.hpp"
#include "engine/print/Print.hpp"
#include "engine/slicing/ExtrusionEntity.hpp"
#include "engine/slicing/ExtrusionPath.hpp"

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

// Loops may be entered anywhere but are never reported reversed.
ChainSteps order_of_extrusion_entities(const ExtrusionEntitiesPtr& entities,
                                       const std::optional<Point>& start = std::nullopt);
void reorder_extrusion_entities_by_chaining(ExtrusionEntitiesPtr& entities,
                                            const std::optional<Point>& start = std::nullopt);
// Every path may be reversed here, whatever its own reversal flag.
void reorder_extrusion_paths_by_chaining(ExtrusionPaths& paths,
                                         const std::optional<Point>& start = std::nullopt);
// The paths moved into a new list in step order, each reversed in its new
// place when its step says so; the new list replaces the old one. Throws
// InvalidArgument for a step naming no path.
void apply_path_order(ExtrusionPaths& paths, const ChainSteps& steps);

// Flip-aware chaining; without a start point the order is then improved by
// local exchanges.
Polylines order_polylines_by_chaining(Polylines&& polylines,
                                      const std::optional<Point>& start = std::nullopt);

std::vector<const PrintInstance*>
order_object_instances(const PrintObjectPtrs& objects,
                       const std::optional<Point>& start = std::nullopt);
std::vector<const PrintInstance*> order_print_instances(const Print& print);

} // namespace Plyvex
