/*
 * Finds the direction in which an island is best bridged between its supports, and the area such a
 * bridge covers. The constructor works out the supported pieces of the grown outline (edges) and
 * the overlap with the support (anchors). find_angle lays parallel test lines over the island for
 * each candidate direction, scores those with both ends on an anchor and stores the winner in
 * angle. covered_area then uses that angle, or one given by the caller, and builds its result from
 * vertical_strips.
 */
#include "engine/walls/BridgeDirectionFinder.hpp"

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/Line.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

struct BridgeCandidate {
    double angle;
    double coverage = 0;
    double max_length = 0;
};

// Directions have no sign, so angles about pi apart are parallel too. The tolerance is one degree
// plus a small margin, about 0.01755: 0.005 and 3.14 differ by 3.135, which is 0.0066 from pi, and
// count as parallel.
bool parallel(double a, double b) {
    const double tolerance = 0.017453292519943295 + 1e-4;
    const double d = std::abs(a - b);
    return d < tolerance || std::abs(d - std::numbers::pi) < tolerance;
}

bool inside_any(const ExPolygons& regions, const Point& p) {
    return std::any_of(regions.begin(), regions.end(),
                       [&p](const ExPolygon& r) { return r.contains_point(p, true); });
}

} // namespace

// Keeps the address of the support, not a copy, so the caller's regions must outlive any use of
// that pointer.
BridgeDirectionFinder::BridgeDirectionFinder(const ExPolygon& island, const ExPolygons& support_,
                                             int32_t spacing_)
    : areas{island}, support(&support_), spacing(spacing_) {
    const Polygons grown = offset_polygons(areas, float(spacing));
    edges =
        clip_intersect_polylines(polygons_to_closed_polylines(grown), expolygon_contours(*support));
    anchors = clip_intersect_expolygons(grown, offset_polygons(*support, 10.f));
}

std::vector<double> BridgeDirectionFinder::candidate_angles() const {
    std::vector<double> angles;
    for (int32_t i = 0; i * resolution <= std::numbers::pi; ++i)
        angles.push_back(i * resolution);
    for (const Polygon& ring : expolygons_to_polygons(areas))
        for (const Line& l : ring.to_lines())
            angles.push_back(l.direction_angle());
    // A closed piece has no chord from start to end, and so no direction to offer.
    for (const Polyline& edge : edges)
        if (edge.points.front() != edge.points.back())
            angles.push_back(Line(edge.points.front(), edge.points.back()).direction_angle());
    std::sort(angles.begin(), angles.end());
    std::vector<double> kept;
    // Compares with the last kept angle, not the previous one: of 0, 0.01 and 0.02 the second is
    // dropped and the third stays. This relies on the sorting above.
    for (double a : angles)
        if (kept.empty() || !parallel(a, kept.back()))
            kept.push_back(a);
    // An angle close to pi repeats one close to 0 at the other end of the list. The size check
    // stops a single angle from being compared with itself and removed.
    if (kept.size() > 1 && parallel(kept.back(), kept.front()))
        kept.pop_back();
    return kept;
}

bool BridgeDirectionFinder::find_angle(double preferred) {
    if (edges.empty() || anchors.empty() || spacing <= 0)
        return false;
    std::vector<BridgeCandidate> candidates;
    // A preferred angle of 0 means no preference; any other value is the only candidate.
    if (preferred != 0)
        candidates.push_back({preferred});
    else
        for (double a : candidate_angles())
            candidates.push_back({a});
    // Half a spacing puts the line ends inside the rim by which the anchors reach past the island,
    // so an end above support falls within an anchor.
    const Polygons clip_area = offset_polygons(areas, float(spacing * 0.5));
    for (BridgeCandidate& c : candidates) {
        // In the frame turned by -angle the test lines are horizontal; they are turned back before
        // clipping.
        const BoundingBox box = extents_of_expolygons_rotated(anchors, -c.angle);
        Lines lines;
        // The 64-bit counter can step past box.max.y without overflowing.
        for (int64_t y = box.min.y; y <= box.max.y; y += spacing)
            lines.emplace_back(point_rotated_by_angle(Point(box.min.x, int32_t(y)), c.angle),
                               point_rotated_by_angle(Point(box.max.x, int32_t(y)), c.angle));
        // Clipping can split a line at holes and notches, and each piece needs an anchor at both
        // ends to count.
        for (const Line& l : clip_intersect_lines(ops::ClipType::Intersection, lines, clip_area)) {
            if (!inside_any(anchors, l.a) || !inside_any(anchors, l.b))
                continue;
            const double length = l.euclidean_length();
            c.coverage += length;
            c.max_length = std::max(c.max_length, length);
        }
    }
    // Without any anchored line the stored angle stays as it was.
    if (std::none_of(candidates.begin(), candidates.end(),
                     [](const BridgeCandidate& c) { return c.coverage != 0; }))
        return false;
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const BridgeCandidate& a, const BridgeCandidate& b) { return a.coverage > b.coverage; });
    size_t best = 0;
    // Among directions with nearly equal coverage the one with the shorter longest line wins. The
    // gap is measured from the current best: with spacing 400 and coverages 10000, 9800 and 9500,
    // the third is still considered once the second has become best.
    for (size_t i = 1;
         i < candidates.size() && candidates[best].coverage - candidates[i].coverage < spacing; ++i)
        if (candidates[i].max_length < candidates[best].max_length)
            best = i;
    angle = candidates[best].angle;
    if (angle >= std::numbers::pi)
        angle -= std::numbers::pi;
    return true;
}

Polygons BridgeDirectionFinder::covered_area(double at_angle) const {
    const double a = at_angle == -1 ? angle : at_angle;
    if (a == -1)
        return {};
    // Turns the bridging direction upright, so that the strips run along the bridge lines.
    const double turn = std::numbers::pi / 2 - a;
    Polygons anchor_rings = expolygons_to_polygons(anchors);
    for (Polygon& p : anchor_rings)
        p.rotate_about(turn, Point(0, 0));
    const int32_t q = spacing / 4;
    Polygons kept;
    for (ExPolygon area : areas) {
        area.rotate_by_angle(turn);
        for (const ExPolygon& grown : offset_to_expolygons(area, float(spacing * 0.5)))
            for (Polygon& strip : vertical_strips(grown, spacing)) {
                // Fewer than two anchor pieces means the strip is not held at two places, so it is
                // left out.
                const Polygons pieces = clip_intersect(strip, anchor_rings);
                if (pieces.size() < 2)
                    continue;
                int32_t min_y = INT32_MAX, max_y = INT32_MIN;
                for (const Polygon& piece : pieces) {
                    const int32_t y = piece.extents().midpoint().y;
                    min_y = std::min(min_y, y);
                    max_y = std::max(max_y, y);
                }
                // The box is taken before the points move, since the tests below compare against
                // the original sides.
                const BoundingBox sbox = strip.extents();
                const int32_t min_x = sbox.min.x, max_x = sbox.max.x;
                const int32_t mid = (min_x + max_x) / 2;
                // The ends are pulled in to the middles of the outermost anchor pieces, and the
                // sides are pushed out to close the gaps between strips. With spacing 400, strips
                // at 100..300 and 500..700 become -1..401 and 399..801, so they overlap and the
                // union joins them.
                for (Point& p : strip.points) {
                    p.y = std::clamp(p.y, min_y, max_y);
                    if (p.x > min_x - q - 1 && p.x < mid)
                        p.x = min_x - q - 1;
                    else if (p.x > mid && p.x < max_x + q + 1)
                        p.x = max_x + q + 1;
                }
                kept.push_back(std::move(strip));
            }
    }
    Polygons out = clip_union(kept);
    for (Polygon& p : out)
        p.rotate_about(-turn, Point(0, 0));
    return out;
}

Polygons vertical_strips(const ExPolygon& region, int32_t spacing) {
    Points all = region.contour.points;
    for (const Polygon& h : region.holes)
        all.insert(all.end(), h.points.begin(), h.points.end());
    if (all.empty() || spacing <= 0)
        return {};
    BoundingBox box;
    for (const Point& p : all)
        box.include(p);
    const int32_t x0 = box.min.x, x1 = box.max.x;
    std::vector<int32_t> cuts;
    // Stops half a spacing before the right side, so that no sliver is left over: a width of 900
    // with spacing 400 gives cuts at 0, 400 and 900. A region no wider than half a spacing gets
    // one cut and no strip.
    for (int64_t x = x0; x < x1 - int32_t(spacing * 0.5); x += spacing)
        cuts.push_back(int32_t(x));
    cuts.push_back(x1);
    Polygons out;
    const Polygons rings = expolygons_to_polygons({region});
    for (size_t i = 1; i < cuts.size(); ++i) {
        if (cuts[i] == cuts[i - 1])
            continue;
        // A quarter spacing is left free on each side, which keeps neighbouring strips apart;
        // covered_area widens them again by that much and one unit more.
        const Polygon rect({{cuts[i - 1] + spacing / 4, box.min.y},
                            {cuts[i] - spacing / 4, box.min.y},
                            {cuts[i] - spacing / 4, box.max.y},
                            {cuts[i - 1] + spacing / 4, box.max.y}});
        const Polygons pieces = clip_intersect(rect, rings);
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
    return out;
}

} // namespace Plyvex
