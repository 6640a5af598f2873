#pragma once

// Toolpaths put in a short-travel order, with the result applied (lists
// reordered, toolpaths reversed). Extrusion entities are reordered through
// the caller's pointers, never copied or freed.

#include "engine/geometry/Point.hpp"
#include "engine/geometry/order/ChainStep.hpp"
#include "engine/slicing/ExtrusionEntity.hpp"
#include "engine/slicing/ExtrusionPath.hpp"

#include <optional>

namespace Plyvex {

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

} // namespace Plyvex
