#pragma once

#include "engine/geometry/Polyline.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex {

// One segment of a thick polyline with its widths at both ends.
struct ThickLine {
    Point a;
    Point b;
    double a_width = 0;
    double b_width = 0;

    friend bool operator==(const ThickLine&, const ThickLine&) = default;
};

using ThickLines = std::vector<ThickLine>;

// An open chain whose width varies along it: the centre line of a thin part
// of a region with the local width at every vertex.
class ThickPolyline : public Polyline {
public:
    // Two entries per segment, in units: the width at its start, then at its
    // end. The widths meeting at an inner vertex need not be equal.
    std::vector<double> width;
    // Whether the first (second) end is free: the centre line stops there
    // rather than meeting another line or closing on itself.
    std::pair<bool, bool> endpoints{false, false};

    ThickPolyline() = default;

    // Throws InvalidArgument when the width list is too short for the points.
    ThickLines thicklines() const;
    // Reverses points, spans and widths and exchanges the end flags.
    void reverse();
    // Rotates a closed chain (last point repeating the first, first width
    // equal to the last) to start at that vertex; anything else is left alone.
    void start_at_index(int32_t index);
};

using ThickPolylines = std::vector<ThickPolyline>;

// Orders the list by nearest-neighbour chaining of the first points; no entry
// is reversed.
void chain_thick_polylines(ThickPolylines& polylines);

// Appends the source's entries to the destination, taking over its storage
// when the destination is empty; the source ends empty.
void append_thick_polylines_moving(ThickPolylines& destination, ThickPolylines&& source);

} // namespace Plyvex
