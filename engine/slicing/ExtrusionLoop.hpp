#pragma once

// A closed chain of paths: each path's last point is the next one's first,
// and the last path ends where the first begins.

#include "engine/geometry/Polygon.hpp"
#include "engine/slicing/ExtrusionPath.hpp"

#include <cstdint>
#include <optional>

namespace Plyvex {

// Where a point comes nearest to a loop: the path, the first vertex of the
// segment holding the foot point, and the foot point.
struct ClosestPathPoint {
    size_t path_idx;
    size_t segment_idx;
    Point foot_pt;
};

class ExtrusionLoop : public ExtrusionEntity {
public:
    ExtrusionPaths paths;
    // The producer's code, stored unchanged (the G-code side tests its lowest bit).
    uint8_t loop_role;

    ExtrusionLoop(ExtrusionPaths&& paths, uint8_t loop_role);
    ExtrusionLoop(const ExtrusionLoop&) = default;
    ExtrusionLoop(ExtrusionLoop&&) = default;
    ExtrusionLoop& operator=(const ExtrusionLoop&) = default;
    ExtrusionLoop& operator=(ExtrusionLoop&&) = default;

    ExtrusionRole role() const override;
    bool is_loop() const override { return true; }
    bool can_reverse() const override { return false; }
    ExtrusionEntity* clone() const override { return new ExtrusionLoop(*this); }
    ExtrusionEntity* clone_move() override;
    void reverse() override;
    Point first_point() const override;
    // A loop ends where it starts.
    Point last_point() const override { return first_point(); }
    void covered_area_by_width(Polygons& out, float scaled_epsilon) const override;
    void covered_area_by_spacing(Polygons& out, float scaled_epsilon) const override;
    double min_mm3_per_mm() const override;
    // The loop's outline opened at its first point and closed by repeating it.
    Polyline as_polyline() const override;
    void collect_polylines(Polylines& out) const override;
    void collect_points(Points& out) const override;
    double length() const override;
    double total_volume() const override;

    // The outline: every path's points except each path's last point.
    Polygon polygon() const;
    // Reverse the loop when it runs the other way; true when it did.
    bool make_counter_clockwise();
    bool make_clockwise();

    // The nearest place of the loop's paths (the first path on ties); with
    // prefer_non_overhang only paths of no bridge-like role compete, unless
    // there is none. Empty when no path has a segment.
    std::optional<ClosestPathPoint> closest_path_point(const Point& point,
                                                       bool prefer_non_overhang) const;
    // Makes the loop start at the vertex at the point (tolerance 0: an equal
    // vertex; otherwise the nearest vertex closer than the tolerance). False,
    // and nothing changes, when no path has such a vertex.
    bool split_at_vertex(const Point& point, double tolerance);
    // Makes the loop start at the place nearest to the point, snapping to a
    // vertex within snap_distance; prefer_non_bridge avoids bridge-like paths
    // when there are others.
    void split_at_point(const Point& point, bool prefer_non_bridge, double snap_distance);
    // out receives the paths (unless it is this loop's own list) shortened by
    // distance at their end.
    void clip_end(double distance, ExtrusionPaths& out);
    // False when some corner, measured over arms of arm_length_mm, is sharper
    // than threshold (radians).
    bool is_smooth(double threshold, double arm_length_mm) const;
};

} // namespace Plyvex
