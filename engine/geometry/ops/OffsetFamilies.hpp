#pragma once

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/ops/ClipOps.hpp"
#include "engine/geometry/ops/PolyTreeOps.hpp"

#include <concepts>

// Growing and shrinking shapes. Each path is offset on its own (holes move
// the other way), then the pieces are united: growing with the non-zero
// rule, shrinking inside a frame so that only what is left inside every
// shrunk outline survives. Distances are scaled units; positive grows. A
// failed clipping run throws ClipperLib::clipperException.
namespace Plyvex {

using ops::EndType;
using ops::JoinType;

template <class S>
concept SurfaceLike = requires(const S& s) {
    s.expolygon;
}
|| requires(const S& s) {
    s->expolygon;
};
template <class S>
concept RegionLike = std::same_as<S, ExPolygon> || SurfaceLike<S>;

// Building blocks.
ops::Paths expand_paths(const ops::Paths& paths, float distance, JoinType join, double companion);
ops::Paths expand_paths(const Polygons& polygons, float distance, JoinType join, double companion);
// distance is given positive; the shapes move inward by it.
ops::Paths shrink_paths(const ops::Paths& paths, float distance, JoinType join, double companion);
ops::Paths shrink_paths(const Polygons& polygons, float distance, JoinType join, double companion);
ops::Paths shrink_paths(const ExPolygons& regions, float distance, JoinType join, double companion);
ops::PolyTree shrink_paths_to_polytree(const ops::Paths& paths, float distance, JoinType join,
                                       double companion);
ops::PolyTree shrink_paths_to_polytree(const Polygons& polygons, float distance, JoinType join,
                                       double companion);
// The last step of a shrink to a tree: the outlines, each already shrunk on
// its own, united inside the frame.
ops::PolyTree unite_shrunk_paths_to_polytree(const ops::Paths& shrunk);
// Grow road when delta > 0, else the shrink road with -delta.
ops::Paths offset_paths(const ops::Paths& paths, float delta, JoinType join, double companion);
ops::Paths offset_paths(const Polygons& polygons, float delta, JoinType join, double companion);
ops::PolyTree offset_paths_to_polytree(const ops::Paths& paths, float delta, JoinType join,
                                       double companion);
ops::PolyTree offset_paths_to_polytree(const Polygons& polygons, float delta, JoinType join,
                                       double companion);
// The region's contour and holes offset; when shrinking, the grown holes are
// subtracted, when growing the shrunk holes are appended clockwise without a
// union. True when anything was appended.
bool offset_expolygon_append(const ExPolygon& region, float delta, JoinType join, double companion,
                             ops::Paths& out);

template <class Region>
const ExPolygon& region_of(const Region& r) {
    if constexpr (std::same_as<Region, ExPolygon>)
        return r;
    else if constexpr (requires { r->expolygon; })
        return r->expolygon;
    else
        return r.expolygon;
}

// Every region offset on its own; count is how many gave paths.
template <RegionLike Region>
ops::Paths offset_expolygons_each(const std::vector<Region>& regions, float delta, JoinType join,
                                  double companion, size_t& count) {
    ops::Paths out;
    out.reserve(regions.size());
    count = 0;
    for (const Region& r : regions)
        if (offset_expolygon_append(region_of(r), delta, join, companion, out))
            ++count;
    return out;
}

// Regions grown into each other are united; a shrink never is.
template <RegionLike Region>
ops::Paths offset_expolygons_merged(const std::vector<Region>& regions, float delta, JoinType join,
                                    double companion) {
    size_t count = 0;
    ops::Paths out = offset_expolygons_each(regions, delta, join, companion, count);
    if (count > 1 && delta > 0)
        return ops::union_paths(out, ops::FillRule::NonZero);
    return out;
}

// Public families; closed shapes default to the miter join with limit 3.
Polygons offset_polygons(const Polygons& polygons, float delta, JoinType join = JoinType::Miter,
                         double companion = 3.0);
// One polygon alone: no union.
Polygons offset_polygons(const Polygon& polygon, float delta, JoinType join = JoinType::Miter,
                         double companion = 3.0);
Polygons offset_polygons(const ExPolygon& region, float delta, JoinType join = JoinType::Miter,
                         double companion = 3.0);
template <RegionLike Region>
Polygons offset_polygons(const std::vector<Region>& regions, float delta,
                         JoinType join = JoinType::Miter, double companion = 3.0) {
    return ops::paths_to_polygons(offset_expolygons_merged(regions, delta, join, companion));
}

Polygons offset_open_paths(const Polylines& polylines, float delta, JoinType join, double companion,
                           EndType end);
Polygons offset_open_paths(const Polyline& polyline, float delta, JoinType join, double companion,
                           EndType end);

ExPolygons offset_to_expolygons(const Polygons& polygons, float delta,
                                JoinType join = JoinType::Miter, double companion = 3.0);
ExPolygons offset_to_expolygons(const ExPolygon& region, float delta,
                                JoinType join = JoinType::Miter, double companion = 3.0);
template <RegionLike Region>
ExPolygons offset_to_expolygons(const std::vector<Region>& regions, float delta,
                                JoinType join = JoinType::Miter, double companion = 3.0) {
    size_t count = 0;
    const ops::Paths paths = offset_expolygons_each(regions, delta, join, companion, count);
    ops::PolyTree tree = ops::union_paths_to_polytree(paths, ops::FillRule::NonZero);
    return ops::polytree_to_expolygons(tree);
}

// Two signed offsets in a row.
Polygons offset_twice(const ExPolygons& regions, float d1, float d2,
                      JoinType join = JoinType::Miter, double companion = 3.0);
ExPolygons offset_twice_expolygons(const ExPolygons& regions, float d1, float d2,
                                   JoinType join = JoinType::Miter, double companion = 3.0);
// Closing (grow by d1, shrink by d2) and opening (shrink by d1, grow by d2);
// both distances given positive.
Polygons grow_then_shrink(const Polygons& polygons, float d1, float d2,
                          JoinType join = JoinType::Miter, double companion = 3.0);
ExPolygons grow_then_shrink_expolygons(const Polygons& polygons, float d1, float d2,
                                       JoinType join = JoinType::Miter, double companion = 3.0);
Polygons shrink_then_grow(const Polygons& polygons, float d1, float d2,
                          JoinType join = JoinType::Miter, double companion = 3.0);
Polygons shrink_then_grow(const ExPolygons& regions, float d1, float d2,
                          JoinType join = JoinType::Miter, double companion = 3.0);

// Shorthands: a shrink by `distance` (given positive), an opening by the same distance
// both ways, and a grow by 10 units that closes hairline gaps between touching polygons.
inline Polygons shrink_polygons(const Polygons& polygons, float distance,
                                JoinType join = JoinType::Miter, double companion = 3.0) {
    return offset_polygons(polygons, -distance, join, companion);
}
inline Polygons open_polygons(const Polygons& polygons, float distance,
                              JoinType join = JoinType::Miter, double companion = 3.0) {
    return shrink_then_grow(polygons, distance, distance, join, companion);
}
inline Polygons grow_polygons_10(const Polygons& polygons) {
    return offset_polygons(polygons, 10.f, JoinType::Miter, 3.0);
}
inline ExPolygons grow_to_expolygons_10(const Polygons& polygons) {
    return offset_to_expolygons(polygons, 10.f, JoinType::Miter, 3.0);
}

} // namespace Plyvex
