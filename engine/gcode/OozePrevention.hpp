#pragma once

// Where idle extruders wait while another one prints: points on a loop 3 mm outside the
// skirt, 10 mm apart, that every nozzle reaches without crossing the print.

#include "engine/geometry/Point.hpp"

#include <string>

namespace Plyvex {

class GCodeComposer;
class Print;

struct OozePreventionState {
    bool enable = false;
    Points standby_points;

    // Before a tool change: the old nozzle to the nearest standby point (machine
    // coordinates, no routing) and down to its standby temperature.
    std::string park_before_change(GCodeComposer& composer) const;
    // After it: the new nozzle back to its printing temperature, waiting.
    std::string heat_after_change(GCodeComposer& composer) const;
};

// With ooze prevention on (and not a single extruder feeding several filaments) and a
// skirt to go round, enables `state` and fills its points; otherwise leaves it as it is.
void init_ooze_prevention(const Print& print, OozePreventionState& state);

} // namespace Plyvex
