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

} // namespace Plyvex
