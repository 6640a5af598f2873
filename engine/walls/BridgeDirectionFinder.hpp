#pragma once

// Whether an overhanging island can be bridged from the supported part of
// its surface, in which direction, and what a bridge in that direction covers.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polyline.hpp"

#include <cstdint>
#include <numbers>
#include <vector>

namespace Plyvex {

class BridgeDirectionFinder {
public:
    ExPolygons areas;
    const ExPolygons* support;
    int32_t spacing;
    double resolution = std::numbers::pi / 36;
    // Radians; -1 until an angle is found.
    double angle = -1;
    // The grown island's outline where it runs along the support's outer contours.
    Polylines edges;
    ExPolygons anchors;

    BridgeDirectionFinder(const ExPolygon& island, const ExPolygons& support, int32_t spacing);

    // Tries the preferred angle alone (radians), or every candidate when it
    // is 0; false without a spacing or when no line of any candidate rests on
    // anchors at both ends.
    bool find_angle(double preferred);
    std::vector<double> candidate_angles() const;
    // The area a bridge at the angle (-1: the one found) covers; empty while
    // no angle is known.
    Polygons covered_area(double at_angle) const;
};

// The region cut into vertical strips, one per `spacing`, each half a
// spacing wide.
Polygons vertical_strips(const ExPolygon& region, int32_t spacing);

} // namespace Plyvex
