#pragma once

#include "engine/model/CustomGCode.hpp"

namespace Plyvex {

// Gives a plate's custom G-code record its mode when it has none: 2 with a
// tool change, else 1 when every colour change stays on the first extruder,
// else 3. A settled mode stays.
void settle_custom_gcode_mode(CustomGCodeInfo& info);

} // namespace Plyvex
