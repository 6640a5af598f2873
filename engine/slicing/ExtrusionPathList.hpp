#pragma once

// What multi-paths and loops answer alike about their list of paths.

#include "engine/slicing/ExtrusionPath.hpp"

#include <optional>

namespace Plyvex {

// The first path's role; Undefined without paths.
ExtrusionRole role_of_paths(const ExtrusionPaths& paths);
// The largest double without paths.
double min_mm3_per_mm_of_paths(const ExtrusionPaths& paths);
// Every point of every path; joint points twice.
void collect_points_of_paths(const ExtrusionPaths& paths, Points& out);
double length_of_paths(const ExtrusionPaths& paths);
// The length of `path` (scaled), or nothing once `before` plus its length so far exceeds
// `limit`: the sums only grow, so before + path.length() exceeds it too. A long path asked
// about a short limit is walked only that far.
std::optional<double> length_unless_exceeding(const ExtrusionPath& path, double before,
                                              double limit);
// length_of_paths(paths) <= limit, walked only until the paths are known to be longer.
bool length_of_paths_within(const ExtrusionPaths& paths, double limit);
double total_volume_of_paths(const ExtrusionPaths& paths);
void covered_area_of_paths_by_width(const ExtrusionPaths& paths, Polygons& out,
                                    float scaled_epsilon);
void covered_area_of_paths_by_spacing(const ExtrusionPaths& paths, Polygons& out,
                                      float scaled_epsilon);
// Reverses every path, then the order of the paths.
void reverse_paths(ExtrusionPaths& paths);

} // namespace Plyvex
