#pragma once

// The tree of closed wall loops of one fixed-width island turned into
// extrusion entities in printing order: inner walls before outer ones, each
// loop split against the layer below and graded for overhang speeds.

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/ThickPolyline.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/walls/PerimeterGenerator.hpp"
#include "engine/walls/WallDirection.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

struct WallLoop {
    // Counter-clockwise for contours, clockwise for holes.
    Polygon polygon;
    bool is_contour = true;
    // An outer loop made with the narrow outer-wall flow.
    bool is_narrow = false;
    // 0 for the outer wall of the island or of a hole, then inward.
    uint16_t depth = 0;
    bool fuzzify = false;
    std::vector<WallLoop> children;

    // A contour none of whose children is a contour.
    bool is_internal_contour() const;
};

using WallLoops = std::vector<WallLoop>;

// Entities of the loops (and their children) and of the thin walls, which
// are consumed. Each loop entity carries its depth as wall index.
ExtrusionEntityCollection traverse_wall_loops(const PerimeterGenerator& generator,
                                              const WallLoops& loops, ThickPolylines& thin_walls,
                                              ReverseFlags& flags);

} // namespace Plyvex
