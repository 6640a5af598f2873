/*
 * Offsets a region by a separate distance at each vertex, in two stages. mitered_offset_per_vertex
 * first builds a raw path for an outline, which may cross itself; a union under the negative rule
 * then strips the loops that run the wrong way. The contour's path is cleaned inside a frame and
 * each hole's path without one, and the cleaned holes are subtracted from the cleaned contours.
 * Lists that are too short and points off the coordinate range end in an exception.
 */
#include "engine/geometry/ops/VariableOffset.hpp"

#include "engine/geometry/clipper/SweepGeometry.hpp"
#include "engine/geometry/ops/FramedUnion.hpp"
#include "engine/geometry/ops/PolyTreeOps.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {
namespace {

// Holds unit normals but also sums and skewed copies of them, so its length is not always 1.
struct Dir {
    double x = 0;
    double y = 0;
};

// Right-hand unit normal of the step from a to b (unscaled when a == b).
Dir right_normal(const Point& a, const Point& b) {
    const double ex = double(b.x) - double(a.x), ey = double(b.y) - double(a.y);
    const double len = std::sqrt(ex * ex + ey * ey);
    return len == 0 ? Dir{ey, -ex} : Dir{ey / len, -ex / len};
}

// Half away from zero, as the clipping engine rounds; a point off the engine's
// coordinate range is refused instead of wrapping.
void append_rounded(ClipperLib::Path& path, double x, double y) {
    const int64_t rx = ClipperEngine::round_wide(x), ry = ClipperEngine::round_wide(y);
    if (rx < ClipperEngine::coordinate_low || rx > ClipperEngine::coordinate_high ||
        ry < ClipperEngine::coordinate_low || ry > ClipperEngine::coordinate_high)
        throw ClipperLib::clipperException("Coordinate outside allowed range");
    path.emplace_back(int32_t(rx), int32_t(ry));
}

void append_offset(ClipperLib::Path& path, const Point& h, const Dir& n, double d) {
    append_rounded(path, h.x + d * n.x, h.y + d * n.y);
}

} // namespace

ClipperLib::Path mitered_offset_per_vertex(const Points& outline,
                                           const std::vector<float>& distances,
                                           double miter_limit) {
    ClipperLib::Path out;
    const size_t n = outline.size();
    if (distances.size() < n)
        throw InvalidArgument("mitered_offset_per_vertex: " + std::to_string(distances.size()) +
                              " distances for an outline of " + std::to_string(n) + " points");
    if (distances.size() < 3 || n == 0)
        return out;
    out.reserve(2 * n);

    // A miter reaches d * sqrt(2 / r) from its vertex, where r is 1 plus the cosine of the turn,
    // so r >= 2 / limit^2 keeps it within limit * d. A limit of 3 gives 2/9; limits of 2 and below
    // all act as 2.
    const double r_min = miter_limit > 2 ? 2 / (miter_limit * miter_limit) : 0.5;
    // With a largest distance of 1000, points within 5 units count as coinciding; skip is the
    // square, 25, to match squared_distance.
    const double largest = 0.005 * double(*std::max_element(distances.begin(), distances.end()));
    const double skip = largest * largest;

    // Closing vertex: the last one far enough from the first; those after it
    // coincide with the first and are not used.
    size_t last = n - 1;
    while (last > 0 && squared_distance(outline[0], outline[last]) <= skip)
        --last;
    if (last == 0)
        return out;

    // h is the current vertex and t its index, o the normal of the step arriving at h and b that
    // of the step leaving it. Each pass hands u and b on as the next h and o.
    Point h = outline[0];
    size_t t = 0;
    Dir o = right_normal(outline[last], h);
    for (;;) {
        size_t j = t + 1;
        while (j <= last && squared_distance(h, outline[j]) <= skip)
            ++j;
        Point u = outline[0];
        // When j runs past last, only points coinciding with h remain, so h is the final corner
        // and its outgoing step goes to the first point.
        if (t == last || j > last)
            t = last;
        else
            u = outline[j];
        const Dir b = right_normal(h, u);
        const double d = double(distances[t]);
        // The cross and dot product of the two unit normals are the sine and cosine of the turn; a
        // left turn has a positive sin_a. The clamp takes off rounding beyond 1.
        const double sin_a = std::clamp(o.x * b.y - b.x * o.y, -1.0, 1.0);
        const double cos_a = o.x * b.x + o.y * b.y;
        if (sin_a * d <= -1) {
            // The offset folds back here; the loop this leaves is removed by
            // the union that follows.
            append_offset(out, h, o, d);
            // Going back through h ties the two shifted edges together. Shrinking a
            // counter-clockwise square by 10 at its corner (0, 0) appends (10, 0), (0, 0), (0,
            // 10).
            out.push_back(h);
            append_offset(out, h, b, d);
        } else if (sin_a * d < 1 && cos_a > 0) {
            // The turn is so slight that both shifted edge ends nearly meet, and one point serves
            // for them. The test on cos_a keeps out a reversal, whose sine is near zero too.
            append_offset(out, h, o, d);
        } else {
            const double r = 1 + cos_a;
            if (r >= r_min) {
                // The sum of the normals over r lies on both shifted edges: normals (0, -1) and
                // (1, 0) with d = 10 give r = 1 and move h by (10, -10).
                append_offset(out, h, Dir{o.x + b.x, o.y + b.y}, d / r);
            } else {
                // Too sharp for a miter, so the corner is cut square to its bisector at distance
                // d. Each end slides along its shifted edge by d * q: a left turn of 160 degrees
                // gives q = tan 40 = 0.84.
                const double q = std::tan(std::atan2(sin_a, cos_a) / 4);
                append_offset(out, h, Dir{o.x - q * o.y, o.y + q * o.x}, d);
                append_offset(out, h, Dir{b.x + q * b.y, b.y - q * b.x}, d);
            }
        }
        if (t == last)
            break;
        t = j;
        h = u;
        o = b;
    }
    return out;
}

ClipperLib::Paths union_in_frame(const ClipperLib::Path& path, ClipperLib::FillRule fill,
                                 bool reverse) {
    ClipperLib::Paths out;
    if (path.empty())
        return out;
    ClipperLib::Clipper clipper;
    clipper.AddPath(path, ClipperLib::PathRole::Subject, true);
    add_surrounding_frame(clipper, fill == ClipperLib::FillRule::Positive);
    clipper.reverse_solution = reverse;
    ops::execute_checked(clipper, ClipperLib::ClipType::Union, out, fill, fill);
    // Relies on the union putting the frame's outline first; with another output order a real loop
    // would be dropped.
    if (!out.empty())
        out.erase(out.begin());
    return out;
}

ExPolygons offset_inward_per_vertex(const ExPolygon& region,
                                    const std::vector<std::vector<float>>& distances,
                                    double miter_limit) {
    if (distances.size() < 1 + region.holes.size())
        throw InvalidArgument("offset_inward_per_vertex: " + std::to_string(distances.size()) +
                              " distance lists for " + std::to_string(1 + region.holes.size()) +
                              " outlines");
    // The clockwise frame with the negative rule keeps what the offset
    // contour encloses counter-clockwise; reversed output restores the
    // contour's orientation.
    ClipperLib::Paths contours =
        union_in_frame(mitered_offset_per_vertex(region.contour.points, distances[0], miter_limit),
                       ClipperLib::FillRule::Negative, true);
    ClipperLib::Paths holes;
    holes.reserve(region.holes.size());
    for (size_t k = 0; k < region.holes.size(); ++k) {
        const ClipperLib::Path q =
            mitered_offset_per_vertex(region.holes[k].points, distances[k + 1], miter_limit);
        if (q.empty())
            continue;
        ClipperLib::Clipper clipper;
        clipper.AddPath(q, ClipperLib::PathRole::Subject, true);
        ClipperLib::Paths cleaned;
        // A clockwise hole winds -1, so the negative rule keeps it directly, without the frame
        // that the counter-clockwise contour needs.
        ops::execute_checked(clipper, ClipperLib::ClipType::Union, cleaned,
                             ClipperLib::FillRule::Negative, ClipperLib::FillRule::Negative);
        ops::append_paths_moving(holes, cleaned);
    }

    ExPolygons result;
    if (holes.empty()) {
        result.reserve(contours.size());
        for (ClipperLib::Path& c : contours)
            result.emplace_back(Polygon(std::move(c)));
        return result;
    }
    ClipperLib::Clipper clipper;
    clipper.add_paths(contours, ClipperLib::PathRole::Subject, true);
    clipper.add_paths(holes, ClipperLib::PathRole::Clip, true);
    // A tree records nesting, so a hole that stays inside a contour can be attached to it, while
    // one that reaches the edge just cuts into it.
    ClipperLib::PolyTree tree;
    ops::execute_checked(clipper, ClipperLib::ClipType::Difference, tree,
                         ClipperLib::FillRule::NonZero, ClipperLib::FillRule::NonZero);
    return ops::polytree_to_expolygons(tree);
}

} // namespace Plyvex
