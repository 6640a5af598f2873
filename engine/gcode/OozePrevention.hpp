#pragma once

// Where idle extruders wait while another one prints: points on a loop 3 mm outside the
// skirt, 10 mm apart, that every nozzle reaches without crossing the print.

#include "engine/geometry/Point.hpp"

namespace Plyvex {

class Print;

struct OozePreventionState {
    bool enable = false;
    Points standby_points;
};

// With ooze prevention on (and not a single extruder feeding several filaments) and a
// skirt to go round, enables `state` and fills its points; otherwise leaves it as it is.
void init_ooze_prevention(const Print& print, OozePreventionState& state);

} // namespace Plyvex
