/*
 * Sums the net area and the outline length of what a difference left, then compares the missing
 * area with a rounding allowance.
 */
#include "engine/geometry/ops/SurelyOverlapping.hpp"

#include "engine/geometry/OutlineHash.hpp"

namespace Plyvex {
namespace {

double outline_length(const ExPolygon& area) {
    double length = area.contour.perimeter();
    for (const Polygon& hole : area.holes)
        length += hole.perimeter();
    return length;
}

} // namespace

bool surely_overlapping(const ExPolygon& region, const ExPolygons& left) {
    double left_area = 0;
    double outlines = outline_length(region);
    size_t points = outline_point_count(region);
    for (const ExPolygon& part : left) {
        left_area += part.net_area();
        outlines += outline_length(part);
        points += outline_point_count(part);
    }
    // A 1000 by 1000 square with nothing left: 1000000 > 4 * 4000 + 64 * 4 = 16256, so true.
    return region.net_area() - left_area > 4 * outlines + 64 * double(points);
}

} // namespace Plyvex
