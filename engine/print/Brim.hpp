#pragma once

// Brim generation of the print's skirt-and-brim step: every object's brim
// area turned into loops, stored per object id, and each object's first-layer
// box with its brim.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Plyvex {

class Print;
class PrintObject;

// A brim is printed around the object: a brim type other than none with a
// width (or an automatic one), and no raft.
bool object_has_brim(const PrintObject& object);

// Fills `brim_map` (object id -> brim loops in plate coordinates) and hands
// back the brim islands shifted by the plate origin. `support_brim_map` stays
// empty: supports get no brim. `object_filaments` pairs each object id with
// the 1-based filament of its first layer; `first_layer_filaments` are the
// 0-based filaments in the order they print the first layer. Every object
// gets the box of its first layer, first support layer and brim over all its
// instances (plate-relative) as its first_layer_bbox.
void build_brims(Print& print, Polygons& islands,
                 std::map<uint64_t, ExtrusionEntityCollection>& brim_map,
                 std::map<uint64_t, ExtrusionEntityCollection>& support_brim_map,
                 const std::vector<std::pair<uint64_t, int>>& object_filaments,
                 const std::vector<int>& first_layer_filaments);

// The contours and holes of the area shrunk step by step: the first ring half
// a first-layer spacing inside the outline, each next one a spacing further
// in; parts narrower than about a spacing end the walk early.
Polygons brim_rings(const ExPolygons& area, const Print& print);

// The rings of the area as closed brim loops, outside in, shifted by the
// plate origin, with the first-layer flow and height.
ExtrusionEntityCollection brim_extrusions_from_area(const ExPolygons& area, const Print& print);

} // namespace Plyvex
