#pragma once
// Operations on lists of scaled integer outlines shared by the resin slicer
// and the contour helpers. Clipping work is done by Clipper 6.

#include <cstdint>
#include <polyclipping/clipper.hpp>
#include <vector>

#include "facetweave/PolygonRef.h"
#include "trimesh/Vec.h"

namespace facetweave {

struct PolygonGroup {
    // Sum of the signed areas (counter-clockwise positive).
    static double areaSum(const ClipperLib::Paths& paths);
    // onBorder as soon as the point lies on any path; else whether an odd
    // number of paths contain it.
    static bool containsPoint(const ClipperLib::Paths& paths, const ClipperLib::IntPoint& p,
                              bool onBorder);
    // Union of all paths under the non-zero rule.
    static ClipperLib::Paths unite(const ClipperLib::Paths& paths);
    // delta 0 copies; otherwise offsets the union as closed polygons.
    static ClipperLib::Paths offset(const ClipperLib::Paths& paths, std::int32_t delta,
                                    ClipperLib::JoinType join, double miterLimit);
    // Outer outlines each followed by their holes; islands inside a hole come
    // before the part that encloses them.
    static std::vector<Polygons> splitIntoParts(const ClipperLib::Paths& paths, bool nonZero);
};

// y at x on the line through (x0, y0) and (x1, y1), rounded to the nearest
// integer with halves away from zero. x1 must differ from x0.
std::int64_t interpolateAt(std::int64_t x, std::int64_t x0, std::int64_t x1, std::int64_t y0,
                           std::int64_t y1);

// Conversions between float point lists and integer paths. Values past the
// clipper's coordinate range are clamped to it, NaN becomes 0.
// One path per list: (x * 1000, y * 1000) in single precision, truncated
// toward zero; z is dropped.
ClipperLib::Paths toThousandthPaths(const std::vector<std::vector<trimesh::vec3>>& lists);
// One list per path: (x / 1000, y / 1000, z) in single precision.
std::vector<std::vector<trimesh::vec3>> fromThousandthPaths(const ClipperLib::Paths& paths,
                                                            float z);
// One path of (x / step, y / step), each rounded to the nearest integer with
// halves away from zero; z is ignored. An empty polygon gives one empty path;
// a step that is not positive is refused with a warning (one empty path).
ClipperLib::Paths polygonToGridPath(const std::vector<trimesh::vec3>& points, double step);

} // namespace facetweave
