#pragma once

// A layer of an object's support structure with its own islands and
// extrusions.

#include "engine/print/Layer.hpp"

#include <cstdint>

namespace Plyvex {

// One area of a tree support layer to extrude, pointing into one of the
// layer's area lists (which are complete, and never reallocated, before the
// groups are made).
struct AreaGroup {
    enum AreaType : int32_t { Base = 0, Roof = 1, Floor = 2, FirstRoof = 3 };
    ExPolygon* area = nullptr;
    AreaType type = Base;
    // mm from the branch tips above.
    double dist_to_top = 0;
    bool from_polygon_node = false;
};

class SupportLayer : public Layer {
public:
    ExPolygons support_islands;
    ExtrusionEntityCollection support_fills;
    // The tree support's areas of the object layer above that need support,
    // and beside each (same index) its type: detected or enforced.
    enum OverhangType : int32_t { Detected = 0, Enforced = 1 };
    ExPolygons overhang_areas;
    std::vector<int32_t> overhang_types;
    // Set by the support generators: 1 for the layers of the layer-based tree support.
    int32_t support_type = 0;
    uint64_t interface_id;
    // The layer-based tree support's areas: body, top interface (less its
    // first layer), that first layer, bottom interface on the object and the
    // top z gap (never extruded); the groups list what to extrude. A travel
    // inside a base area (support_type 1) needs no retraction, like one
    // inside a support island.
    ExPolygons base_areas;
    ExPolygons roof_areas;
    ExPolygons first_roof_areas;
    ExPolygons floor_areas;
    ExPolygons roof_gap_areas;
    std::vector<AreaGroup> area_groups;

    SupportLayer(size_t id, uint64_t interface_id, PrintObject* object, double height,
                 double print_z, double slice_z)
        : Layer(id, object, height, print_z, slice_z), interface_id(interface_id) {}

    bool has_extrusions() const override { return !support_fills.entities.empty(); }
};

// Simplifies every support path of the collection as the print's settings
// say, recursively; throws InvalidArgument on an entity of no known kind.
void simplify_support_entity_collection(const SupportLayer& layer,
                                        ExtrusionEntityCollection& collection);

} // namespace Plyvex
