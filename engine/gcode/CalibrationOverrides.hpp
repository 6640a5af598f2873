#pragma once

// Calibration towers: one setting stepped with the layer height, so the user reads the best
// value off the printed object.

#include <string>

namespace Plyvex {

class GCodeComposer;
struct Calib_Params;

// The tower's setting at `print_z`: a command in the returned text, the writer's retraction
// changed, or speeds, accelerations, jerks or fan speeds laid into the generator's
// calibration overrides, which stay until overwritten.
std::string calibration_for_layer(GCodeComposer& composer, const Calib_Params& params,
                                  double print_z);

} // namespace Plyvex
