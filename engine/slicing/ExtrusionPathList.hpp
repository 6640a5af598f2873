#pragma once

// What multi-paths and loops answer alike about their list of paths.

#include "engine/slicing/ExtrusionPath.hpp"

namespace Plyvex {

// The first path's role; Undefined without paths.
ExtrusionRole role_of_paths(const ExtrusionPaths& paths);
// The largest double without paths.
double min_mm3_per_mm_of_paths(const ExtrusionPaths& paths);
// Every point of every path; joint points twice.
void collect_points_of_paths(const ExtrusionPaths& paths, Points& out);
double length_of_paths(const ExtrusionPaths& paths);
double total_volume_of_paths(const ExtrusionPaths& paths);
void covered_area_of_paths_by_width(const ExtrusionPaths& paths, Polygons& out,
                                    float scaled_epsilon);
void covered_area_of_paths_by_spacing(const ExtrusionPaths& paths, Polygons& out,
                                      float scaled_epsilon);
// Reverses every path, then the order of the paths.
void reverse_paths(ExtrusionPaths& paths);

} // namespace Plyvex
