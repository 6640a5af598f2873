/*
 * Builds a simple plan by collecting the print heights of object and support layers, sorting them,
 * merging near-equal ones and giving each the same extruder list. The queries then read that plan
 * from either end or by height. Layers without extruders are kept in the plan but skipped when
 * looking for the first or last extruder.
 */
#include "engine/print/ToolPlan.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

int32_t ToolPlan::first_printing_extruder() const {
    for (const LayerTools& layer : layers)
        if (!layer.extruders.empty())
            return int32_t(layer.extruders.front());
    return -1;
}

int32_t ToolPlan::last_printing_extruder() const {
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        if (!it->extruders.empty())
            return int32_t(it->extruders.back());
    return -1;
}

// The pointer refers into layers, so it is valid only until that vector is changed or cleared.
const LayerTools* ToolPlan::layer_tools_at(double print_z) const {
    for (const LayerTools& layer : layers)
        if (std::abs(layer.print_z - print_z) < 1e-4)
            return &layer;
    return nullptr;
}

ToolPlan plan_tools(const Print& print, const PrintObject* object, int32_t /*first_extruder*/) {
    std::vector<double> heights;
    std::vector<unsigned int> extruders;
    auto add_object = [&](const PrintObject& o) {
        for (const Layer* layer : o.layers())
            heights.push_back(layer->print_z);
        for (const SupportLayer* layer : o.support_layers())
            heights.push_back(layer->print_z);
    };
    if (object) {
        add_object(*object);
    } else {
        for (const PrintObject* o : print.objects())
            add_object(*o);
    }
    // The print's extruders stand for the object's: with one extruder they agree.
    extruders = print.collect_extruders(false);
    if (extruders.size() > 1)
        throw RuntimeError("Planning more than one extruder needs tool ordering, which is not "
                           "built yet");
    std::sort(heights.begin(), heights.end());
    ToolPlan plan;
    for (double z : heights) {
        // Objects and supports often share heights, so duplicates are dropped. The distance is
        // measured from the last height kept, not the last one seen: of 0.2, 0.20005 and 0.20012,
        // the second is dropped and the third kept.
        if (!plan.layers.empty() && z - plan.layers.back().print_z < 1e-4)
            continue;
        plan.layers.push_back({z, extruders});
    }
    return plan;
}

} // namespace Plyvex
