#pragma once

#include "engine/geometry/Line.hpp"
#include "engine/geometry/Point.hpp"

#include <vector>

namespace Plyvex {

// Integer box in scaled units. Which constructions count the box as defined
// is part of its contract: a box built from points needs a positive extent on
// both axes, while every inclusion of a point defines it.
class Polygon;

class BoundingBox {
public:
    Point min;
    Point max;
    bool defined = false;

    BoundingBox() = default;
    // Defined when min < max on both axes.
    BoundingBox(const Point& pmin, const Point& pmax);
    // Extremes of the points; defined only for a positive extent on both axes.
    explicit BoundingBox(const Points& points);

    friend bool operator==(const BoundingBox&, const BoundingBox&) = default;

    void include(const Point& p);
    // An undefined argument is ignored.
    void include(const BoundingBox& other);
    // Includes the box of the points only when that box is defined.
    void include_points(const Points& points);

    // Integer halving of min + max.
    Point midpoint() const;
    Point extent() const { return max - min; }
    // Grows by delta rounded half away from zero; the flag is left alone.
    void inflate(double delta);
    void scale_by(double factor);
    // Moves min down to the grid of the step (floor division); only for a
    // defined box. A non-positive step component leaves that axis alone.
    void align_min_to_grid(const Point& step);
    // Box of the four corners rotated about the origin; always defined.
    BoundingBox rotated(double angle) const;
    // The rectangle min, (max.x, min.y), max, (min.x, max.y), whether defined
    // or not (Polygon.cpp).
    Polygon to_polygon() const;
};

using BoundingBoxes = std::vector<BoundingBox>;

// Whether the boxes share a point (touching sides count), whether defined or not.
inline bool boxes_overlap(const BoundingBox& a, const BoundingBox& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// Each non-empty list contributes the box of its extremes, even one point.
BoundingBox extents_of_point_lists(const std::vector<Points>& lists);
BoundingBox extents_of_lines(const Lines& lines);
// Box of the points rotated about the origin, rounded half away from zero.
BoundingBox extents_rotated(const Points& points, double angle);

} // namespace Plyvex
