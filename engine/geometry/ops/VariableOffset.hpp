#pragma once

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/clipper/Clipper.hpp"

#include <vector>

namespace Plyvex {

// Offset of a closed outline by a distance per vertex (scaled units, one entry
// per point). A distance moves its vertex along the outward normal (the
// right-hand side of travel), so negative values shrink a counter-clockwise
// contour and grow a clockwise hole.

// The region offset outline by outline (distances: the contour's list, then
// one per hole in order), self-crossings removed and the offset holes
// subtracted from the offset contour. Throws InvalidArgument when a list is
// missing or shorter than its outline.
ExPolygons offset_inward_per_vertex(const ExPolygon& region,
                                    const std::vector<std::vector<float>>& distances,
                                    double miter_limit);

// Raw mitered offset; it may cross itself. Vertices within a small fraction of
// the largest distance of the vertex before them are skipped. Throws
// InvalidArgument when the list has fewer entries than the outline has points;
// an outline whose points all coincide gives an empty path.
ClipperLib::Path mitered_offset_per_vertex(const Points& outline,
                                           const std::vector<float>& distances, double miter_limit);

// Union of one path by itself inside a surrounding frame whose outline is then
// removed: with the negative rule, loops the path runs through clockwise go.
ClipperLib::Paths union_in_frame(const ClipperLib::Path& path, ClipperLib::FillRule fill,
                                 bool reverse);

} // namespace Plyvex
