#pragma once

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Line.hpp"
#include "engine/geometry/ops/OpenPathClip.hpp"
#include "engine/geometry/ops/PolyTreeOps.hpp"

// The public boolean operations. Each is a thin typed front: its arguments are
// handed to the engine as path sources (no copies), subject and clip use the
// non-zero rule, and the result is the container the name promises. Subject
// and clip may be Polygons, ExPolygons, lists of Surfaces or of Surface
// pointers, or one Polygon, ExPolygon or Polyline. A failed clipping run
// throws ClipperLib::clipperException.
namespace Plyvex {

using ops::SafetyOffset;

template <class Geometry>
concept ClipSource = requires(const Geometry& g) {
    ops::path_source(g);
};

// Flat results: outer outlines counter-clockwise, holes clockwise.
template <ClipSource S, ClipSource C>
Polygons clip_diff(const S& subject, const C& clip, SafetyOffset safety = SafetyOffset::No) {
    return ops::clip_to_polygons(ops::ClipType::Difference, ops::path_source(subject),
                                 ops::path_source(clip), safety);
}
template <ClipSource S, ClipSource C>
Polygons clip_intersect(const S& subject, const C& clip, SafetyOffset safety = SafetyOffset::No) {
    return ops::clip_to_polygons(ops::ClipType::Intersection, ops::path_source(subject),
                                 ops::path_source(clip), safety);
}

// Only the clip polygons near the subject (its box grown by 100 units) reach
// the engine; the result equals the uncropped one.
Polygons clip_diff_cropped(const Polygons& subject, const Polygons& clip,
                           SafetyOffset safety = SafetyOffset::No);
Polygons clip_intersect_cropped(const Polygons& subject, const Polygons& clip,
                                SafetyOffset safety = SafetyOffset::No);

// Nested results: each outline with its own holes.
template <ClipSource S, ClipSource C>
ExPolygons clip_diff_expolygons(const S& subject, const C& clip,
                                SafetyOffset safety = SafetyOffset::No) {
    return ops::clip_to_expolygons(ops::ClipType::Difference, ops::path_source(subject),
                                   ops::path_source(clip), safety, ops::FillRule::NonZero);
}
template <ClipSource S, ClipSource C>
ExPolygons clip_intersect_expolygons(const S& subject, const C& clip,
                                     SafetyOffset safety = SafetyOffset::No) {
    return ops::clip_to_expolygons(ops::ClipType::Intersection, ops::path_source(subject),
                                   ops::path_source(clip), safety, ops::FillRule::NonZero);
}
template <ClipSource S, ClipSource C>
ExPolygons clip_xor_expolygons(const S& subject, const C& clip,
                               SafetyOffset safety = SafetyOffset::No) {
    return ops::clip_to_expolygons(ops::ClipType::Xor, ops::path_source(subject),
                                   ops::path_source(clip), safety, ops::FillRule::NonZero);
}

// Open chains (Polylines or one Polyline) against closed shapes.
template <ClipSource S, ClipSource C>
Polylines clip_diff_polylines(const S& subject, const C& clip) {
    return ops::clip_open_paths(ops::ClipType::Difference, ops::path_source(subject),
                                ops::path_source(clip));
}
template <ClipSource S, ClipSource C>
Polylines clip_intersect_polylines(const S& subject, const C& clip) {
    return ops::clip_open_paths(ops::ClipType::Intersection, ops::path_source(subject),
                                ops::path_source(clip));
}
// Each subject polygon clipped as its closed outline, pieces cut at its first
// point joined again.
Polylines clip_diff_b(const Polygons& subject, const Polygons& clip);
Polylines clip_intersect_outlines(const Polygons& subject, const Polygons& clip);
// Each clipped piece becomes a Line from its first to its last point.
Lines clip_intersect_lines(ops::ClipType type, const Lines& lines, const Polygons& clip);

Polygons clip_union(const Polygons& subject, ops::FillRule fill = ops::FillRule::NonZero);
Polygons clip_union(const Polygons& a, const Polygons& b);
ExPolygons clip_union_expolygons(const ExPolygons& regions);
ExPolygons clip_union_expolygons(const ExPolygons& a, const ExPolygons& b);
ExPolygons clip_union_expolygons(const Polygons& subject, ops::FillRule fill);
// Even-odd union in pre-order: each outline followed by what lies inside it,
// siblings in chained order, every outline counter-clockwise.
Polygons union_nested_outside_in(const Polygons& polygons);

Polyline polyline_from_points(const Point& a, const Point& b);

} // namespace Plyvex
