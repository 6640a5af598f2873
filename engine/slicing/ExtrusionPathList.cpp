/*
 * Computes totals, areas and the reversal of a path list by going through its paths one by one.
 * The length checks work as a pair: length_of_paths_within feeds its running sum into
 * length_unless_exceeding, which gives up at the first segment that passes the limit.
 */
#include "engine/slicing/ExtrusionPathList.hpp"

#include <algorithm>
#include <limits>

namespace Plyvex {

ExtrusionRole role_of_paths(const ExtrusionPaths& paths) {
    return paths.empty() ? ExtrusionRole::Undefined : paths.front().role();
}

double min_mm3_per_mm_of_paths(const ExtrusionPaths& paths) {
    // Starts at the largest value so that any path lowers it; a path still at the default of -1
    // makes the result -1.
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

// With before 10, limit 25 and segments 8, 5 and 9, the sums are 18, 23 and 32, so the third
// segment ends the walk. Reaching the limit exactly still counts as within it.
std::optional<double> length_unless_exceeding(const ExtrusionPath& path, double before,
                                              double limit) {
    // Summed in the order of the polyline's total_length, an open line's segments.
    const Points& points = path.polyline.points;
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        length += distance(points[i - 1], points[i]);
        if (before + length > limit)
            return std::nullopt;
    }
    // Matters for a path without segments, where before alone may already exceed the limit.
    return before + length > limit ? std::nullopt : std::optional<double>(length);
}

bool length_of_paths_within(const ExtrusionPaths& paths, double limit) {
    double sum = 0;
    for (const ExtrusionPath& p : paths) {
        // Adding up each path on its own before joining it to sum follows the grouping of
        // length_of_paths, so rounding does not make the two disagree.
        const std::optional<double> length = length_unless_exceeding(p, sum, limit);
        if (!length)
            return false;
        sum += *length;
    }
    return sum <= limit;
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

// Both steps are needed to keep the joints: p0-p1, p1-p2 becomes p1-p0, p2-p1 and, once the order
// is turned, p2-p1, p1-p0.
void reverse_paths(ExtrusionPaths& paths) {
    for (ExtrusionPath& p : paths)
        p.reverse();
    std::reverse(paths.begin(), paths.end());
}

} // namespace Plyvex
