#pragma once

// Per-layer passes that finish an object's slices once its volumes are
// distributed to its regions: XY size and elephant-foot compensation with
// the rebuilt islands, and the island boxes with the raw region slices.

#include "engine/geometry/ExPolygon.hpp"

#include <cstddef>
#include <vector>

namespace Plyvex {

class PrintObject;

// Every hole offset on its own by -hole_delta (a positive delta enlarges it)
// and every contour by contour_delta (scaled units), each region apart;
// regions whose contour vanishes are dropped with their holes. The results
// are united.
ExPolygons compensate_contours_and_holes(double contour_delta, double hole_delta,
                                         const ExPolygons& expolygons);

// The elephant-foot amount of layer i, scaled: the full delta on the first
// layer, falling linearly to nothing at `layers` (at least 1).
float elephant_foot_delta_of_layer(float elephant_delta, int layers, size_t i);

// Layers [begin, end) of the object: region slices compensated by the XY
// deltas and, on the first layers, shrunk against the elephant foot (all
// scaled units); `first_layer_slices` entry i receives layer i's slices as
// they were before that shrink, for the entries it has. The islands are
// rebuilt. Throws CanceledException once the print is canceled.
void compensate_layer_size(PrintObject& object, float xy_hole_delta, float xy_contour_delta,
                           float elephant_delta, std::vector<ExPolygons>& first_layer_slices,
                           size_t begin, size_t end);

// Layers [begin, end): one box per island and a raw copy of every region's
// slices. Throws CanceledException once the print is canceled.
void compute_island_boxes(PrintObject& object, size_t begin, size_t end);

} // namespace Plyvex
