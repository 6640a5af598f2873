#pragma once

// Scans of generated G-code text for the state it leaves the printer in. Only lines that
// end with a line feed count.

#include <string_view>

namespace Plyvex {

// The last tool that a "T<n>" line (n from 0 to 254, blanks around allowed) selects, or -1.
int find_last_tool_in_gcode(std::string_view gcode);

// The Z of the last G0 to G3 line that sets one; false when none does, `z` then unchanged.
bool find_last_z_in_gcode(std::string_view gcode, double& z);

} // namespace Plyvex
