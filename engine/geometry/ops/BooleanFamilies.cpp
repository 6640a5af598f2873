/*
 * Wraps polygons, regions and lines as path sources, runs one clipping and turns the result into
 * flat, nested or open containers. The cropped variants thin the clip polygons first, and the
 * unions of two lists join them into one subject for the single-list form. The outside-in union
 * drives a clipper directly, because it needs the nesting tree to order its outlines.
 */
#include "engine/geometry/ops/BooleanFamilies.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"

#include <algorithm>

namespace Plyvex {
namespace {

// Clip polygons farther than this from the subject's box cannot touch it.
Polygons clip_near_subject(const Polygons& subject, const Polygons& clip) {
    BoundingBox box = extents_of_polygons(subject);
    // The margin puts clip outlines that run just past the subject's border inside the box, where
    // cropping leaves their vertices alone.
    box.inflate(scaled_geometry_epsilon);
    return crop_polygons_to_box(clip, box);
}

// Writes a node before its children, so an outline with an island in its hole comes out as
// outline, hole, island. The recursion goes as deep as the outlines nest.
void emit_outside_in(const std::vector<ClipperLib::PolyNode*>& siblings, Polygons& out) {
    Points firsts;
    firsts.reserve(siblings.size());
    // An empty contour still adds a point, because firsts[i] has to stand for siblings[i] in the
    // ordering.
    for (const ClipperLib::PolyNode* node : siblings)
        firsts.push_back(node->contour.empty() ? Point() : node->contour.front());
    for (ClipperLib::PolyNode* node : order_items_by_points(firsts, siblings)) {
        out.emplace_back(node->contour);
        if (node->is_hole())
            std::reverse(out.back().points.begin(), out.back().points.end());
        emit_outside_in(node->children, out);
    }
}

} // namespace

Polygons clip_diff_cropped(const Polygons& subject, const Polygons& clip, SafetyOffset safety) {
    return clip_diff(subject, clip_near_subject(subject, clip), safety);
}

Polygons clip_intersect_cropped(const Polygons& subject, const Polygons& clip,
                                SafetyOffset safety) {
    return clip_intersect(subject, clip_near_subject(subject, clip), safety);
}

Polylines clip_diff_b(const Polygons& subject, const Polygons& clip) {
    return ops::clip_polygons_as_outlines(ops::ClipType::Difference, subject, clip);
}

Polylines clip_intersect_outlines(const Polygons& subject, const Polygons& clip) {
    return ops::clip_polygons_as_outlines(ops::ClipType::Intersection, subject, clip);
}

// The type decides which parts come back: a line that crosses two separate squares and ends
// outside both gives two Lines under Intersection, three under Difference.
Lines clip_intersect_lines(ops::ClipType type, const Lines& lines, const Polygons& clip) {
    Polylines pieces;
    pieces.reserve(lines.size());
    for (const Line& line : lines)
        pieces.push_back(polyline_from_points(line.a, line.b));
    Lines out;
    for (const Polyline& piece :
         ops::clip_open_paths(type, ops::path_source(pieces), ops::path_source(clip)))
        if (piece.points.size() >= 2)
            out.emplace_back(piece.points.front(), piece.points.back());
    return out;
}

Polygons clip_union(const Polygons& subject, ops::FillRule fill) {
    return ops::paths_to_polygons(ops::clip_to_paths(ops::ClipType::Union,
                                                     ops::path_source(subject), ops::EmptySource{},
                                                     fill, SafetyOffset::No));
}

// Both lists become subjects under the non-zero rule: where two counter-clockwise outlines overlap
// the winding is 2, still inside, while even-odd would leave a gap there.
Polygons clip_union(const Polygons& a, const Polygons& b) {
    Polygons both;
    both.reserve(a.size() + b.size());
    both.insert(both.end(), a.begin(), a.end());
    both.insert(both.end(), b.begin(), b.end());
    return clip_union(both);
}

ExPolygons clip_union_expolygons(const ExPolygons& regions) {
    ops::PolyTree tree =
        ops::clip_to_polytree_direct(ops::ClipType::Union, ops::path_source(regions),
                                     ops::EmptySource{}, ops::FillRule::NonZero);
    return ops::polytree_to_expolygons(tree);
}

ExPolygons clip_union_expolygons(const ExPolygons& a, const ExPolygons& b) {
    ExPolygons both;
    both.reserve(a.size() + b.size());
    both.insert(both.end(), a.begin(), a.end());
    both.insert(both.end(), b.begin(), b.end());
    return clip_union_expolygons(both);
}

ExPolygons clip_union_expolygons(const Polygons& subject, ops::FillRule fill) {
    ops::PolyTree tree = ops::clip_to_polytree(ops::ClipType::Union, ops::path_source(subject),
                                               ops::EmptySource{}, fill, SafetyOffset::No);
    return ops::polytree_to_expolygons(tree);
}

Polygons union_nested_outside_in(const Polygons& polygons) {
    ClipperLib::Clipper clipper;
    clipper.add_polygons(polygons, ops::PathRole::Subject, true);
    ops::PolyTree tree;
    // Even-odd counts the outlines round a spot whatever their direction. Three concentric squares
    // give 1, 2 and 3 going inwards, so the tree holds outline, hole and island; non-zero would
    // merge them into one if all ran counter-clockwise.
    ops::execute_checked(clipper, ops::ClipType::Union, tree, ops::FillRule::EvenOdd,
                         ops::FillRule::EvenOdd);
    Polygons out;
    emit_outside_in(tree.children, out);
    return out;
}

Polyline polyline_from_points(const Point& a, const Point& b) {
    Polyline out;
    out.points.reserve(2);
    out.points.push_back(a);
    out.points.push_back(b);
    return out;
}

} // namespace Plyvex
