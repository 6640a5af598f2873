// Toolpath slots of a support height.

#include "engine/support/layered/ExtrudedSupportLayer.hpp"

#include "engine/geometry/ops/OffsetFamilies.hpp"

#include <cmath>

namespace Plyvex {

// Merges toolpath slots and keeps each extrusion in one slot's list, since the destructor deletes
// whatever its slot still holds; both merging methods therefore empty the other list after copying
// its pointers. absorb() dereferences both layer records unchecked, so neither may be null.
ExtrudedSupportLayer::~ExtrudedSupportLayer() {
    for (ExtrusionEntity* entity : extrusions)
        delete entity;
}

bool ExtrudedSupportLayer::mergeable_with(const ExtrudedSupportLayer& other) const {
    // The emptiness tests come first because they rule out the null layers the rest would
    // dereference.
    return !empty() && !other.empty() && std::abs(layer->height - other.layer->height) < 1e-4 &&
           layer->uses_bridging_flow == other.layer->uses_bridging_flow;
}

void ExtrudedSupportLayer::absorb(ExtrudedSupportLayer& other) {
    // The override is settled before the records' polygons are joined, since it starts from those
    // polygons wherever one slot has no override. With none on either side, none is made.
    if (other.override_polygons) {
        if (!override_polygons)
            override_polygons = std::make_unique<Polygons>(layer->polygons);
        override_polygons->insert(override_polygons->end(), other.override_polygons->begin(),
                                  other.override_polygons->end());
        *override_polygons = offset_polygons(*override_polygons, 10.f);
    } else if (override_polygons) {
        override_polygons->insert(override_polygons->end(), other.layer->polygons.begin(),
                                  other.layer->polygons.end());
        *override_polygons = offset_polygons(*override_polygons, 10.f);
    }
    extrusions.insert(extrusions.end(), other.extrusions.begin(), other.extrusions.end());
    other.extrusions.clear();
    layer->polygons.insert(layer->polygons.end(),
                           std::make_move_iterator(other.layer->polygons.begin()),
                           std::make_move_iterator(other.layer->polygons.end()));
    layer->polygons = offset_polygons(layer->polygons, 10.f);
    other.layer->polygons.clear();
}

void ExtrudedSupportLayer::take_over(ExtrudedSupportLayer& other) {
    // Only the pointer is replaced; extrusions already in this slot stay.
    layer = other.layer;
    extrusions.insert(extrusions.end(), other.extrusions.begin(), other.extrusions.end());
    other.extrusions.clear();
    override_polygons = std::move(other.override_polygons);
    other.layer = nullptr;
}

} // namespace Plyvex
