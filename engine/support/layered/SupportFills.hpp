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
class SupportFillCache;
struct SupportGenParams;

// Fill parameters of the support: the density, anchors up to 1000 mm and a
// 0.0125 mm resolution.
InfillParams support_infill_params(float density);

// The region as one internal surface through the filler, appended as
// reversible paths. A filler that cannot fill the region (InfillFailedException)
// gives no lines; any other failure, such as a filler not built, propagates.
// The regions are taken by value: the filler's surface takes them over
// without a copy when the caller hands over a temporary. With a cache, lines
// drawn before for an equal region and filler are taken from it.
void fill_support_region(ExtrusionEntitiesPtr& out, ExPolygon region, Fill& filler,
                         const InfillParams& params, ExtrusionRole role, const Flow& flow,
                         SupportFillCache* cache = nullptr);
void fill_support_regions(ExtrusionEntitiesPtr& out, ExPolygons regions, Fill& filler,
                          float density, ExtrusionRole role, const Flow& flow,
                          SupportFillCache* cache = nullptr);

// The polygons closed by 100 units and filled; with `sheath`, each island
// first gets a loop (role Support) around its contour and holes, cut short
// by 15 % of the spacing, and the fill stays 0.4 spacing inside it; with
// `keep_order`, each island's extrusions go into one collection that keeps
// its order. `reverse_holes` runs hole loops the other way (tree supports).
void fill_support_regions_with_sheath(ExtrusionEntitiesPtr& out, const Polygons& polygons,
                                      Fill& filler, float density, ExtrusionRole role,
                                      const Flow& flow, bool sheath, bool keep_order,
                                      bool reverse_holes, SupportFillCache* cache = nullptr);

// A point of a shrunk outline tagged with the outline it came from: 0 the
// contour, k the k-th hole, -1 where the grown holes cut the contour.
struct IndexedOutlinePoint {
    Point point;
    int32_t index = 0;
};
using IndexedOutline = std::vector<IndexedOutlinePoint>;

// The region's contour shrunk by `distance` less its holes grown by it,
// each point tagged with its outline (miter joins, limit 1.2).
std::vector<IndexedOutline> shrink_with_contour_index(const ExPolygon& region, float distance);

// Tree base areas as loops along every island's outline (role Support, not
// reversible), each starting with a short anchor running inwards from its
// seam so that the loop's start is held; islands larger than the params'
// double_wall_branch_area get a second loop inside the first.
void tree_base_toolpaths(ExtrusionEntitiesPtr& out, const Polygons& polygons, const Flow& flow,
                         const SupportGenParams& params);

} // namespace Plyvex
