#pragma once

// Object instances put in a short-travel order by their placement on the plate.

#include "engine/geometry/Point.hpp"
#include "engine/print/Print.hpp"

#include <optional>
#include <vector>

namespace Plyvex {

std::vector<const PrintInstance*>
order_object_instances(const PrintObjectPtrs& objects,
                       const std::optional<Point>& start = std::nullopt);
std::vector<const PrintInstance*> order_print_instances(const Print& print);

// Every print instance in the print order kept on the model instances (`arrange_order`),
// lowest first, equal orders in model order. With `initialise` the orders are first set
// from the model objects' positions in the model and then renumbered 1..n.
std::vector<const PrintInstance*> number_print_instances(Print& print, bool initialise);

} // namespace Plyvex
