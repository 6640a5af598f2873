/*
 * Answers the entity questions for an open chain, mostly by passing its list to the shared
 * path-list helpers. The joined polyline is built here, and collect_polylines hands it on as a
 * single line. The joins depend on neighbouring paths sharing their end points, which nothing here
 * checks.
 */
#include "engine/slicing/ExtrusionMultiPath.hpp"

#include "engine/slicing/ExtrusionPathList.hpp"

#include <utility>

namespace Plyvex {

ExtrusionRole ExtrusionMultiPath::role() const {
    return role_of_paths(paths);
}

// The new object starts from defaults, so each member has to be carried over by hand. This chain
// stays usable but empty.
ExtrusionEntity* ExtrusionMultiPath::clone_move() {
    auto* out = new ExtrusionMultiPath();
    out->wall_index = wall_index;
    out->paths = std::move(paths);
    out->m_can_reverse = m_can_reverse;
    paths.clear();
    return out;
}

// Does not consult m_can_reverse; callers have to ask can_reverse first.
void ExtrusionMultiPath::reverse() {
    reverse_paths(paths);
}

Point ExtrusionMultiPath::first_point() const {
    return paths.empty() ? Point{} : paths.front().first_point();
}

Point ExtrusionMultiPath::last_point() const {
    return paths.empty() ? Point{} : paths.back().last_point();
}

void ExtrusionMultiPath::covered_area_by_width(Polygons& out, float scaled_epsilon) const {
    covered_area_of_paths_by_width(paths, out, scaled_epsilon);
}

void ExtrusionMultiPath::covered_area_by_spacing(Polygons& out, float scaled_epsilon) const {
    covered_area_of_paths_by_spacing(paths, out, scaled_epsilon);
}

double ExtrusionMultiPath::min_mm3_per_mm() const {
    return min_mm3_per_mm_of_paths(paths);
}

Polyline ExtrusionMultiPath::as_polyline() const {
    Polyline out;
    size_t count = 1;
    for (const ExtrusionPath& p : paths)
        count += p.polyline.points.size();
    out.points.reserve(count);
    for (const ExtrusionPath& p : paths) {
        const Points& pts = p.polyline.points;
        if (pts.empty())
            continue;
        // Chains of 3 and 4 points give 3 + 3 = 6, as the joint is taken once. Testing out rather
        // than the loop position keeps the first point when leading paths are empty, and the skip
        // above prevents stepping past the end of an empty list.
        out.points.insert(out.points.end(), pts.begin() + (out.points.empty() ? 0 : 1), pts.end());
    }
    return out;
}

void ExtrusionMultiPath::collect_polylines(Polylines& out) const {
    Polyline pl = as_polyline();
    if (!pl.points.empty())
        out.push_back(std::move(pl));
}

void ExtrusionMultiPath::collect_points(Points& out) const {
    collect_points_of_paths(paths, out);
}

double ExtrusionMultiPath::length() const {
    return length_of_paths(paths);
}

double ExtrusionMultiPath::total_volume() const {
    return total_volume_of_paths(paths);
}

} // namespace Plyvex
