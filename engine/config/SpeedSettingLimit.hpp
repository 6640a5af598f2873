#pragma once

// The fastest any speed setting (mm/s: print, travel, retraction and machine speeds and
// jerks) may be: 10 m/s, ten times what the fastest printers travel at. The option table
// refuses more, and the G-code writer holds every feed rate it writes to it, percentages
// of other speeds included, so that no file asks a firmware for an absurd speed.

#include <cstdint>

namespace Plyvex {

inline constexpr int32_t fastest_speed_setting = 10000;

} // namespace Plyvex
