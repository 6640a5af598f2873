#pragma once

// The wipe path left behind by a chain of extrusions.

#include "engine/gcode/Wipe.hpp"
#include "engine/slicing/ExtrusionPath.hpp"

namespace Plyvex {

// The wipe's path along `paths` in their order, each joint once.
void set_wipe_path_along(Wipe& wipe, const ExtrusionPaths& paths);

} // namespace Plyvex
