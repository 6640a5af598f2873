#pragma once

#include "engine/slicing/Surface.hpp"

namespace Plyvex {

// Whether two lists hold the same surfaces in the same order: type, area and
// skin thickness alike, what the passes that rebuild a layer's surfaces read
// of them.
bool same_surfaces(const Surfaces& a, const Surfaces& b);

} // namespace Plyvex
