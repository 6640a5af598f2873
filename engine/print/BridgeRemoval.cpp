// Support overhangs without the bridges that print without support: straight
// walls spanning between two supported points of the layer below and bottom
// bridges, cut into anchored pieces when they are too long.

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/StraightBridges.hpp"
#include "engine/slicing/SurfaceType.hpp"

#include <cmath>

namespace Plyvex {
namespace {

// Corners run counter-clockwise when x0 < x1 and y0 < y1, so the band has a positive area in the
// clipping below.
Polygon rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return Polygon(Points{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

} // namespace

// Bridges are collected region by region and cut out of `overhang_areas`, in place, only at the
// end; whatever is not collected stays an overhang. `max_bridge_length` and `extrusion_width` are
// scaled lengths, compared directly with path lengths and box sides.
void PrintObject::remove_bridges_from_overhangs(const Layer& lower_layer,
                                                const Layer& current_layer, float extrusion_width,
                                                ExPolygons& overhang_areas, float max_bridge_length,
                                                bool break_bridges) const {
    // The anchor strips would never advance.
    if (!(max_bridge_length > 0.f))
        return;
    const Polygons lower_grown =
        offset_polygons(expolygons_to_polygons(lower_layer.sliced_polygons), extrusion_width * 0.5f,
                        JoinType::Square, 0.);
    const bool thick =
        current_layer.object != nullptr && current_layer.object->config().thick_bridges.value;
    Polygons all_bridges;
    for (const RegionLayer* region : current_layer.layer_regions) {
        const float bridge_width = bridge_line_width_units(*region, thick);
        const float strip_half_width = bridge_width * 0.5f + 10.f;

        Polygons bridges;
        // Each wall is a copy, as it is either split here or moved into `pieces`. A wall that is
        // too long while `break_bridges` is off leaves `pieces` empty and so stays an overhang.
        for (Polyline wall :
             straight_wall_bridges(lower_layer, *region, lower_grown, extrusion_width)) {
            Polylines pieces;
            const double length = wall.total_length();
            if (length > double(max_bridge_length + 10.f)) {
                if (break_bridges) {
                    // Equal pieces, none longer than the limit: 25 mm with a limit of 10 mm gives
                    // ceil(2.5) = 3 pieces of 8.33 mm.
                    const float piece =
                        float(length / std::ceil(length / double(max_bridge_length)));
                    pieces = wall.split_into_pieces(piece);
                    // Trimming both ends opens a gap two extrusion widths long at each cut, which
                    // stays in the overhang and can be supported. The point count is tested again
                    // before the second trim because the first may use up a short piece.
                    for (Polyline& p : pieces) {
                        if (p.points.size() >= 2)
                            p.shorten_start(extrusion_width);
                        if (p.points.size() >= 2)
                            p.shorten_end(extrusion_width);
                    }
                }
            } else {
                pieces.push_back(std::move(wall));
            }
            // Butt ends stop the strips exactly at the path ends; ends that reached further would
            // close the gaps just made.
            const Polygons strips = offset_open_paths(pieces, strip_half_width, JoinType::Square,
                                                      0., EndType::OpenButt);
            bridges.insert(bridges.end(), strips.begin(), strips.end());
        }
        bridges = clip_union(bridges);

        for (const Surface& surface : region->fill_surfaces.surfaces) {
            // An angle of -1 marks a bridge without a direction; it stays an overhang.
            if (surface.surface_type != SurfaceType::BottomBridge || surface.bridge_angle == -1)
                continue;
            const BoundingBox box(surface.expolygon.contour.points);
            const double sx = double(box.max.x - box.min.x);
            const double sy = double(box.max.y - box.min.y);
            // Shorter than the limit along both axes, the surface counts as a bridge whole,
            // whatever its direction.
            if (double(max_bridge_length) > sx && double(max_bridge_length) > sy) {
                const Polygons whole = expolygons_to_polygons({surface.expolygon});
                bridges.insert(bridges.end(), whole.begin(), whole.end());
                continue;
            }
            if (!break_bridges)
                continue;
            const int32_t half = int32_t(std::trunc(bridge_width * 0.5f));
            const float c = std::cos(float(surface.bridge_angle));
            const float s = std::sin(float(surface.bridge_angle));
            Polygons anchors;
            // The cuts are axis-aligned bands, stepped along the axis nearer to the bridge
            // direction: at 30 degrees the cosine 0.87 exceeds the sine 0.5, so they step along x.
            if (std::abs(c) > std::abs(s)) {
                // A box 25 mm wide with a limit of 10 mm gives a step of 8.33 mm and bands near
                // 8.33 and 16.67 mm. The test `step > 0.f` keeps the loop from running forever on
                // a zero step, and also fails for the NaN that a box of no width yields.
                const float step = std::trunc(float(sx) / std::ceil(float(sx) / max_bridge_length));
                for (float x = float(box.min.x) + step; step > 0.f && x < float(box.max.x);
                     x += step)
                    anchors.push_back(
                        rectangle(int32_t(x) - half, box.min.y, int32_t(x) + half, box.max.y));
            } else {
                const float step = std::trunc(float(sy) / std::ceil(float(sy) / max_bridge_length));
                for (float y = float(box.min.y) + step; step > 0.f && y < float(box.max.y);
                     y += step)
                    anchors.push_back(
                        rectangle(box.min.x, int32_t(y) - half, box.max.x, int32_t(y) + half));
            }
            // The bands are taken out of the bridge, not out of the overhang, so they remain there
            // as the places to support it.
            const Polygons anchored = clip_diff(surface.expolygon, anchors);
            bridges.insert(bridges.end(), anchored.begin(), anchored.end());
        }

        // Zones along unsupported bridge edges, 1200000 units to either side, are no longer
        // counted as bridges and so remain overhangs.
        bridges = clip_diff(bridges, offset_open_paths(region->unsupported_bridge_edges, 1200000.f,
                                                       JoinType::Square, 0., EndType::OpenButt));
        all_bridges.insert(all_bridges.end(), bridges.begin(), bridges.end());
    }
    overhang_areas = clip_diff_expolygons(overhang_areas, all_bridges, SafetyOffset::Yes);
}

} // namespace Plyvex
