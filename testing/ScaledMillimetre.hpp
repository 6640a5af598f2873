#pragma once

// Millimetres in the engine's integer coordinates, for building fixtures and
// reading results in the units the tests speak.

#include <cstdint>

namespace testing_support {

// Scaled units per millimetre.
inline constexpr int32_t mm = 1000000;
// Scaled square units per square millimetre.
inline constexpr double mm2 = double(mm) * mm;

} // namespace testing_support
