#pragma once

// The macro language reads line-width options as widths in millimetres, which only the
// extrusion-flow code knows how to compute. Owners of a placeholder parser above that code
// hand it in (Flow::resolve_line_width); without one, reading such an option fails.

#include <cstdint>
#include <functional>
#include <string>

namespace Plyvex {

class ConfigOptionFloatOrPercent;
class ConfigOptionResolver;

// (option key, the option, where other options are looked up, extruder index) -> mm.
using LineWidthResolver =
    std::function<double(const std::string& key, const ConfigOptionFloatOrPercent& option,
                         const ConfigOptionResolver& config, uint32_t extruder)>;

} // namespace Plyvex
