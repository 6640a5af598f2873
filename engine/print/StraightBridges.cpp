// Straight bridging wall pieces of a region layer.

#include "engine/print/StraightBridges.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/print/Layer.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {
namespace {

// Inclusive on all four sides, so a point on the box edge still reaches the exact test, which
// counts an island's border as inside.
bool box_holds(const BoundingBox& box, const Point& p) {
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
}

// Both ends lie on islands of the lower layer.
bool ends_supported(const Layer& lower, const Point& a, const Point& b) {
    bool a_on = false;
    bool b_on = false;
    // The two ends may rest on different islands; the scan stops as soon as both have been found.
    for (size_t i = 0; i < lower.sliced_polygons.size() && !(a_on && b_on); ++i) {
        const ExPolygon& island = lower.sliced_polygons[i];
        // The stored boxes may be fewer than the islands, so the rest get a box computed from the
        // contour, which also encloses any holes.
        const BoundingBox box = i < lower.sliced_bboxes.size() ? lower.sliced_bboxes[i]
                                                               : BoundingBox(island.contour.points);
        if (!a_on && box_holds(box, a) && island.contains_point(a, true))
            a_on = true;
        if (!b_on && box_holds(box, b) && island.contains_point(b, true))
            b_on = true;
    }
    return a_on && b_on;
}

} // namespace

Polylines straight_wall_bridges(const Layer& lower_layer, const RegionLayer& region,
                                const Polygons& supported_zone, float extension) {
    Polylines out;
    // Clipping leaves only the unsupported pieces, so one wall can yield several candidates, each
    // judged alone.
    for (Polyline& wall : clip_diff_polylines(region.perimeters.as_polylines(), supported_zone)) {
        if (wall.points.size() < 2 || !wall.all_segments_parallel())
            continue;
        // The cut ends sit where the supported zone begins, so the support test has to come after
        // lengthening: it asks whether the extended ends reach an island.
        wall.lengthen_start(extension);
        wall.lengthen_end(extension);
        if (ends_supported(lower_layer, wall.points.front(), wall.points.back()))
            out.push_back(std::move(wall));
    }
    return out;
}

float bridge_line_width_units(const RegionLayer& region, bool thick_bridges) {
    const Flow flow = region.flow_for_bridge(FlowRole::InnerWall, thick_bridges);
    // Truncation happens before the comparison: a float width of 0.45 is stored slightly below
    // that value and gives 449999 units, not 450000.
    return float(std::max(int64_t(std::trunc(double(flow.width()) / 1e-6)),
                          int64_t(std::trunc(double(flow.spacing()) / 1e-6))));
}

} // namespace Plyvex
