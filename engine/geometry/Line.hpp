#pragma once

#include "engine/geometry/Point.hpp"

#include <vector>

namespace Plyvex {

class BoundingBox;

// A segment from a to b; may be degenerate.
class Line {
public:
    Point a;
    Point b;

    Line() = default;
    Line(const Point& start, const Point& end) : a(start), b(end) {}

    friend bool operator==(const Line&, const Line&) = default;

    double euclidean_length() const { return distance(a, b); }
    // Undirected angle in [0, pi); a degenerate line gives 0.
    double direction_angle() const;
    // Directed angle in [0, 2*pi).
    double orientation_angle() const;
    bool is_parallel_to_angle(double angle) const;
    // Moves both ends outward by the distance, each offset truncated.
    void lengthen_both_ends(double distance);
    // Crossing of the two segments, end points included; false for parallel
    // or degenerate segments (out unwritten).
    bool segment_intersection_point(const Line& other, Point& out) const;
    // Crossing of the infinite lines; false when parallel or off the grid.
    bool infinite_intersection_point(const Line& other, Point& out) const;
    // Crops to the box, new ends truncated; false (unchanged) when outside.
    bool crop_to_box(const BoundingBox& box);
    // Distance from p to the segment (SegmentDistance.cpp).
    double distance_to(const Point& p) const;
};

using Lines = std::vector<Line>;

std::ostream& operator<<(std::ostream& os, const Line& l);

} // namespace Plyvex
