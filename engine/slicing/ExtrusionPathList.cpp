#include "engine/slicing/ExtrusionPathList.hpp"

#include <algorithm>
#include <limits>

namespace Plyvex {

ExtrusionRole role_of_paths(const ExtrusionPaths& paths) {
    return paths.empty() ? ExtrusionRole::Undefined : paths.front().role();
}

double min_mm3_per_mm_of_paths(const ExtrusionPaths& paths) {
    double min = std::numeric_limits<double>::max();
    for (const ExtrusionPath& p : paths)
        min = std::min(min, p.mm3_per_mm);
    return min;
}

void collect_points_of_paths(const ExtrusionPaths& paths, Points& out) {
    size_t count = 0;
    for (const ExtrusionPath& p : paths)
        count += p.polyline.points.size();
    out.reserve(out.size() + count);
    for (const ExtrusionPath& p : paths)
        p.collect_points(out);
}

double length_of_paths(const ExtrusionPaths& paths) {
    double sum = 0;
    for (const ExtrusionPath& p : paths)
        sum += p.length();
    return sum;
}

double total_volume_of_paths(const ExtrusionPaths& paths) {
    double sum = 0;
    for (const ExtrusionPath& p : paths)
        sum += p.total_volume();
    return sum;
}

void covered_area_of_paths_by_width(const ExtrusionPaths& paths, Polygons& out,
                                    float scaled_epsilon) {
    for (const ExtrusionPath& p : paths)
        p.covered_area_by_width(out, scaled_epsilon);
}

void covered_area_of_paths_by_spacing(const ExtrusionPaths& paths, Polygons& out,
                                      float scaled_epsilon) {
    for (const ExtrusionPath& p : paths)
        p.covered_area_by_spacing(out, scaled_epsilon);
}

void reverse_paths(ExtrusionPaths& paths) {
    for (ExtrusionPath& p : paths)
        p.reverse();
    std::reverse(paths.begin(), paths.end());
}

} // namespace Plyvex
