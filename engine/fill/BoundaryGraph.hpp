#pragma once

// The boundary of a fill region with the ends of the infill lines placed on
// it, so that line ends can be joined, or anchored, along the boundary.
// Scaled units throughout.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Polyline.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace Plyvex {

// One end of one infill line on a boundary contour; ends 2i and 2i + 1 are
// the first and last point of line i.
struct ContourEnd {
    static constexpr size_t none = std::numeric_limits<size_t>::max();

    // Contour index, none when the end lies on no contour.
    size_t contour = none;
    // Index of the end's point in the contour's rebuilt point list.
    size_t point = none;
    // Arc length from the contour's first point.
    double position = 0;
    // Neighbouring ends along the contour (a ring; itself when alone).
    ContourEnd* prev = nullptr;
    ContourEnd* next = nullptr;
    // Boundary still free for a join or an anchor on either side.
    double free_length_prev = 0;
    double free_length_next = 0;
    bool used = false;
    bool prev_clipped = false;
    bool next_clipped = false;

    bool on_contour() const { return contour != none; }
    bool alone() const { return next == this; }
    // The side is no longer free: length 0, clipped.
    void take_prev() {
        free_length_prev = 0;
        prev_clipped = true;
    }
    void take_next() {
        free_length_next = 0;
        next_clipped = true;
    }
    void take_all() {
        take_prev();
        take_next();
        used = true;
    }
};

struct BoundaryGraph {
    // Per boundary polygon: its points with the line ends inserted.
    std::vector<Points> contours;
    // Per contour: the arc length of every point, then the total length.
    std::vector<std::vector<double>> positions;
    std::vector<ContourEnd> ends;
    // Per contour, its ends in the order they were placed.
    std::vector<std::vector<ContourEnd*>> contour_ends;

    BoundaryGraph() = default;
    // The ends point into each other.
    BoundaryGraph(const BoundaryGraph&) = delete;
    BoundaryGraph& operator=(const BoundaryGraph&) = delete;
    BoundaryGraph(BoundaryGraph&&) = default;

    double contour_length(size_t contour) const { return positions[contour].back(); }
    const Point& point_of(const ContourEnd& end) const { return contours[end.contour][end.point]; }
    // Boundary length from `from` forward to `to` on their contour.
    double forward_distance(const ContourEnd& from, const ContourEnd& to) const;
};

// Places the ends of the lines on the boundary (ends within 100 units of it)
// and cuts the free lengths back where the boundary runs near the middle of
// any line. spacing in scaled units.
BoundaryGraph build_boundary_graph(const Polylines& lines,
                                   const std::vector<const Polygon*>& boundary,
                                   const BoundingBox& box, double spacing);

// The part of the boundary segment p->q within radius of the segment a->b,
// as distances from p along p->q; none when it stays farther.
std::optional<std::pair<double, double>>
segment_hits_capsule(const Point& p, const Point& q, const Point& a, const Point& b, double radius);

// Walks along one rebuilt contour. Forward appends the points after i up to
// and including j (nothing when i == j), backward those before i.
void append_contour_forward(const BoundaryGraph& graph, size_t contour, size_t i, size_t j,
                            Points& out);
void append_contour_backward(const BoundaryGraph& graph, size_t contour, size_t i, size_t j,
                             Points& out);
// Walks at most length from i, ending on the segment where the length runs
// out or at j; returns the length walked.
double append_contour_forward_limited(const BoundaryGraph& graph, size_t contour, size_t i,
                                      size_t j, double length, Points& out);
double append_contour_backward_limited(const BoundaryGraph& graph, size_t contour, size_t i,
                                       size_t j, double length, Points& out);

// Joins the first line to the second along the contour from e to n, the
// second line's points following; marks the boundary between them taken.
void append_contour_path(BoundaryGraph& graph, Polyline& first, Polyline& second, ContourEnd& e,
                         ContourEnd& n, bool forward);
// Extends the line at e along the boundary towards n by at most length,
// stopping half_width before n.
void append_anchor(BoundaryGraph& graph, Polyline& line, ContourEnd& e, ContourEnd& n, bool forward,
                   double length, double half_width);

} // namespace Plyvex
