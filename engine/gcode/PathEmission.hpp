#pragma once

// Names and tests the path writer shares with the layer code and the tests.

#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/ExtrusionRole.hpp"

#include <string_view>

namespace Plyvex {

// The role's name in the role-change G-code's variables ("Perimeter", "BridgeInfill", ...).
std::string_view role_variable_name(ExtrusionRole role);

// The path's overhang degree where it means something (walls and bridges), else 0.
int32_t fan_overhang_degree(const ExtrusionPath& path);

// Whether a path of `role` whose overlap with the layer below is `overlap` (1 fully
// supported) needs the overhang fan at `threshold` (0 to 5: "0%" ... "95%").
bool overhang_fan_applies(int threshold, float overlap, ExtrusionRole role);

} // namespace Plyvex
