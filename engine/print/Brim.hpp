#pragma once

// Brim generation of the print's skirt-and-brim step: every object's brim
// area turned into loops, stored per object id, and each object's first-layer
// box with its brim.

#include "engine/geometry/Polygon.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Plyvex {

class Print;

// Fills `brim_map` (object id -> brim loops in plate coordinates) and hands
// back the brim islands shifted by the plate origin. `support_brim_map` stays
// empty: supports get no brim. `object_filaments` pairs each object id with
// the 1-based filament of its first layer; `first_layer_filaments` are the
// 0-based filaments in the order they print the first layer.
void build_brims(Print& print, Polygons& islands,
                 std::map<uint64_t, ExtrusionEntityCollection>& brim_map,
                 std::map<uint64_t, ExtrusionEntityCollection>& support_brim_map,
                 const std::vector<std::pair<uint64_t, int>>& object_filaments,
                 const std::vector<int>& first_layer_filaments);

} // namespace Plyvex
