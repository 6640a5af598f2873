#pragma once

// A volume's painting loaded into a selector once, so that the queries of
// several paint states share one load instead of loading it for each.

#include "engine/model/ModelVolume.hpp"
#include "engine/model/TriangleSelector.hpp"

namespace Plyvex {

inline TriangleSelector loaded_painting(const ModelVolume& volume) {
    // The edge limit serves painting tools only; the state queries do not read it.
    TriangleSelector selector(volume.mesh(), 0.f);
    selector.deserialize(volume.mmu_segmentation_facets.data(), false);
    return selector;
}

} // namespace Plyvex
