#pragma once

// Loop direction of finished walls: loops over steep overhangs (tested on
// odd layers) or of a clockwise wall direction are printed clockwise.

#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"

namespace Plyvex {

// Steep-overhang flags of one island: contours and holes.
struct ReverseFlags {
    bool contours = false;
    bool holes = false;

    bool& of(bool outer_loop) { return outer_loop ? contours : holes; }
};

// Whether the polylines reach further beyond the lower islands (cropped to
// the box) than "overhang_reverse_threshold" allows; sets the flag of the
// loop's kind when they do. width is in mm; a null lower layer counts as empty.
bool find_steep_overhang(const PrintRegionConfig& config, bool outer_loop, const BoundingBox& box,
                         double width, Polylines polylines, const ExPolygons* lower_islands,
                         ReverseFlags& flags);

// Makes clockwise the loops held directly by the collection whose kind is
// flagged; with internal_only, loops holding an outer wall stay as they are.
void reorient_wall_loops(ExtrusionEntityCollection& walls, const ReverseFlags& flags,
                         bool internal_only);

} // namespace Plyvex
