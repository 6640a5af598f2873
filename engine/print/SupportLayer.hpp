#pragma once

// A layer of an object's support structure with its own islands and
// extrusions.

#include "engine/print/Layer.hpp"

#include <cstdint>

namespace Plyvex {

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
    // The layer-based tree support's base areas (support_type 1): a travel inside one of them
    // needs no retraction, like one inside a support island.
    ExPolygons base_areas;
    uint64_t interface_id;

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
