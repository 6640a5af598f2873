#pragma once

// One polyline extruded with a constant cross-section.

#include "engine/slicing/ExtrusionEntity.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

class ExtrusionPath : public ExtrusionEntity {
public:
    Polyline polyline;
    int32_t overhang_degree = 0;
    int32_t curve_degree = 0;
    // Cross-section, mm² of material per mm of path.
    double mm3_per_mm = -1;
    // Millimetres.
    float width = -1;
    float height = -1;

private:
    bool m_can_reverse = true;
    ExtrusionRole m_role;

public:
    // A move along the path that deposits nothing.
    bool no_extrusion = false;

    explicit ExtrusionPath(ExtrusionRole role) : m_role(role) {}
    // The polyline with every other field, role included, from attributes.
    ExtrusionPath(const Polyline& polyline, const ExtrusionPath& attributes);
    ExtrusionPath(Polyline&& polyline, const ExtrusionPath& attributes);
    ExtrusionPath(const ExtrusionPath&) = default;
    // Copies the points and takes the arc spans over.
    ExtrusionPath(ExtrusionPath&&) = default;
    ExtrusionPath& operator=(const ExtrusionPath&) = default;
    ExtrusionPath& operator=(ExtrusionPath&&) = default;

    ExtrusionRole role() const override { return m_role; }
    bool can_reverse() const override { return m_can_reverse; }
    void forbid_reverse() override { m_can_reverse = false; }
    ExtrusionEntity* clone() const override { return new ExtrusionPath(*this); }
    ExtrusionEntity* clone_move() override { return new ExtrusionPath(std::move(*this)); }
    void reverse() override { polyline.reverse_direction(); }
    Point first_point() const override;
    Point last_point() const override;
    void covered_area_by_width(Polygons& out, float scaled_epsilon) const override;
    void covered_area_by_spacing(Polygons& out, float scaled_epsilon) const override;
    double min_mm3_per_mm() const override { return mm3_per_mm; }
    Polyline as_polyline() const override { return polyline; }
    void collect_polylines(Polylines& out) const override;
    void collect_points(Points& out) const override;
    double length() const override { return polyline.total_length(); }
    double total_volume() const override { return mm3_per_mm * length() * 1e-6; }

    // Douglas-Peucker reduction; drops the arc spans.
    void simplify(double tolerance) { polyline.reduce_points(tolerance); }
    // Arc fitting with that tolerance.
    void simplify_with_arcs(double tolerance) { polyline.fit_arcs_and_reduce(tolerance); }

private:
    // Every field but the polyline and the role.
    void copy_attributes(const ExtrusionPath& other);
};

using ExtrusionPaths = std::vector<ExtrusionPath>;

} // namespace Plyvex
