/*
 * Translates extrusion roles to display names and back through one table indexed by the role's
 * numeric value, and tells which roles count as bridges.
 */
#include "engine/slicing/ExtrusionRole.hpp"

#include <array>

namespace Plyvex {

namespace {
// Entry i is the text of the role with value i, so a new role needs its text at the same position
// and a larger array size. With fewer than 20 texts the rest would be empty views and the code
// would still compile.
constexpr std::array<std::string_view, 20> role_names{"Undefined",
                                                      "Inner wall",
                                                      "Outer wall",
                                                      "Overhang wall",
                                                      "Sparse infill",
                                                      "Internal solid infill",
                                                      "Top surface",
                                                      "Bottom surface",
                                                      "Ironing",
                                                      "Bridge",
                                                      "Internal Bridge",
                                                      "Gap infill",
                                                      "Skirt",
                                                      "Brim",
                                                      "Support",
                                                      "Support interface",
                                                      "Support transition",
                                                      "Prime tower",
                                                      "Custom",
                                                      "Multiple"};
} // namespace

std::string extrusion_role_name(ExtrusionRole role) {
    const size_t i = size_t(role);
    // The underlying uint8_t can hold values up to 255, so the index is checked first: 19 gives
    // "Multiple", 20 an empty string.
    return i < role_names.size() ? std::string(role_names[i]) : std::string();
}

ExtrusionRole extrusion_role_from_name(std::string_view name) {
    // Entry 0 can be left out because its text gives the same Undefined as a failed search.
    for (size_t i = 1; i < role_names.size(); ++i)
        if (role_names[i] == name)
            return ExtrusionRole(i);
    return ExtrusionRole::Undefined;
}

// Multiple gives false, whatever roles the collection holds.
bool extrusion_role_is_bridge(ExtrusionRole role) {
    return role == ExtrusionRole::Bridge || role == ExtrusionRole::InternalBridge ||
           role == ExtrusionRole::OverhangWall;
}

} // namespace Plyvex
