#pragma once

// What an extrusion is for. The display names are fixed texts of the G-code
// and of the cached data.

#include <cstdint>
#include <string>
#include <string_view>

namespace Plyvex {

enum class ExtrusionRole : uint8_t {
    Undefined = 0,
    InnerWall = 1,
    OuterWall = 2,
    OverhangWall = 3,
    SparseInfill = 4,
    InternalSolidInfill = 5,
    TopSurface = 6,
    BottomSurface = 7,
    Ironing = 8,
    Bridge = 9,
    InternalBridge = 10,
    GapInfill = 11,
    Skirt = 12,
    Brim = 13,
    Support = 14,
    SupportInterface = 15,
    SupportTransition = 16,
    PrimeTower = 17,
    Custom = 18,
    // A collection of mixed roles; as a filter, any role.
    Multiple = 19,
};

// The display name; empty for a value outside the enumeration.
std::string extrusion_role_name(ExtrusionRole role);
// Exact, case-sensitive match of a display name; anything else is Undefined.
ExtrusionRole extrusion_role_from_name(std::string_view name);
// Roles printed with bridge spacing and avoided as seam positions.
bool extrusion_role_is_bridge(ExtrusionRole role);

} // namespace Plyvex
