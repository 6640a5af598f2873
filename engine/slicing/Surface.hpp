#pragma once

// One region of a layer tagged with what it is, plus what the infill and
// wall steps need to know about it.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/slicing/SurfaceType.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex {

class Surface {
public:
    // The small fields share the first word: 80 bytes a surface rather than
    // 96 (an object's typed slices hold tens of thousands).
    SurfaceType surface_type;
    // Layers the skin spans.
    uint16_t thickness_layers = 1;
    // Walls beyond the region's wall count.
    uint16_t extra_perimeters = 0;
    ExPolygon expolygon;
    // Millimetres of the skin this surface belongs to; -1 when not set.
    double thickness = -1;
    // Radians; -1 while not decided.
    double bridge_angle = -1;

    Surface(SurfaceType type, ExPolygon area) : surface_type(type), expolygon(std::move(area)) {}
    // Type and attributes of the template, the given area.
    Surface(const Surface& attributes, ExPolygon area)
        : surface_type(attributes.surface_type), thickness_layers(attributes.thickness_layers),
          extra_perimeters(attributes.extra_perimeters), expolygon(std::move(area)),
          thickness(attributes.thickness), bridge_angle(attributes.bridge_angle) {}
    Surface(const Surface&) = default;
    Surface(Surface&&) = default;
    Surface& operator=(const Surface&) = default;
    Surface& operator=(Surface&&) = default;

    // Printed as a bridge: bottom bridge or internal bridge.
    bool is_bridge() const {
        return surface_type == SurfaceType::BottomBridge ||
               surface_type == SurfaceType::InternalBridge;
    }
};

using Surfaces = std::vector<Surface>;
// Non-owning; valid until the list they point into changes.
using SurfacesPtr = std::vector<Surface*>;

} // namespace Plyvex
