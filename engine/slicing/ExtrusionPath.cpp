#include "engine/slicing/ExtrusionPath.hpp"

#include <utility>

namespace Plyvex {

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

void ExtrusionPath::collect_polylines(Polylines& out) const {
    if (!polyline.points.empty())
        out.push_back(polyline);
}

void ExtrusionPath::collect_points(Points& out) const {
    out.insert(out.end(), polyline.points.begin(), polyline.points.end());
}

} // namespace Plyvex
