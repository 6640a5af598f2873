#pragma once

// Support areas turned into extrusions with a filler, a density, a role and
// a flow, optionally with a closed sheath around every island.

#include "engine/fill/InfillParams.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/slicing/ExtrusionEntity.hpp"
#include "engine/slicing/ExtrusionRole.hpp"
#include "engine/slicing/Flow.hpp"

namespace Plyvex {

class Fill;
struct SupportGenParams;

// Fill parameters of the support: the density, anchors up to 1000 mm and a
// 0.0125 mm resolution.
InfillParams support_infill_params(float density);

// The region as one internal surface through the filler, appended as
// reversible paths. A filler that cannot fill the region (InfillFailedException)
// gives no lines; any other failure, such as a filler not built, propagates.
void fill_support_region(ExtrusionEntitiesPtr& out, const ExPolygon& region, Fill& filler,
                         const InfillParams& params, ExtrusionRole role, const Flow& flow);
void fill_support_regions(ExtrusionEntitiesPtr& out, const ExPolygons& regions, Fill& filler,
                          float density, ExtrusionRole role, const Flow& flow);

// The polygons closed by 100 units and filled; with `sheath`, each island
// first gets a loop (role Support) around its contour and holes, cut short
// by 15 % of the spacing, and the fill stays 0.4 spacing inside it; with
// `keep_order`, each island's extrusions go into one collection that keeps
// its order. `reverse_holes` runs hole loops the other way (tree supports).
void fill_support_regions_with_sheath(ExtrusionEntitiesPtr& out, const Polygons& polygons,
                                      Fill& filler, float density, ExtrusionRole role,
                                      const Flow& flow, bool sheath, bool keep_order,
                                      bool reverse_holes);

} // namespace Plyvex
