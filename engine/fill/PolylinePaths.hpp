#pragma once

#include "engine/geometry/Polyline.hpp"
#include "engine/slicing/ExtrusionEntity.hpp"

namespace Plyvex {

// One path per polyline of two points or more (shorter ones are dropped),
// appended to out, which owns them; reversible paths are plain, the others
// can never be reversed. Width and height in mm. The polylines are consumed
// and the list is left empty.
void append_polylines_as_paths(ExtrusionEntitiesPtr& out, Polylines&& polylines, ExtrusionRole role,
                               double mm3_per_mm, float width, float height, bool reversible);

} // namespace Plyvex
