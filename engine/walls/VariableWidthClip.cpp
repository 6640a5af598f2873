/*
 * Clips an open path whose points carry a width in z and makes sure the cut points have a width
 * too. The sweep fills z at crossings through a callback; a second pass over the result looks for
 * points still at 0 and measures them against the original subject. Both steps rest on one
 * convention: subject widths are above 0 and clip points have z 0.
 */
#include "engine/walls/VariableWidthClip.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plyvex {

namespace {

using ClipperLib_Z::ZPath;
using ClipperLib_Z::ZPaths;
using ClipperLib_Z::ZPoint;

// Leaves z out, and works in double because squared coordinate differences would soon overflow 32
// bits.
double planar_sq(const ZPoint& a, const ZPoint& b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return dx * dx + dy * dy;
}

// Width at pt on the edge start -> end, by its planar share of the edge.
int32_t interpolated_width(const ZPoint& start, const ZPoint& end, const ZPoint& pt) {
    // From width 400 to 500, a point a quarter of the way along gets 425. An edge without length
    // yields the start's width, and the clamp keeps the result between the two end widths.
    const double len2 = planar_sq(start, end);
    const double t = len2 > 0 ? std::clamp(std::sqrt(planar_sq(start, pt) / len2), 0.0, 1.0) : 0.0;
    return start.z + int32_t(t * (double(end.z) - start.z));
}

// Width of the subject where p comes nearest to it.
int32_t width_from_subject(const ZPath& subject, const ZPoint& p) {
    double best = std::numeric_limits<double>::infinity();
    int32_t width = 0;
    for (size_t i = 1; i < subject.size(); ++i) {
        const ZPoint& a = subject[i - 1];
        const ZPoint& b = subject[i];
        const double len2 = planar_sq(a, b);
        double t = 0;
        // A segment without length keeps t at 0 and is measured from its first point, which avoids
        // a division by zero.
        if (len2 > 0)
            t = std::clamp(((double(p.x) - a.x) * (double(b.x) - a.x) +
                            (double(p.y) - a.y) * (double(b.y) - a.y)) /
                               len2,
                           0.0, 1.0);
        const double fx = a.x + t * (double(b.x) - a.x), fy = a.y + t * (double(b.y) - a.y);
        const double d2 = (fx - p.x) * (fx - p.x) + (fy - p.y) * (fy - p.y);
        // The strict comparison lets the earlier segment win a tie, as at a vertex shared by two
        // segments.
        if (d2 < best) {
            best = d2;
            width = a.z + int32_t(t * (double(b.z) - a.z));
        }
    }
    return width;
}

} // namespace

ZPaths clip_variable_width_path(const ZPath& subject, const ZPaths& clip,
                                ClipperLib_Z::ClipType type) {
    ClipperLib_Z::Clipper clipper;
    clipper.crossing_callback = [](const ZPoint& e1bot, const ZPoint& e1top, const ZPoint& e2bot,
                                   const ZPoint& e2top, ZPoint& pt) {
        // The crossed edges can arrive in either order, so a positive z tells which one is the
        // subject. A clip outline with widths of its own would be mistaken for it.
        const bool first = e1bot.z > 0 || e1top.z > 0;
        pt.z = first ? interpolated_width(e1bot, e1top, pt) : interpolated_width(e2bot, e2top, pt);
    };
    clipper.AddPath(subject, ClipperLib_Z::PathRole::Subject, false);
    clipper.AddPaths(clip, ClipperLib_Z::PathRole::Clip, true);
    // Clipper hands back open paths through a tree, not as a plain list of paths.
    ClipperLib_Z::PolyTree tree;
    (void)clipper.execute_to_tree(type, tree, ClipperLib_Z::FillRule::NonZero,
                                  ClipperLib_Z::FillRule::NonZero);
    ZPaths out;
    ClipperLib_Z::flatten_polytree_to_paths(tree, out);
    // A cut exactly at a clip vertex gets no width from the sweep.
    if (subject.size() >= 2)
        for (ZPath& path : out)
            for (ZPoint& p : path)
                if (p.z == 0)
                    p.z = width_from_subject(subject, p);
    return out;
}

} // namespace Plyvex
