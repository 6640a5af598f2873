#pragma once
// 2D contours in model units and their Clipper paths scaled by 1000000.

#include <polyclipping/clipper.hpp>
#include <vector>

#include "trimesh/Vec.h"

namespace facetweave {

using Contour = std::vector<trimesh::dvec2>;

// x 1000000, truncated toward zero.
ClipperLib::Path contour_to_path(const Contour& contour);
// x 0.000001.
Contour path_to_contour(const ClipperLib::Path& path);
// Douglas-Peucker on the path as an open polyline (both ends always stay);
// tolerance in scaled units. A path of fewer than 2 points leaves out alone.
void simplify_contour(const ClipperLib::Path& path, double tolerance, ClipperLib::Path& out);

} // namespace facetweave
