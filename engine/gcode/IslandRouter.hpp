#pragma once

// The travel router of one export: with "reduce_crossing_wall" on, a travel that would pass
// over the walls of the printed islands walks around them inside the islands instead (or
// around the objects, between objects). It holds the one-shot flags other steps set (after
// custom G-code or a tool change, around skirt and brim), the current layer's shrunk islands
// and the boundaries routes walk along, built lazily per layer.

#include "engine/gcode/BoundaryRoute.hpp"
#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/SegmentGrid.hpp"

#include <vector>

namespace Plyvex {

class GCodeComposer;
class Layer;
class PrintObject;

class IslandRouter {
public:
    // Route around the objects instead of inside the islands (skirt, brim).
    bool external_route = false;
    // The same for the next travel only.
    bool external_route_once = false;
    // The next travel goes straight; set at first, so the first travel of an export is not
    // routed.
    bool disabled_once = true;

    void clear_once_flags() { external_route_once = disabled_once = false; }

    // Readies the router for the islands of `layer` (object coordinates), which must stay
    // alive and unchanged until the next call; called each time an object's layer starts.
    void prepare_layer(const Layer& layer);
    // From the composer's last position to `target` (object coordinates): the straight
    // travel when it stays inside one shrunk island or the detour is too long, otherwise the
    // detour. `wipe_may_be_skipped` tells whether the route stays inside the part.
    Polyline route(GCodeComposer& composer, const Point& target, bool& wipe_may_be_skipped);

    // Whether the segment, or the whole polyline, stays inside one shrunk island.
    bool islands_contain(const Point& a, const Point& b) const;
    bool islands_contain(const Polyline& polyline) const;

    // The mean inner-wall spacing of the layer's regions (units); the object's mean nozzle
    // diameter when no region has slices.
    static float wall_spacing(const Layer& layer);
    // The loops travels inside the layer walk along: the islands shrunk by 1.5 wall
    // spacings (with the object's layer below on a support layer), without the top skins.
    static Polygons island_boundary_shapes(const Layer& layer);
    // The grown holes of every object's islands at the layer's height, at every instance, in
    // print coordinates: the loops travels between objects walk along.
    static Polygons external_boundary_shapes(const Layer& layer);

    const ExPolygons& shrunk_islands() const { return m_shrunk_islands; }

private:
    bool route_needs_wipe(const GCodeComposer& composer, const Point& start, const Point& end,
                          const Polyline& route, size_t crossings) const;
    // Whether some shrunk island whose box holds every point contains `first`.
    bool island_holds(const Points& points, const Point& first) const;

    ExPolygons m_shrunk_islands;
    std::vector<BoundingBox> m_shrunk_island_boxes;
    SegmentGrid m_shrunk_island_grid;
    RoutingBoundary m_island_boundary;
    RoutingBoundary m_external_boundary;
};

} // namespace Plyvex
