#pragma once

// The role of a line that selects its default width.

#include <cstdint>
#include <string_view>

namespace Plyvex {

enum class LineRole : uint32_t {
    OuterWall = 0,
    InnerWall = 1,
    SparseInfill = 2,
    InternalSolidInfill = 3,
    TopSurface = 4,
    SupportBase = 5,
    SupportInterface = 6,
};
// The name region and layer code give it: the kind of extrusion a flow is
// asked for.
using FlowRole = LineRole;

// The role of a line-width option key; throws RuntimeError for any other key.
LineRole opt_key_to_flow_role(std::string_view opt_key);

} // namespace Plyvex
