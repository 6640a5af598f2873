#pragma once

// One tree support area turned into extrusions: nested wall loops, the
// infill of a filler, or both together. Entities are only appended.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/slicing/ExtrusionEntity.hpp"
#include "engine/slicing/ExtrusionRole.hpp"
#include "engine/slicing/Flow.hpp"

#include <cstdint>

namespace Plyvex {

class Fill;
struct InfillParams;

// Every tree support fill: anchors of 1000, the exact line spacing.
InfillParams tree_support_fill_params(float density);

// The outlines of all areas, then all first insets, and so on (breadth
// first), each one spacing inside the last; a part narrower than 2.8
// spacings gets no further inset. A count of uint64_t(-1) insets until the
// area is used up; 0 and 1 give the outlines only.
void make_nested_loops(ExtrusionEntitiesPtr& out, const ExPolygons& areas, ExtrusionRole role,
                       uint64_t loop_count, const Flow& flow);
// Loops of the area shrunk by half a spacing.
void make_area_walls(ExtrusionEntitiesPtr& out, const ExPolygon& area, uint64_t loop_count,
                     const Flow& flow, ExtrusionRole role);
// The lines of the filler over the area, as reversible paths; the box of
// the lines (empty when the filler made none or failed).
BoundingBox fill_support_area(ExtrusionEntitiesPtr& out, const ExPolygon& area, Fill& filler,
                              const InfillParams& params, ExtrusionRole role, const Flow& flow);
// Walls and infill of one area. Without walls, only the pieces the lines
// cannot reach keep an outline. With `infill_first`, everything is chained
// into a short-travel order; otherwise the walls go first.
void fill_area_with_walls(ExtrusionEntitiesPtr& out, const ExPolygon& area, uint64_t wall_count,
                          const Flow& flow, ExtrusionRole role, Fill& filler, float density,
                          bool infill_first);
// Whether the area shrunk by `distance` (scaled, miter joins) is empty. An
// area narrower than twice the distance is answered without the offset:
// large shrinks of many-sided branch outlines are costly.
bool shrinks_away(const ExPolygon& area, double distance);
// Drops the lightning lines of a base shorter than 1 mm: too short to print.
void drop_short_lightning_lines(Polylines& lines);

} // namespace Plyvex
