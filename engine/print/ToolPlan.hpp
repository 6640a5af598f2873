#pragma once

// Which extruders print each layer of a print (or of one object), in the
// order they print it. The print keeps the plan of the whole print; skirt and
// brim ask it for the first layer's extruders.

#include <cstdint>
#include <vector>

namespace Plyvex {

class Print;
class PrintObject;

struct LayerTools {
    double print_z = 0;
    // 0-based, in printing order.
    std::vector<unsigned int> extruders;
};

struct ToolPlan {
    // Ascending print_z.
    std::vector<LayerTools> layers;

    void clear() { layers.clear(); }
    // The first and the last extruder that prints anything; -1 for none.
    int32_t first_printing_extruder() const;
    int32_t last_printing_extruder() const;
    // The layer whose print_z lies within 1e-4 mm of `print_z`; null for none.
    const LayerTools* layer_tools_at(double print_z) const;
};

// The plan of `object` (of every object when null), beginning with
// `first_extruder` when it prints the first layer. Until tool ordering is
// built only one extruder can be planned: every layer of the objects prints
// with the single extruder they use (none when they use none); a print using
// more than one throws RuntimeError.
ToolPlan plan_tools(const Print& print, const PrintObject* object, int32_t first_extruder);

} // namespace Plyvex
