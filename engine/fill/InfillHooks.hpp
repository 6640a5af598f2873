#pragma once

// Tidying of short straight infill lines before they are joined along the
// boundary: collinear pieces are merged, stubs too short to anchor are
// dropped or trimmed, pairs of ends landing on one line are bridged beside
// it, and the other ends that land on a line get a hook along it.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polyline.hpp"

namespace Plyvex {

// The distances of hooking for one line spacing, in scaled units.
struct HookLimits {
    // Bridges and hooks run this far beside the touched line.
    float line_gap;
    // Trim distance and clearance kept from obstacles.
    float hook_offset;
    // Length bounds of a line with one (single) or both (double) ends on
    // other lines: below min it is dropped, up to max it is trimmed.
    double single_min, single_max;
    double double_min, double_max;
};

// spacing in mm.
HookLimits hook_limits(double spacing);

// lines: two-point polylines (consumed); spacing in mm; hook_length and
// hook_length_max in scaled units. Returns the non-empty results in the
// order of the input slots.
Polylines hook_infill_lines(Polylines&& lines, const ExPolygon& boundary, double spacing,
                            double hook_length, double hook_length_max);

} // namespace Plyvex
