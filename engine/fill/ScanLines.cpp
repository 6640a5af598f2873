/*
 * Prepares a region for a sweep of vertical lines and cuts it. The constructor rotates and offsets
 * the outlines, cut_scan_lines crosses them with evenly spaced lines, and order_line followed by
 * validate_line brings each line into a strict pattern of low and high crossings. Contours are
 * numbered outer first, then inner, and that number decides a crossing's kind. Heights stay exact
 * fractions y_num / y_den while sorting, so rounding cannot change the order. Two users build on
 * this: one emits line segments, the other points on a grid.
 */
#include "engine/fill/ScanLines.hpp"

#include "engine/fill/Fill.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Plyvex {

namespace {

using Wide = __int128;

void rotate_polygons(Polygons& polygons, double c, double s) {
    for (Polygon& p : polygons)
        p.rotate_by(c, s);
}

[[noreturn]] void fail() {
    throw InfillFailedException("Infill failed");
}

// Exact comparison of two heights.
bool lower(const ScanCrossing& a, const ScanCrossing& b) {
    // Multiplied crosswise instead of divided; this keeps the order because denominators are
    // positive, and it needs 128 bits for a 64-bit numerator.
    const Wide left = Wide(a.y_num) * b.y_den;
    const Wide right = Wide(b.y_num) * a.y_den;
    if (left != right)
        return left < right;
    // Equal heights in a fixed order, so that every run cuts alike.
    return a.contour != b.contour ? a.contour < b.contour : a.edge < b.edge;
}

// The x extent of edge e: positive when the contour runs to the right there.
int64_t edge_extent(const Polygon& contour, size_t edge) {
    const Point& a = prev_point_wrapped(edge, contour.points);
    return int64_t(contour.points[edge].x) - a.x;
}

// Crossings of the edge a -> b (edge e of contour c) with the lines it spans.
void cut_edge(const Points& points, size_t c, size_t e, int64_t x0, int64_t spacing,
              ScanLines& lines) {
    const size_t n = points.size();
    const Point& a = prev_point_wrapped(e, points);
    const Point& b = points[e];
    const int64_t lo = std::min(a.x, b.x);
    const int64_t hi = std::max(a.x, b.x);
    // Division truncates towards zero, so each first guess is stepped until its line lies within
    // the edge: x0 = 0, spacing 10 and x from 12 to 35 give i0 = 1, moved to 2, and i1 = 4, moved
    // to 3, the lines at 20 and 30.
    int64_t i0 = (lo - x0) / spacing;
    while (x0 + i0 * spacing < lo)
        ++i0;
    i0 = std::max<int64_t>(i0, 0);
    int64_t i1 = (hi - x0 + spacing) / spacing;
    while (x0 + i1 * spacing > hi)
        --i1;
    // For an edge wholly to one side of the lines the limits leave i0 > i1, and nothing is cut.
    i1 = std::min<int64_t>(i1, int64_t(lines.size()) - 1);
    for (int64_t i = i0; i <= i1; ++i) {
        ScanLine& line = lines[size_t(i)];
        const int64_t x = line.x;
        ScanCrossing crossing;
        crossing.contour = c;
        crossing.edge = e;
        // An edge along the line gives no crossing itself; the edges before and after it give one
        // at each end.
        if (a.x == x && b.x == x)
            continue;
        if (a.x == x) {
            // A vertex only touching the line from one side is no crossing.
            const Point& before = points[(e + n - 2) % n];
            // A product of zero means the contour arrived along the line, and the crossing is kept
            // for order_line to merge. A vertex where the contour passes through is also recorded
            // twice, by the edge ending there and the one starting there.
            if ((before.x - x) * (b.x - x) > 0)
                continue;
            crossing.y_num = a.y;
        } else if (b.x == x) {
            const Point& after = points[(e + 1) % n];
            if ((after.x - x) * (a.x - x) > 0)
                continue;
            crossing.y_num = b.y;
        } else {
            const int64_t den = std::abs(int64_t(b.x) - a.x);
            crossing.y_den = uint32_t(den);
            // The height over the denominator den: on the edge from (0, 0) to (4, 2) the line x =
            // 1 gives 2 / 4.
            crossing.y_num =
                int64_t(Wide(int64_t(b.y) - a.y) * std::abs(x - a.x) + Wide(a.y) * den);
        }
        line.crossings.push_back(crossing);
    }
}

// Sorts a line, gives its crossings their kinds and merges the vertex
// crossings of a contour running along the line.
void order_line(const OffsetSweepRegion& region, ScanLine& line) {
    std::vector<ScanCrossing>& all = line.crossings;
    std::sort(all.begin(), all.end(), lower);
    // Compacts in place: kept never passes i, so a crossing is copied out before its slot can be
    // overwritten.
    size_t kept = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        ScanCrossing c = all[i];
        const bool inner = c.contour >= region.outer_count;
        const bool low = edge_extent(region.contour(c.contour), c.edge) > 0;
        c.kind = inner ? (low ? CrossingKind::InnerLow : CrossingKind::InnerHigh)
                       : (low ? CrossingKind::OuterLow : CrossingKind::OuterHigh);
        if (kept > 0) {
            ScanCrossing& last = all[kept - 1];
            // A crossing inside an edge has a denominator of at least 2, since a whole x lies
            // strictly between the ends, so 1 stands for a vertex.
            if (last.contour == c.contour && last.y_den == 1 && c.y_den == 1) {
                if (last.y_num == c.y_num)
                    continue;
                // Differing kinds both stay: the contour came to the line, ran along it and turned
                // back, which makes one end low and the other high.
                if (last.kind == c.kind) {
                    // Along a vertical run keep the lower low and the higher high.
                    if (!c.is_low())
                        last = c;
                    continue;
                }
            }
        }
        all[kept++] = c;
    }
    all.resize(kept);
}

// Accepts only intervals that open with OuterLow at an even index and close with OuterHigh at an
// odd one; inner crossings between them must begin with InnerLow and end with InnerHigh. Code that
// walks to the next outer crossing without a bounds check depends on this.
void validate_line(const ScanLine& line) {
    const std::vector<ScanCrossing>& c = line.crossings;
    if (c.size() % 2 != 0)
        fail();
    for (size_t i = 0; i < c.size();) {
        if (c[i].kind != CrossingKind::OuterLow)
            fail();
        size_t j = i + 1;
        if (j >= c.size())
            fail();
        if (c[j].kind != CrossingKind::InnerLow && c[j].kind != CrossingKind::OuterHigh)
            fail();
        bool skipped = false;
        while (j < c.size() && c[j].is_inner()) {
            ++j;
            skipped = true;
        }
        if (j >= c.size() || j % 2 == 0 || c[j].kind != CrossingKind::OuterHigh)
            fail();
        if (skipped && c[j - 1].kind != CrossingKind::InnerHigh)
            fail();
        i = j + 1;
    }
}

} // namespace

OffsetSweepRegion::OffsetSweepRegion(const ExPolygon& region, float angle, int32_t offset1,
                                     int32_t offset2)
    : source(region) {
    if (angle != 0.f)
        source.rotate_by_angle(angle);
    source.contour.drop_backtracking_vertices();
    drop_spikes_and_degenerate_polygons(source.holes);
    // offset1 is measured from the source, and inner is then made from outer by the difference:
    // offset1 = -10 and offset2 = -60 shrink outer by 50 more. With offset2 at 0 or above, inner
    // stays empty.
    if (offset1 != 0) {
        outer = offset_polygons(source, float(offset1), JoinType::Miter, 3.0);
    } else {
        outer.reserve(source.holes.size() + 1);
        outer.push_back(source.contour);
        outer.insert(outer.end(), source.holes.begin(), source.holes.end());
    }
    // All of outer in one offset: each path's own offset is united alone, and
    // grown holes can run into each other or out through the outline, so the
    // closing union over all of them is needed (it also picks where each ring
    // starts, which the edge numbers of the crossings see).
    if (offset2 < 0)
        inner = offset_polygons(outer, -float(int64_t(offset1) - offset2), JoinType::Miter, 3.0);
    // The least area grows with the square of offset2: -60 gives 36 square units.
    const double min_area = 0.01 * double(offset2) * double(offset2);
    drop_small_polygons(outer, min_area);
    drop_small_polygons(inner, min_area);
    drop_spikes_and_degenerate_polygons(outer);
    drop_spikes_and_degenerate_polygons(inner);
    // Counted after the last step that removes whole polygons, because order_line tells inner from
    // outer contours by outer_count.
    outer_count = outer.size();
    inner_count = inner.size();
    contour_count = outer_count + inner_count;
    for (Polygon& p : outer)
        p.drop_repeated_points();
    for (Polygon& p : inner)
        p.drop_repeated_points();
}

// Turns the finished outlines instead of offsetting again, so contour and edge numbers stay those
// of other.
OffsetSweepRegion::OffsetSweepRegion(const OffsetSweepRegion& other, float angle)
    : OffsetSweepRegion(other) {
    if (angle == 0.f)
        return;
    const double c = std::cos(double(angle));
    const double s = std::sin(double(angle));
    source.contour.rotate_by(c, s);
    rotate_polygons(source.holes, c, s);
    rotate_polygons(outer, c, s);
    rotate_polygons(inner, c, s);
}

int32_t ScanCrossing::rounded_y() const {
    // Rounds halves away from zero. The half takes the sign of the numerator because division
    // truncates: 7 / 2 gives 4 and -7 / 2 gives -4.
    const Wide half = y_den / 2;
    const Wide num = y_num < 0 ? Wide(y_num) - half : Wide(y_num) + half;
    return int32_t(num / y_den);
}

// spacing must be positive, as cut_edge divides by it. Throws when the crossings of a line do not
// form closed intervals.
ScanLines cut_scan_lines(const OffsetSweepRegion& region, size_t count, int32_t x0,
                         int32_t spacing) {
    ScanLines lines(count);
    for (size_t i = 0; i < count; ++i) {
        lines[i].index = i;
        lines[i].x = int32_t(int64_t(x0) + int64_t(i) * spacing);
    }
    if (count == 0)
        return lines;
    for (size_t c = 0; c < region.contour_count; ++c) {
        const Points& points = region.contour(c).points;
        if (points.size() < 2)
            continue;
        for (size_t e = 0; e < points.size(); ++e)
            cut_edge(points, c, e, x0, spacing, lines);
    }
    for (ScanLine& line : lines) {
        order_line(region, line);
        validate_line(line);
    }
    return lines;
}

int32_t scan_line_distance(double spacing, double density) {
    if (!(density > 0.))
        return 0;
    const double distance = spacing / mm_per_unit / density;
    // Negated so that NaN fails too; the upper bound keeps the cast to int32_t in range. A result
    // of 0 means no usable distance.
    if (!(distance >= 1. && distance <= double(int32_t(1) << 30)))
        return 0;
    return int32_t(distance);
}

int32_t scan_shift_units(float shift, int32_t distance) {
    const double units = std::trunc(double(shift) / mm_per_unit);
    if (!std::isfinite(units) || distance <= 0)
        return 0;
    // fmod keeps the sign, so a negative rest is lifted into 0 to distance - 1: -3 with distance
    // 10 gives 7.
    auto r = int32_t(std::fmod(units, double(distance)));
    return r < 0 ? r + distance : r;
}

int64_t align_to_grid(int64_t value, int64_t reference, int64_t spacing) {
    int64_t d = value - reference;
    // Rounds down to the grid for negative differences too: value -3, reference 0 and spacing 10
    // make d = -12, whose remainder -2 is taken off to give -10.
    if (d < 0)
        d += 1 - spacing;
    return reference + d - d % spacing;
}

void emit_scan_lines(const OffsetSweepRegion& region, Point& reference, double angle,
                     int32_t margin, int32_t spacing, int32_t shift, Polylines& out) {
    const BoundingBox box = region.source.contour.extents();
    const int64_t window_min = int64_t(box.min.x) + margin;
    const int64_t window_max = int64_t(box.max.x) - margin;
    int32_t shift_mod = shift % spacing;
    if (shift_mod < 0)
        shift_mod += spacing;
    // The caller's reference is moved left, even if no line is emitted afterwards: a shift of -3
    // at spacing 10 moves it by 7.
    reference.x = int32_t(int64_t(reference.x) - shift_mod);
    const int64_t min_x =
        std::min<int64_t>(box.min.x, align_to_grid(box.min.x, reference.x, spacing));
    // Rounded up, with no line on the right edge itself: from 0 to 30 at spacing 10 there are 3
    // lines, at 0, 10 and 20.
    const int64_t count = (int64_t(box.max.x) - min_x - 1 + spacing) / spacing;
    if (count <= 0 || min_x < std::numeric_limits<int32_t>::min())
        return;
    const ScanLines lines = cut_scan_lines(region, size_t(count), int32_t(min_x), spacing);
    const size_t first = out.size();
    for (const ScanLine& line : lines) {
        if (line.x < window_min)
            continue;
        // Lines come in increasing x, so the first one past the window ends the search.
        if (line.x > window_max)
            break;
        const std::vector<ScanCrossing>& cs = line.crossings;
        for (size_t i = 0; i < cs.size();) {
            // Only an outer pair with nothing between becomes a segment; intervals holding inner
            // crossings are stepped over.
            if (i + 1 < cs.size() && cs[i].kind == CrossingKind::OuterLow &&
                cs[i + 1].kind == CrossingKind::OuterHigh) {
                out.push_back(
                    Polyline({crossing_point(line, cs[i]), crossing_point(line, cs[i + 1])}));
                i += 2;
            } else {
                ++i;
            }
        }
    }
    // Only the segments added by this call are turned; what out held before keeps its frame.
    if (angle != 0.) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        for (size_t i = first; i < out.size(); ++i)
            out[i].rotate_by(c, s);
    }
}

Points sample_grid_points(const ExPolygon& region, int32_t step, const BoundingBox& box) {
    Points out;
    if (step <= 0)
        return out;
    // Zero offsets leave no inner contours, so the crossings alternate between entering and
    // leaving and can be read in pairs.
    const OffsetSweepRegion sweep(region, 0.f, 0, 0);
    const int64_t width = int64_t(box.max.x) + step - box.min.x - 1;
    const size_t count = width > 0 ? size_t(width / step) : 0;
    const ScanLines lines = cut_scan_lines(sweep, count, box.min.x, step);
    for (const ScanLine& line : lines) {
        for (size_t i = 0; i + 1 < line.crossings.size(); i += 2) {
            const int64_t lo = line.crossings[i].rounded_y();
            const int64_t hi = line.crossings[i + 1].rounded_y();
            // Starts at a multiple of step at or below lo, whatever its sign, and the test on y
            // drops those not above lo: lo = 7, hi = 25 and step 10 give 10 and 20. Points at the
            // rounded ends are left out.
            for (int64_t y = lo - lo % step - step; y < hi; y += step)
                if (y > lo)
                    out.emplace_back(line.x, int32_t(y));
        }
    }
    return out;
}

} // namespace Plyvex
