#pragma once

// Where outer walls printed over little support from the layer below may
// curl up while they cool, estimated layer by layer from the bottom.

#include "engine/geometry/LineD.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/Vec.hpp"
#include "engine/print/LineAabbIndex.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SupportSpotsParams.hpp"

#include <vector>

namespace Plyvex {

// One point of an outer wall, millimetres.
struct ExtendedPoint {
    Vec2d position;
    // To the nearest wall piece of the layer below; +infinity without one.
    float distance;
    // Signed, 1/mm; 0 until computed.
    float curvature = 0.f;
};

// The wall's points (scaled) in millimetres, with their distances to
// `previous`, points added where the wall crosses a piece of `previous` and
// every `max_piece_length` mm (when positive), and the curvature of each
// point over windows of 3, 9 and 16 mm.
std::vector<ExtendedPoint> annotate_extrusion_points(const Points& points,
                                                     const LineAabbIndex<LineD>& previous,
                                                     double max_piece_length);

namespace SupportSpotsGenerator {

// Replaces every layer's curled lines (layers bottom first, each read after
// the one below): the pieces of the outer walls that overhang the walls
// below and curl higher than the tolerance.
void estimate_curled_extrusions(const LayerPtrs& layers, const SupportSpotsParams& params);

} // namespace SupportSpotsGenerator
} // namespace Plyvex
