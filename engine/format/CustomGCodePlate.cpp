/*
 * Turns one parsed plate element into the model's custom G-code entry for that plate. The children
 * are walked once in file order: a mode child sets the mode and a layer child becomes one item,
 * with the old form converted before it is stored. Reading the same plate again appends its items
 * a second time.
 */
#include "engine/format/CustomGCodePlate.hpp"

#include "engine/model/Model.hpp"
#include "engine/utils/Exception.hpp"

#include <climits>

namespace Plyvex {

namespace {

// Item types: 0 colour change, 1 pause, 2 tool change, 4 custom G-code.
CustomGCodeItem custom_gcode_old_form(CustomGCodeItem item, const std::string& gcode) {
    if (gcode == "M600") {
        item.type = 0;
    } else if (gcode == "M601") {
        item.type = 1;
        // For a pause, extra takes over the text of the color attribute, which color keeps as
        // well.
        item.extra = item.color;
    } else if (gcode == "tool_change") {
        item.type = 2;
    } else {
        item.type = 4;
        item.extra = gcode;
    }
    return item;
}

} // namespace

void read_custom_gcode_plate(Model& model, int32_t plate_id, const XmlPropertyTree& plate) {
    // Plate 1 is stored under key 0; INT32_MIN is refused because subtracting 1 from it would
    // overflow.
    if (plate_id == INT32_MIN)
        throw FileIOError("The custom G-code plate id " + std::to_string(plate_id) +
                          " is out of range");
    CustomGCodeInfo& info = model.custom_gcodes_per_plate[plate_id - 1];
    for (const XmlPropertyTree& child : plate.children) {
        if (child.name == "mode") {
            const std::string& mode = child.required_attribute("value");
            // A text other than these two gives 3; with several mode children the last one counts.
            info.mode = mode == "SingleExtruder" ? 1 : mode == "MultiAsSingle" ? 2 : 3;
        } else if (child.name == "layer") {
            CustomGCodeItem item;
            item.print_z = child.attribute_double("top_z");
            item.extruder = child.attribute_int("extruder");
            item.color = child.required_attribute("color");
            if (!child.attribute("type")) {
                item = custom_gcode_old_form(std::move(item), child.required_attribute("gcode"));
            } else {
                item.type = child.attribute_int("type");
                item.extra = child.required_attribute("extra");
            }
            info.gcodes.push_back(std::move(item));
        }
    }
}

} // namespace Plyvex
