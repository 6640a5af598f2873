#pragma once

// The polygons of one tree support layer drawn from its nodes: an area per
// node sorted into base, roof, first roof and roof gap, cleared of the
// object, with floors where the support stands on the object, listed as area
// groups to extrude. The values every layer shares are drawn up once.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polygon.hpp"

#include <cstddef>
#include <cstdint>

namespace Plyvex {

class TreeSupportGenerator;

struct TreeDrawInputs {
    // Closed template round the origin: 100 points, or a turned square.
    Polygon circle_template;
    // mm, and scaled.
    double circle_radius = 0;
    double circle_radius_scaled = 0;
    double radius_growth = 0;
    double layer_height = 0;
    int32_t top_interface_layers = 0;
    int32_t bottom_interface_layers = 0;
    bool on_build_plate_only = false;
    // Layers whose areas also become the layer's islands (brim and skirt).
    size_t island_layers = 0;
    bool print_has_brim = false;
    bool square_circles = false;
    // mm.
    double support_width = 0;
    int32_t gap_layers = 0;
};

// The values of the generator's object every layer shares.
TreeDrawInputs tree_draw_inputs(const TreeSupportGenerator& generator);

// Each subject's difference with the clip, of which only the piece with the
// largest net area is kept (the first among equal ones); nothing where no
// piece has a positive area.
ExPolygons diff_keep_largest(const ExPolygons& subject, const ExPolygons& clip);
ExPolygons diff_keep_largest(const ExPolygons& subject, const Polygons& clip);

} // namespace Plyvex
