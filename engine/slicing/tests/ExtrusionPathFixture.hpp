#pragma once
// An extrusion path of a 0.45 mm wide, 0.2 mm high line along given points.

#include "engine/slicing/ExtrusionPath.hpp"

#include <utility>

namespace Plyvex::test {

inline ExtrusionPath extrusion_path(ExtrusionRole role, Points pts, double mm3_per_mm = 0.1) {
    ExtrusionPath p(role);
    p.polyline = Polyline(std::move(pts));
    p.mm3_per_mm = mm3_per_mm;
    p.width = 0.45f;
    p.height = 0.2f;
    return p;
}

} // namespace Plyvex::test
