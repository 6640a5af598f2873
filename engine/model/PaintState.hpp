#pragma once

#include <cstdint>

namespace Plyvex {

// State of a painted piece of a facet. Support and seam painting read 1 as
// enforce and 2 as block; colour painting reads n as extruder n (from 1).
enum class PaintState : int8_t {
    None = 0,
    Enforcer = 1,
    Blocker = 2,
    // Values 3 to 16 are used as they are.
};

inline constexpr int max_paint_state = 16;
inline constexpr int paint_state_count = max_paint_state + 1;

} // namespace Plyvex
