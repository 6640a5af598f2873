#pragma once

// The plain build of the clipping engine: points are Point (two 32-bit
// coordinates), so geometry reaches the engine without conversion.

#include "engine/geometry/ExPolygon.hpp"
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
    static void assign_crossing_z(const CrossingHook&, Point&, const Point&, const Point&,
                                  const Point&, const Point&) {}
};

} // namespace Plyvex::ClipperLib

namespace Plyvex::ClipperEngine {

// The plain build is fed straight from the geometry containers: each add
// walks its argument in place (contour before holes, list order) with one
// edge allocation for all its paths. True when at least one path was added.
template <>
class BatchedAdds<ClipperLib::PointTraits> {
public:
    bool add_expolygon(const ExPolygon& region, PathRole role, bool closed);
    bool add_expolygons(const ExPolygons& regions, PathRole role, bool closed);
    bool add_polygons(const Polygons& polygons, PathRole role, bool closed);
    bool add_paths(const std::vector<Points>& paths, PathRole role, bool closed);
    bool add_polylines(const Polylines& polylines, PathRole role, bool closed);

protected:
    ~BatchedAdds() = default;

private:
    ClipperBase<ClipperLib::PointTraits>& clipper();
};

} // namespace Plyvex::ClipperEngine

namespace Plyvex::ClipperLib {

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
