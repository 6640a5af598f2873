#pragma once

// How a purge tower's layer depths settle: no layer is shallower than one
// above it unless it is at least two lines deeper, and the tower is one line
// deeper than its deepest layer.

#include <vector>

namespace Plyvex {

// `required[i]`: the depth layer i needs (bottom first, mm); a need below
// 0.0001 becomes `empty_depth`. Returns the layer depths in `depths` and the
// tower depth, 0 when every layer's depth is 0.
float settle_tower_depths(const std::vector<float>& required, float line_width, float empty_depth,
                          std::vector<float>& depths);

} // namespace Plyvex
