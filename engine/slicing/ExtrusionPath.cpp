#include "engine/slicing/ExtrusionPath.hpp"

#include "engine/geometry/AppendMoving.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/Flow.hpp"

#include <cmath>
#include <utility>

namespace Plyvex {

namespace {

// The polyline grown by delta on each side, square joins and butt ends.
void append_swept_area(const Polyline& polyline, float delta, Polygons& out) {
    Polygons swept = offset_open_paths(polyline, delta, JoinType::Square, 0., EndType::OpenButt);
    append_moving(out, swept);
}

} // namespace

ExtrusionPath::ExtrusionPath(const Polyline& polyline_, const ExtrusionPath& attributes)
    : ExtrusionPath(attributes.m_role) {
    copy_attributes(attributes);
    polyline = polyline_;
}

ExtrusionPath::ExtrusionPath(Polyline&& polyline_, const ExtrusionPath& attributes)
    : ExtrusionPath(attributes.m_role) {
    copy_attributes(attributes);
    // Move assignment takes the points over; move construction would copy them.
    polyline = std::move(polyline_);
}

void ExtrusionPath::copy_attributes(const ExtrusionPath& other) {
    wall_index = other.wall_index;
    overhang_degree = other.overhang_degree;
    curve_degree = other.curve_degree;
    mm3_per_mm = other.mm3_per_mm;
    width = other.width;
    height = other.height;
    m_can_reverse = other.m_can_reverse;
    no_extrusion = other.no_extrusion;
}

// A path without points answers the origin rather than reading past its list.
Point ExtrusionPath::first_point() const {
    return polyline.points.empty() ? Point{} : polyline.points.front();
}

Point ExtrusionPath::last_point() const {
    return polyline.points.empty() ? Point{} : polyline.points.back();
}

void ExtrusionPath::covered_area_by_width(Polygons& out, float scaled_epsilon) const {
    append_swept_area(polyline, float(double(width) * 0.5 / mm_per_unit + double(scaled_epsilon)),
                      out);
}

void ExtrusionPath::covered_area_by_spacing(Polygons& out, float scaled_epsilon) const {
    // Bridges are round strands; everything else is a flat extrusion.
    const float spacing = extrusion_role_is_bridge(m_role)
                              ? Flow::bridge_spacing_from_diameter(width)
                              : Flow::spacing(width, height);
    const double scaled_spacing = std::trunc(double(spacing) / mm_per_unit);
    append_swept_area(polyline, float(scaled_spacing * 0.5 + double(scaled_epsilon)), out);
}

void ExtrusionPath::collect_polylines(Polylines& out) const {
    if (!polyline.points.empty())
        out.push_back(polyline);
}

void ExtrusionPath::collect_points(Points& out) const {
    out.insert(out.end(), polyline.points.begin(), polyline.points.end());
}

} // namespace Plyvex
