#pragma once

// A wall as a chain of vertices that each carry their own bead width.

#include "engine/geometry/ThickPolyline.hpp"
#include "engine/geometry/clipper/ClipperZ.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/Flow.hpp"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex::Arachne {

struct ExtrusionJunction {
    Point point;
    // Bead width, scaled units.
    int32_t width = 0;
    // 0 is the outermost wall.
    uint64_t wall_index = 0;

    ExtrusionJunction() = default;
    ExtrusionJunction(const Point& p, int32_t w, uint64_t index)
        : point(p), width(w), wall_index(index) {}

    friend bool operator==(const ExtrusionJunction&, const ExtrusionJunction&) = default;
};

// Euclidean distance from 64-bit squared differences, truncated. Inline:
// the passes measure millions of segments a slice.
inline int64_t truncated_distance(const Point& a, const Point& b) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    return int64_t(std::sqrt(double(dx * dx + dy * dy)));
}

class ExtrusionLine {
public:
    uint64_t wall_index = 0;
    // The single middle bead of an odd bead count: may be open and reversed.
    bool is_odd = false;
    bool is_closed = false;
    std::vector<ExtrusionJunction> junctions;

    ExtrusionLine() = default;
    ExtrusionLine(uint64_t index, bool odd) : wall_index(index), is_odd(odd) {}

    // Sum of the truncated segment lengths, the closing one included when closed.
    int64_t length() const;
    // Closed and running clockwise (negative signed area).
    bool isClockwiseLoop() const;
    // Drops junctions that change neither the outline nor the extruded area
    // by more than the bounds (all squared lengths but the area deviation).
    void simplify(int64_t smallest_segment_sq, int64_t allowed_error_sq,
                  int64_t max_area_deviation);
    // Error in extruded area when b, between a and c, is dropped.
    static int64_t areaDeviation(const ExtrusionJunction& a, const ExtrusionJunction& b,
                                 const ExtrusionJunction& c);
};

using VariableWidthLines = std::vector<ExtrusionLine>;

// Widths per segment as (start, end) pairs; the line needs two junctions.
ThickPolyline toThickPolyline(const ExtrusionLine& line);

// Width tolerances of the conversion into constant-width paths, units.
inline constexpr float wall_line_width_tolerance = 50000.f;
inline constexpr float wall_line_merge_tolerance = 100.f;

// The line as constant-width paths of the role and flow, appended to
// destination; a line of fewer than two junctions adds nothing.
void appendAsExtrusionPaths(ExtrusionPaths& destination, const ExtrusionLine& line,
                            ExtrusionRole role, const Flow& flow);
// The same for paths whose z is the bead width; paths of fewer than two
// points add nothing.
void appendAsExtrusionPaths(ExtrusionPaths& destination, const ClipperLib_Z::ZPaths& paths,
                            ExtrusionRole role, const Flow& flow);

// Squared distance of p from the infinite line through a and b, and the foot
// (truncated); a = b measures to a.
std::pair<double, Point> distance_to_line_squared(const Point& p, const Point& a, const Point& b);

} // namespace Plyvex::Arachne
