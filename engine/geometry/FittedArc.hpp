#pragma once

#include "engine/geometry/Point.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

// Values stored in the cached-data JSON; keep them.
enum class ArcDirection : uint8_t { None = 0, CounterClockwise = 1, Clockwise = 2 };
enum class SpanPathType : uint8_t { Linear = 1, ArcClockwise = 2, ArcCounterClockwise = 3 };

// A circular arc fitted through a run of a polyline's points. Angles are in
// radians; angle_radians is positive counter-clockwise.
struct FittedArc {
    Point center;
    double radius = 0;
    bool is_arc = false;
    double length = 0;
    double angle_radians = 0;
    double polar_start_theta = 0;
    double polar_end_theta = 0;
    Point start_point;
    Point end_point;
    ArcDirection direction = ArcDirection::None;

    friend bool operator==(const FittedArc&, const FittedArc&) = default;

    // Recomputes the polar angles, the signed sweep and the length from the
    // end points and the direction; marks the record valid.
    void update_angles();
    // True when the point's polar angle lies strictly inside the sweep.
    bool contains_angle_of(const Point& p) const;
    // Moves the end (start) onto the circle in the direction of the point,
    // which must lie strictly inside the sweep; false leaves the arc as is.
    bool clip_end_to(const Point& p);
    bool clip_start_to(const Point& p);
    // Runs the arc the other way; false for an invalid record.
    bool reverse();
};

// Polar angle of p about c in [0, 2*pi).
double polar_angle(const Point& p, const Point& c);

// Span path type that matches an arc's direction.
inline SpanPathType arc_path_type(ArcDirection direction) {
    return direction == ArcDirection::CounterClockwise ? SpanPathType::ArcCounterClockwise
                                                       : SpanPathType::ArcClockwise;
}

// One run of a polyline's points, from start_index to end_index inclusive.
// Consecutive spans share their boundary point.
struct FittedSpan {
    uint64_t start_index = 0;
    uint64_t end_index = 0;
    SpanPathType path_type = SpanPathType::Linear;
    FittedArc arc_data;

    friend bool operator==(const FittedSpan&, const FittedSpan&) = default;

    bool is_arc() const { return path_type != SpanPathType::Linear; }
    static FittedSpan linear(uint64_t start, uint64_t end) {
        return {start, end, SpanPathType::Linear, {}};
    }
};

using FittedSpans = std::vector<FittedSpan>;

} // namespace Plyvex
