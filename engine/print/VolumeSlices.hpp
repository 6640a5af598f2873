#pragma once

// The slices of one model volume of a print object, one set per layer.

#include "engine/geometry/ExPolygon.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

struct VolumeSlices {
    uint64_t volume_id = 0;
    // Indexed by layer; scaled coordinates of the object's centred frame.
    std::vector<ExPolygons> slices;
};

} // namespace Plyvex
