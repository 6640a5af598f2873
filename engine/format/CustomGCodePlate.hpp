#pragma once

// One plate element of custom_gcode_per_layer.xml turned into the plate's
// custom G-code items (colour changes, pauses, tool changes, custom G-code)
// in the model.

#include "engine/format/XmlPropertyTree.hpp"

#include <cstdint>

namespace Plyvex {

class Model;

// Appends the plate element's `layer` children, in file order, to the
// model's entry for plate `plate_id` - 1 (created when missing) and takes the
// mode from its `mode` children. Old files carry "gcode" ("M600", "M601",
// "tool_change" or the G-code itself) instead of "type" and "extra". Throws
// FileIOError for a missing or unreadable attribute; items appended before
// it stay.
void read_custom_gcode_plate(Model& model, int32_t plate_id, const XmlPropertyTree& plate);

} // namespace Plyvex
