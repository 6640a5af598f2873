#pragma once

// The travel router's state that travels read and clear: one-shot flags set by other steps
// (after custom G-code or a tool change, around skirt and brim) and the detour itself, which
// the router installs. A travel that asks for a detour without a router installed fails.

#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polyline.hpp"

#include <functional>

namespace Plyvex {

class GCodeComposer;
class Layer;

struct IslandRouter {
    // Route around the objects instead of inside the islands (skirt, brim).
    bool external_route = false;
    // The same for the next travel only.
    bool external_route_once = false;
    // The next travel goes straight.
    bool disabled_once = true;

    // From the composer's last position to `target` (object coordinates); sets
    // `wipe_may_be_skipped` when the route stays inside the part.
    using Route =
        std::function<Polyline(GCodeComposer&, const Point& target, bool& wipe_may_be_skipped)>;
    Route route;
    // Readies the router for the islands of a layer; called each time an object's layer
    // starts while "reduce_crossing_wall" is on.
    std::function<void(const Layer&)> prepare_layer;

    void clear_once_flags() { external_route_once = disabled_once = false; }
};

} // namespace Plyvex
