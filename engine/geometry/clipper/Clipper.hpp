#pragma once

// The plain build of the clipping engine: points are Point (two 32-bit
// coordinates), so geometry reaches the engine without conversion.

#include "engine/geometry/Point.hpp"
#include "engine/geometry/clipper/ClipperEngine.hpp"
#include "engine/geometry/clipper/ClipperException.hpp"
#include "engine/geometry/clipper/PathMeasures.hpp"

#include <utility>
#include <vector>

namespace Plyvex::ClipperLib {

using ClipperEngine::ClipType;
using ClipperEngine::EdgeSide;
using ClipperEngine::EndType;
using ClipperEngine::FillRule;
using ClipperEngine::IntRect;
using ClipperEngine::JoinType;
using ClipperEngine::PathRole;

using Path = std::vector<Point>;
using Paths = std::vector<Path>;

struct PointTraits {
    using Point = Plyvex::Point;
    using Path = ClipperLib::Path;
    using Exception = clipperException;
    struct CrossingHook {};
    static void swap_horizontal_ends(Point& bottom, Point& top) { std::swap(bottom.x, top.x); }
    static void assign_crossing(const CrossingHook&, Point&, const Point&, const Point&,
                                const Point&, const Point&) {}
};

using ClipperBase = ClipperEngine::ClipperBase<PointTraits>;
using Clipper = ClipperEngine::Clipper<PointTraits>;
using PolyNode = ClipperEngine::PolyNode<Path>;
using PolyTree = ClipperEngine::PolyTree<Path>;

// Positive for a counter-clockwise path; coordinates converted to double.
inline double path_signed_area(const Path& path) {
    return ClipperEngine::path_signed_area(path);
}

// 0 outside, 1 inside, -1 on the outline.
inline int point_in_path(const Point& p, const Path& path) {
    return ClipperEngine::point_in_path(p, path);
}

} // namespace Plyvex::ClipperLib

namespace Plyvex::ClipperEngine {
extern template class ClipperBase<ClipperLib::PointTraits>;
extern template class Clipper<ClipperLib::PointTraits>;
} // namespace Plyvex::ClipperEngine
