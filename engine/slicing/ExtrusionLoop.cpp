#include "engine/slicing/ExtrusionLoop.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/slicing/ExtrusionPathList.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace Plyvex {

ExtrusionLoop::ExtrusionLoop(ExtrusionPaths&& paths_, uint8_t loop_role_)
    : paths(std::move(paths_)), loop_role(loop_role_) {}

ExtrusionRole ExtrusionLoop::role() const {
    return role_of_paths(paths);
}

ExtrusionEntity* ExtrusionLoop::clone_move() {
    auto* out = new ExtrusionLoop(std::move(paths), loop_role);
    out->wall_index = wall_index;
    paths.clear();
    return out;
}

void ExtrusionLoop::reverse() {
    reverse_paths(paths);
}

Point ExtrusionLoop::first_point() const {
    return paths.empty() ? Point{} : paths.front().first_point();
}

void ExtrusionLoop::covered_area_by_width(Polygons& out, float scaled_epsilon) const {
    covered_area_of_paths_by_width(paths, out, scaled_epsilon);
}

void ExtrusionLoop::covered_area_by_spacing(Polygons& out, float scaled_epsilon) const {
    covered_area_of_paths_by_spacing(paths, out, scaled_epsilon);
}

double ExtrusionLoop::min_mm3_per_mm() const {
    return min_mm3_per_mm_of_paths(paths);
}

Polygon ExtrusionLoop::polygon() const {
    Polygon poly;
    Points& out = poly.points;
    size_t count = 0;
    for (const ExtrusionPath& p : paths)
        count += p.polyline.points.size();
    out.reserve(count + 1);
    for (const ExtrusionPath& p : paths)
        if (!p.polyline.points.empty())
            out.insert(out.end(), p.polyline.points.begin(), p.polyline.points.end() - 1);
    return poly;
}

bool ExtrusionLoop::make_counter_clockwise() {
    const bool reversed = polygon().signed_area() < 0;
    if (reversed)
        reverse();
    return reversed;
}

bool ExtrusionLoop::make_clockwise() {
    const bool reversed = polygon().signed_area() >= 0;
    if (reversed)
        reverse();
    return reversed;
}

Polyline ExtrusionLoop::as_polyline() const {
    Polyline out;
    out.points = std::move(polygon().points);
    if (!out.points.empty())
        out.points.push_back(out.points.front());
    return out;
}

void ExtrusionLoop::collect_polylines(Polylines& out) const {
    Polyline pl = as_polyline();
    if (!pl.points.empty())
        out.push_back(std::move(pl));
}

void ExtrusionLoop::collect_points(Points& out) const {
    collect_points_of_paths(paths, out);
}

double ExtrusionLoop::length() const {
    return length_of_paths(paths);
}

double ExtrusionLoop::total_volume() const {
    return total_volume_of_paths(paths);
}

bool ExtrusionLoop::is_smooth(double threshold, double arm_length_mm) const {
    const Points p = std::move(polygon().points);
    const size_t n = p.size();
    if (n == 0)
        return true;
    std::vector<float> side(n);
    for (size_t i = 0; i < n; ++i)
        side[i] = float(distance(p[i], p[(i + 1) % n]) * mm_per_unit);
    side[n - 1] = std::max(side[n - 1], 0.1f);
    auto next = [n](size_t i) { return (i + 1) % n; };
    auto prev = [n](size_t i) { return (i + n - 1) % n; };

    // Each arm walks at most once around the loop, so a loop shorter than
    // the arm cannot make it spin.
    size_t b = 0;
    float g = 0;
    for (size_t steps = 0; g < arm_length_mm && steps < n; ++steps) {
        b = prev(b);
        g += side[b];
    }
    size_t f = 0;
    float s = 0;
    for (size_t j = 0; j < n; ++j) {
        for (size_t steps = 0; g - side[b] > arm_length_mm && steps < n; ++steps) {
            g -= side[b];
            b = next(b);
        }
        for (size_t steps = 0; s < arm_length_mm && steps < n; ++steps) {
            s += side[f];
            f = next(f);
        }
        const double ux = double(p[b].x) - double(p[j].x);
        const double uy = double(p[b].y) - double(p[j].y);
        const double wx = double(p[f].x) - double(p[j].x);
        const double wy = double(p[f].y) - double(p[j].y);
        if (std::abs(std::atan2(ux * wy - uy * wx, ux * wx + uy * wy)) < threshold)
            return false;
        s -= side[j];
        g += side[j];
    }
    return true;
}

} // namespace Plyvex
