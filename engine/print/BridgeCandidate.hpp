#pragma once

// A piece of internal solid infill over sparse infill that is to become an
// internal bridge, from its discovery to its write-back.

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Polyline.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace Plyvex {

class RegionLayer;
class Surface;

struct BridgeCandidate {
    // The InternalSolid surface it was cut from; not owned.
    const Surface* source_surface = nullptr;
    int32_t layer_index = 0;
    Polygons new_polys;
    // The region layer of that surface; not owned.
    const RegionLayer* region = nullptr;
    // Radians; 0 until the direction is chosen.
    double bridge_angle = 0;

    BridgeCandidate(const Surface* source, int32_t layer, Polygons polys, const RegionLayer* owner,
                    double angle)
        : source_surface(source), layer_index(layer), new_polys(std::move(polys)), region(owner),
          bridge_angle(angle) {}
    BridgeCandidate(BridgeCandidate&&) = default;
    BridgeCandidate& operator=(BridgeCandidate&&) = default;
};

using BridgeCandidates = std::vector<BridgeCandidate>;
// Layers with at least one candidate, by layer index.
using CandidatesByLayer = std::map<uint64_t, BridgeCandidates>;
// Sparse infill lines of a layer, by layer index.
using InfillLinesByLayer = std::map<uint64_t, Polylines>;

} // namespace Plyvex
