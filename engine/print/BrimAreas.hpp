#pragma once

// Where each object's brim may lie on the first layer: bands outside its
// islands and inside their holes, or discs at sharp corners, kept away from
// other objects, supports, holes that must stay clear and the bed's border.
// Plate-relative scaled coordinates.

#include "engine/geometry/ExPolygon.hpp"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Plyvex {

class Print;

// Arc tolerance of the brim's round offsets: 12.5 um in scaled units.
constexpr double brim_arc_tolerance = 0.0125 / 1e-6;

// Fills `object_brim_areas` (object id -> its brim islands) and returns all
// kept brim islands, object by object in print order. `no_brim_offset` is the
// distance (scaled) kept clear around what gets no brim. `object_filaments`
// pairs each object id with the 1-based filament of its first layer;
// `first_layer_filaments` lists the 0-based filaments in first-layer order:
// an object gets its brim (and its support becomes an obstacle) at the first
// filament that prints it. Ids the print does not hold are skipped.
ExPolygons compute_brim_areas(const Print& print, float no_brim_offset,
                              std::map<uint64_t, ExPolygons>& object_brim_areas,
                              const std::vector<std::pair<uint64_t, int>>& object_filaments,
                              const std::vector<int>& first_layer_filaments);

// Discs of `radius` (24 points) at the corners of the contours turning by more
// than 180 - `max_angle` degrees: convex corners for `outer`, reflex ones
// otherwise. With a positive `detection_length` the corners are taken from
// the contour reduced by that tolerance. Holes are ignored.
ExPolygons brim_ears(const ExPolygons& areas, int32_t radius, int32_t detection_length,
                     double max_angle, bool outer);

} // namespace Plyvex
