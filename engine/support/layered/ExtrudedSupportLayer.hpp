#pragma once

// One slot of a support height's toolpaths: the support layer record it
// extrudes, the extrusions made for it and, when merging or contact loops
// changed it, the area to extrude instead of the record's polygons.

#include "engine/slicing/ExtrusionEntity.hpp"
#include "engine/support/layered/SupportGenLayer.hpp"

#include <memory>

namespace Plyvex {

struct ExtrudedSupportLayer {
    // Not owned; null for an empty slot.
    SupportGenLayer* layer = nullptr;
    // Owned.
    ExtrusionEntitiesPtr extrusions;
    std::unique_ptr<Polygons> override_polygons;

    ExtrudedSupportLayer() = default;
    ExtrudedSupportLayer(const ExtrudedSupportLayer&) = delete;
    ExtrudedSupportLayer& operator=(const ExtrudedSupportLayer&) = delete;
    ~ExtrudedSupportLayer();

    bool empty() const { return layer == nullptr || layer->polygons.empty(); }
    const Polygons& polygons_to_extrude() const {
        return override_polygons ? *override_polygons : layer->polygons;
    }
    // Both non-empty, of one height (within 1e-4 mm) and bridging alike.
    bool mergeable_with(const ExtrudedSupportLayer& other) const;
    // Takes the other slot's areas and extrusions; the other keeps its layer
    // record, now without polygons.
    void absorb(ExtrudedSupportLayer& other);
    // Takes the other slot whole; the other is left without a layer.
    void take_over(ExtrudedSupportLayer& other);
};

} // namespace Plyvex
