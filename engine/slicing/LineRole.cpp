/*
 * Looks a line-width key up in a small constant table by linear scan and throws when no row
 * matches.
 */
#include "engine/slicing/LineRole.hpp"

#include "engine/utils/Exception.hpp"

#include <array>
#include <utility>

namespace Plyvex {

LineRole opt_key_to_flow_role(std::string_view opt_key) {
    // Both general widths, line_width and initial_layer_line_width, count as inner wall. The array
    // size must follow the rows, since a surplus element would be value-initialized into a blank
    // key with role 0.
    static constexpr std::array<std::pair<std::string_view, LineRole>, 8> roles{{
        {"outer_wall_line_width", LineRole::OuterWall},
        {"inner_wall_line_width", LineRole::InnerWall},
        {"line_width", LineRole::InnerWall},
        {"initial_layer_line_width", LineRole::InnerWall},
        {"sparse_infill_line_width", LineRole::SparseInfill},
        {"internal_solid_infill_line_width", LineRole::InternalSolidInfill},
        {"top_surface_line_width", LineRole::TopSurface},
        {"support_line_width", LineRole::SupportBase},
    }};
    for (const auto& [key, role] : roles)
        if (key == opt_key)
            return role;
    throw RuntimeError("opt_key_to_flow_role: invalid argument");
}

} // namespace Plyvex
