/*
 * Grows and shrinks outlines, in one step or two, and gives the result as paths, polygons, regions
 * or a tree. Most entry points wrap their input in a path source and share a few templates:
 * closed_offset moves each path alone, then a non-zero union merges grown outlines, or a union
 * inside a frame settles shrunk ones. A single region takes another way, contour and holes apart,
 * through offset_expolygon_append. Clippers and builders live for one call, so no state is shared.
 */
#include "engine/geometry/ops/OffsetFamilies.hpp"

#include "engine/geometry/ops/FramedUnion.hpp"
#include "engine/geometry/ops/ShrinkSurvival.hpp"

#include <algorithm>

namespace Plyvex {
namespace {

template <class Source>
ops::Paths closed_offset(const Source& source, float delta, JoinType join, double companion) {
    return ops::raw_offset(source, double(delta), join, companion, EndType::ClosedPolygon);
}

// The shrunk pieces inside a clockwise frame, united with the negative rule:
// what any piece runs through clockwise (the loops a shrink turns inside
// out) is dropped.
bool framed_shrink(ClipperLib::Clipper& clipper, const ops::Paths& shrunk) {
    if (shrunk.empty())
        return false;
    clipper.add_paths(shrunk, ops::PathRole::Subject, true);
    // The frame is sized from the clipper's bounds, so it must follow the paths. Its clockwise
    // winding counts -1 inside: a counter-clockwise piece gives -1 + 1 = 0 and becomes an opening,
    // two overlapping ones give 1 and form one opening, and an inverted loop gives -2, stays
    // filled and leaves no outline.
    add_surrounding_frame(clipper, false);
    // The pieces come out as openings in the frame, which would run clockwise; reversed, they run
    // counter-clockwise again and their holes clockwise.
    clipper.reverse_solution = true;
    return true;
}

template <class Source>
ops::Paths shrink(const Source& source, float distance, JoinType join, double companion) {
    ClipperLib::Clipper clipper;
    ops::Paths out;
    if (!framed_shrink(clipper, closed_offset(source, -distance, join, companion)))
        return out;
    ops::execute_checked(clipper, ops::ClipType::Union, out, ops::FillRule::Negative,
                         ops::FillRule::Negative);
    if (!out.empty())
        out.erase(out.begin());
    return out;
}

template <class Source>
ops::PolyTree shrink_to_tree(const Source& source, float distance, JoinType join,
                             double companion) {
    return unite_shrunk_paths_to_polytree(closed_offset(source, -distance, join, companion));
}

// Non-zero fill merges what grew together: two overlapping pieces count 1 + 1 = 2 and stay filled,
// while a clockwise hole gives 1 - 1 = 0 and stays open.
template <class Source>
ops::Paths expand(const Source& source, float distance, JoinType join, double companion) {
    return ops::union_paths(closed_offset(source, distance, join, companion),
                            ops::FillRule::NonZero);
}

// Both branches take a positive distance: a delta of -5 reaches shrink as 5, which negates it
// again for closed_offset. Zero goes the shrink way.
template <class Source>
ops::Paths offset_either(const Source& source, float delta, JoinType join, double companion) {
    return delta > 0 ? expand(source, delta, join, companion)
                     : shrink(source, -delta, join, companion);
}

template <class Source>
ops::PolyTree offset_either_to_tree(const Source& source, float delta, JoinType join,
                                    double companion) {
    if (delta > 0)
        return ops::union_paths_to_polytree(closed_offset(source, delta, join, companion),
                                            ops::FillRule::NonZero);
    return shrink_to_tree(source, -delta, join, companion);
}

// The holes offset one by one by -delta; the results run counter-clockwise.
ops::Paths offset_holes(const Polygons& holes, float delta, JoinType join, double companion) {
    ClipperLib::OffsetBuilder builder;
    ops::configure_offset_builder(builder, double(delta), join, companion);
    ops::Paths result;
    ops::Paths piece;
    for (const Polygon& hole : holes) {
        // Without the reset each run would offset the earlier holes again.
        builder.reset_paths();
        builder.add_path(hole.points, join, EndType::ClosedPolygon);
        // Negated for every path, with no look at the signed area as in raw_offset: for a delta of
        // 5 the hole moves by -5 and narrows while the region grows.
        ops::run_checked(builder, piece, -double(delta));
        ops::append_paths_moving(result, piece);
    }
    return result;
}

ExPolygons tree_to_expolygons(ops::PolyTree&& tree) {
    return ops::polytree_to_expolygons(tree);
}

} // namespace

ops::Paths expand_paths(const ops::Paths& paths, float distance, JoinType join, double companion) {
    return expand(ops::path_source(paths), distance, join, companion);
}

ops::Paths expand_paths(const Polygons& polygons, float distance, JoinType join, double companion) {
    return expand(ops::path_source(polygons), distance, join, companion);
}

ops::Paths shrink_paths(const ops::Paths& paths, float distance, JoinType join, double companion) {
    return shrink(ops::path_source(paths), distance, join, companion);
}

ops::Paths shrink_paths(const Polygons& polygons, float distance, JoinType join, double companion) {
    return shrink(ops::path_source(polygons), distance, join, companion);
}

// raw_offset tells a hole by its negative signed area, so holes must run clockwise here; a
// counter-clockwise one would shrink like a contour.
ops::Paths shrink_paths(const ExPolygons& regions, float distance, JoinType join,
                        double companion) {
    return shrink(ops::path_source(regions), distance, join, companion);
}

ops::PolyTree unite_shrunk_paths_to_polytree(const ops::Paths& shrunk) {
    ClipperLib::Clipper clipper;
    ops::PolyTree tree;
    if (!framed_shrink(clipper, shrunk))
        return tree;
    ops::execute_checked(clipper, ops::ClipType::Union, tree, ops::FillRule::Negative,
                         ops::FillRule::Negative);
    // The pieces lie in the tree as holes of the frame, so its node has to go before they can
    // count as outer outlines. The early return covers the case where no frame was added.
    tree.drop_frame_node();
    return tree;
}

ops::PolyTree shrink_paths_to_polytree(const ops::Paths& paths, float distance, JoinType join,
                                       double companion) {
    return shrink_to_tree(ops::path_source(paths), distance, join, companion);
}

ops::PolyTree shrink_paths_to_polytree(const Polygons& polygons, float distance, JoinType join,
                                       double companion) {
    return shrink_to_tree(ops::path_source(polygons), distance, join, companion);
}

ops::Paths offset_paths(const ops::Paths& paths, float delta, JoinType join, double companion) {
    return offset_either(ops::path_source(paths), delta, join, companion);
}

ops::Paths offset_paths(const Polygons& polygons, float delta, JoinType join, double companion) {
    return offset_either(ops::path_source(polygons), delta, join, companion);
}

ops::PolyTree offset_paths_to_polytree(const ops::Paths& paths, float delta, JoinType join,
                                       double companion) {
    return offset_either_to_tree(ops::path_source(paths), delta, join, companion);
}

ops::PolyTree offset_paths_to_polytree(const Polygons& polygons, float delta, JoinType join,
                                       double companion) {
    return offset_either_to_tree(ops::path_source(polygons), delta, join, companion);
}

// False means nothing is left of the region, and out is then untouched. On true the new paths
// follow those out already held.
bool offset_expolygon_append(const ExPolygon& region, float delta, JoinType join, double companion,
                             ops::Paths& out) {
    // Slivers are settled without the offset.
    if (delta < 0 && shrink_leaves_nothing(region, -double(delta)))
        return false;
    ops::Paths contour = closed_offset(ops::path_source(region.contour), delta, join, companion);
    if (contour.empty())
        return false;
    // Each hole alone by -delta: the builder turns a lone path counter-clockwise
    // first, so the hole shrinks as the region grows whichever way it runs.
    ops::Paths holes = offset_holes(region.holes, delta, join, companion);
    if (holes.empty()) {
        ops::append_paths_moving(out, contour);
        return true;
    }
    // A shrink widens the holes until they may meet each other or break through the contour, so
    // they are subtracted. All run counter-clockwise: where two overlap the count is 2, still
    // non-zero, and the area is taken once.
    if (delta < 0) {
        ops::Paths rest =
            ops::clip_to_paths_direct(ops::ClipType::Difference, ops::path_source(contour),
                                      ops::path_source(holes), ops::FillRule::NonZero);
        if (rest.empty())
            return false;
        ops::append_paths_moving(out, rest);
        return true;
    }
    // In growth the contour moves out and the holes close in, so holes that lay inside still do
    // and need no clipping. They come counter-clockwise from offset_holes and are turned to run as
    // holes.
    ops::append_paths_moving(out, contour);
    for (ops::Path& hole : holes)
        std::reverse(hole.begin(), hole.end());
    ops::append_paths_moving(out, holes);
    return true;
}

Polygons offset_polygons(const Polygons& polygons, float delta, JoinType join, double companion) {
    return ops::paths_to_polygons(offset_paths(polygons, delta, join, companion));
}

// A lone path has no others to be united with. A clockwise polygon is taken for a hole: with a
// delta of 5 it shrinks by 5.
Polygons offset_polygons(const Polygon& polygon, float delta, JoinType join, double companion) {
    return ops::paths_to_polygons(closed_offset(ops::path_source(polygon), delta, join, companion));
}

Polygons offset_polygons(const ExPolygon& region, float delta, JoinType join, double companion) {
    ops::Paths out;
    offset_expolygon_append(region, delta, join, companion, out);
    return ops::paths_to_polygons(std::move(out));
}

Polygons offset_open_paths(const Polylines& polylines, float delta, JoinType join, double companion,
                           EndType end) {
    return ops::paths_to_polygons(ops::union_paths(
        ops::raw_offset(ops::path_source(polylines), double(delta), join, companion, end),
        ops::FillRule::NonZero));
}

Polygons offset_open_paths(const Polyline& polyline, float delta, JoinType join, double companion,
                           EndType end) {
    return ops::paths_to_polygons(ops::union_paths(
        ops::raw_offset(ops::path_source(polyline), double(delta), join, companion, end),
        ops::FillRule::NonZero));
}

ExPolygons offset_to_expolygons(const Polygons& polygons, float delta, JoinType join,
                                double companion) {
    return tree_to_expolygons(offset_paths_to_polytree(polygons, delta, join, companion));
}

ExPolygons offset_to_expolygons(const ExPolygon& region, float delta, JoinType join,
                                double companion) {
    ops::Paths out;
    offset_expolygon_append(region, delta, join, companion, out);
    // Even-odd fill needs no winding: a point in the region lies in one outline and is filled, a
    // point in a hole lies in two and is not.
    return ops::union_paths_to_expolygons(out, ops::FillRule::EvenOdd);
}

// d1 and d2 carry their own signs: 5 then -5 grows the regions and shrinks them back.
Polygons offset_twice(const ExPolygons& regions, float d1, float d2, JoinType join,
                      double companion) {
    const ops::Paths first = offset_expolygons_merged(regions, d1, join, companion);
    return ops::paths_to_polygons(offset_paths(first, d2, join, companion));
}

ExPolygons offset_twice_expolygons(const ExPolygons& regions, float d1, float d2, JoinType join,
                                   double companion) {
    const ops::Paths first = offset_expolygons_merged(regions, d1, join, companion);
    return tree_to_expolygons(offset_paths_to_polytree(first, d2, join, companion));
}

// Both distances are given positive. With d1 and d2 at 5 a gap 8 wide closes, since its two sides
// advance 10 together, and the shrink finds no edge there to move back.
Polygons grow_then_shrink(const Polygons& polygons, float d1, float d2, JoinType join,
                          double companion) {
    const ops::Paths grown = expand_paths(polygons, d1, join, companion);
    return ops::paths_to_polygons(shrink_paths(grown, d2, join, companion));
}

ExPolygons grow_then_shrink_expolygons(const Polygons& polygons, float d1, float d2, JoinType join,
                                       double companion) {
    const ops::Paths grown = expand_paths(polygons, d1, join, companion);
    return tree_to_expolygons(shrink_paths_to_polytree(grown, d2, join, companion));
}

// The opposite order: with both distances at 5 a neck 8 wide vanishes in the shrink, and the
// growth widens only what survived.
Polygons shrink_then_grow(const Polygons& polygons, float d1, float d2, JoinType join,
                          double companion) {
    const ops::Paths shrunk = shrink_paths(polygons, d1, join, companion);
    return ops::paths_to_polygons(expand_paths(shrunk, d2, join, companion));
}

// Each region shrinks from its own outline: with d1 at 5, two that share an edge part by 10, and
// they meet again only if d2 is at least 5.
Polygons shrink_then_grow(const ExPolygons& regions, float d1, float d2, JoinType join,
                          double companion) {
    const ops::Paths shrunk = shrink_paths(regions, d1, join, companion);
    return ops::paths_to_polygons(expand_paths(shrunk, d2, join, companion));
}

} // namespace Plyvex
