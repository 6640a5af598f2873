#include "engine/geometry/ops/ManyRegionUnion.hpp"

#include "engine/geometry/SegmentDistance.hpp"
#include "engine/geometry/SegmentGrid.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/ops/SegmentCrossingVisitor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace Plyvex {
namespace {

// Fewer regions than this are united as they are.
constexpr size_t few_regions = 64;
// Regions united at once while the inner estimate is made.
constexpr size_t estimate_batch = 8;
// The estimate stands in for the regions left out shrunk by this (scaled:
// 10 um, thousands of times any rounding of the sweeps).
constexpr int32_t margin = 10000;
// Regions that come this close to the estimate's outline are kept: beyond
// the shrink, a mitred corner of it may cut up to three times as deep.
constexpr int32_t reach = 5 * margin;
// Cells of the grid over the estimate's outline (scaled: 1 mm).
constexpr int32_t grid_cell = 1000000;
// Points kept of a convex outline for its inner estimate.
constexpr size_t estimate_points = 16;

bool is_convex_ccw(const Points& points) {
    const size_t n = points.size();
    if (n < 3)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % n];
        const Point& c = points[(i + 2) % n];
        const int64_t cross =
            int64_t(b.x - a.x) * int64_t(c.y - b.y) - int64_t(b.y - a.y) * int64_t(c.x - b.x);
        if (cross < 0)
            return false;
    }
    return true;
}

// Inside the region: a convex outline's every few points span a polygon
// within it; any other region stands for itself. `convex`: whether the
// region has no hole and a convex counter-clockwise outline.
ExPolygon inner_estimate(const ExPolygon& region, bool convex) {
    const Points& points = region.contour.points;
    if (!convex || points.size() <= 2 * estimate_points)
        return region;
    ExPolygon out;
    const size_t step = points.size() / estimate_points;
    out.contour.points.reserve(points.size() / step + 1);
    for (size_t i = 0; i < points.size(); i += step)
        out.contour.points.push_back(points[i]);
    return out;
}

ExPolygons estimate_union(const ExPolygons& pieces, size_t lo, size_t hi) {
    if (hi - lo <= estimate_batch)
        return clip_union_expolygons(
            ExPolygons(pieces.begin() + ptrdiff_t(lo), pieces.begin() + ptrdiff_t(hi)));
    const size_t mid = lo + (hi - lo) / 2;
    return clip_union_expolygons(estimate_union(pieces, lo, mid), estimate_union(pieces, mid, hi));
}

// Orders boxes along a Z curve through their centres, so that batches of
// neighbours in the order are neighbours on the plane.
uint64_t z_order(const BoundingBox& box) {
    const auto x = uint32_t(int64_t(box.min.x / 2) + int64_t(box.max.x / 2) + (int64_t(1) << 31));
    const auto y = uint32_t(int64_t(box.min.y / 2) + int64_t(box.max.y / 2) + (int64_t(1) << 31));
    uint64_t out = 0;
    for (int bit = 0; bit < 32; ++bit)
        out |=
            (uint64_t((x >> bit) & 1) << (2 * bit)) | (uint64_t((y >> bit) & 1) << (2 * bit + 1));
    return out;
}

BoundingBox outline_box(const Points& points) {
    BoundingBox box;
    box.min = box.max = points.front();
    for (const Point& p : points) {
        box.min = Point(std::min(box.min.x, p.x), std::min(box.min.y, p.y));
        box.max = Point(std::max(box.max.x, p.x), std::max(box.max.y, p.y));
    }
    return box;
}

// Whether the closed segment meets the closed box.
bool segment_meets_box(const Point& a, const Point& b, const BoundingBox& box) {
    if (std::max(a.x, b.x) < box.min.x || std::min(a.x, b.x) > box.max.x ||
        std::max(a.y, b.y) < box.min.y || std::min(a.y, b.y) > box.max.y)
        return false;
    // The segment's line leaves every corner on one side: it passes by.
    const auto side = [&](int32_t x, int32_t y) {
        const int64_t cross =
            int64_t(b.x - a.x) * int64_t(y - a.y) - int64_t(b.y - a.y) * int64_t(x - a.x);
        return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
    };
    const int s0 = side(box.min.x, box.min.y);
    const int s1 = side(box.max.x, box.min.y);
    const int s2 = side(box.max.x, box.max.y);
    const int s3 = side(box.min.x, box.max.y);
    return !((s0 > 0 && s1 > 0 && s2 > 0 && s3 > 0) || (s0 < 0 && s1 < 0 && s2 < 0 && s3 < 0));
}

// Circles round a point that bound an outline from outside and, for a convex
// one around it, from inside (radius 0 when not): most segments are settled
// by their distance to the centre.
struct OutlineDisks {
    double cx = 0, cy = 0;
    double outer = 0;
    double inner = 0;
};

OutlineDisks outline_disks(const Polygon& outline, const BoundingBox& box, bool convex) {
    OutlineDisks out;
    out.cx = 0.5 * (double(box.min.x) + double(box.max.x));
    out.cy = 0.5 * (double(box.min.y) + double(box.max.y));
    const Points& points = outline.points;
    double outer = 0;
    double inner = convex ? std::numeric_limits<double>::max() : 0.;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        const double dx = double(p.x) - out.cx;
        const double dy = double(p.y) - out.cy;
        outer = std::max(outer, dx * dx + dy * dy);
        if (convex) {
            const Point& q = points[(i + 1) % points.size()];
            const double ex = double(q.x) - double(p.x);
            const double ey = double(q.y) - double(p.y);
            const double length = std::hypot(ex, ey);
            // Left of every edge of a counter-clockwise outline: inside.
            const double left = length > 0 ? (ex * -dy - ey * -dx) / length : 0.;
            inner = std::min(inner, left);
        }
    }
    out.outer = std::sqrt(outer);
    out.inner = std::max(0., inner);
    return out;
}

double centre_segment_distance(const OutlineDisks& disks, const Point& a, const Point& b) {
    const double ax = double(a.x) - disks.cx, ay = double(a.y) - disks.cy;
    const double ex = double(b.x) - double(a.x), ey = double(b.y) - double(a.y);
    const double length2 = ex * ex + ey * ey;
    const double t = length2 > 0 ? std::clamp(-(ax * ex + ay * ey) / length2, 0., 1.) : 0.;
    return std::hypot(ax + t * ex, ay + t * ey);
}

// Whether the segment comes within sqrt(limit) of the outline or lies inside it.
bool segment_near_outline(const Point& a, const Point& b, const Polygon& outline, double limit) {
    const Points& points = outline.points;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        const Point& q = points[(i + 1) % points.size()];
        if (point_segment_sq_distance(p, a, b) < limit ||
            point_segment_sq_distance(a, p, q) < limit ||
            point_segment_sq_distance(b, p, q) < limit || segments_cross(a, b, p, q))
            return true;
    }
    return outline.contains_point(a, true);
}

// Whether any outline segment of the grid comes within the reach of the
// region's outline or into it (`box`: the outline's box, `grown`: that box
// grown by the reach). The outline's disks are measured once a segment comes
// into the grown box: most regions lie where no segment passes.
// The grid's cells a box covers, clamped to the grid; false where the box
// lies off it.
struct CellSpan {
    uint64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
};

bool cells_over(const SegmentGrid& grid, const BoundingBox& box, CellSpan& span) {
    const BoundingBox& area = grid.box();
    if (box.max.x < area.min.x || box.min.x > area.max.x || box.max.y < area.min.y ||
        box.min.y > area.max.y)
        return false;
    const int64_t r = grid.resolution();
    const auto cell = [&](int32_t v, int32_t lowest, uint64_t count) {
        const int64_t c = (int64_t(v) - lowest) / r;
        return uint64_t(std::clamp<int64_t>(c, 0, int64_t(count) - 1));
    };
    span.c0 = cell(box.min.x, area.min.x, grid.columns());
    span.c1 = cell(box.max.x, area.min.x, grid.columns());
    span.r0 = cell(box.min.y, area.min.y, grid.rows());
    span.r1 = cell(box.max.y, area.min.y, grid.rows());
    return true;
}

bool outline_near_region(const SegmentGrid& grid, const BoundingBox& box, const BoundingBox& grown,
                         const Polygon& outline, bool convex) {
    CellSpan span;
    if (!cells_over(grid, grown, span))
        return false;
    const double limit = double(reach) * double(reach);
    const std::vector<GridContour>& contours = grid.contours();
    std::optional<OutlineDisks> disks;
    for (uint64_t row = span.r0; row <= span.r1; ++row)
        for (uint64_t column = span.c0; column <= span.c1; ++column)
            for (const auto& [contour, segment] : grid.cell_entries(row, column)) {
                const GridContour& c = contours[contour];
                const Point& a = c.point(segment);
                const Point& b = c.segment_end(segment);
                if (!segment_meets_box(a, b, grown))
                    continue;
                if (!disks)
                    disks = outline_disks(outline, box, convex);
                // A unit of slack each way covers the doubles' rounding.
                const double d = centre_segment_distance(*disks, a, b);
                if (d > disks->outer + reach + 1)
                    continue;
                if (d + 1 < disks->inner || segment_near_outline(a, b, outline, limit))
                    return true;
            }
    return false;
}

// Whether any outline segment of the grid comes closer to the point than
// `radius`.
bool outline_near_point(const SegmentGrid& grid, const Point& p, double radius) {
    const auto r = int32_t(std::ceil(radius));
    CellSpan span;
    if (!cells_over(grid, BoundingBox(p - Point(r, r), p + Point(r, r)), span))
        return false;
    const double limit = radius * radius;
    const std::vector<GridContour>& contours = grid.contours();
    for (uint64_t row = span.r0; row <= span.r1; ++row)
        for (uint64_t column = span.c0; column <= span.c1; ++column)
            for (const auto& [contour, segment] : grid.cell_entries(row, column)) {
                const GridContour& c = contours[contour];
                if (point_segment_sq_distance(p, c.point(segment), c.segment_end(segment)) < limit)
                    return true;
            }
    return false;
}

bool inside_convex_ccw(const Points& points, const Point& p) {
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % points.size()];
        if (int64_t(b.x - a.x) * int64_t(p.y - a.y) - int64_t(b.y - a.y) * int64_t(p.x - a.x) < 0)
            return false;
    }
    return true;
}

// The estimate's outlines by the cells of its grid, and their boxes.
struct EstimateOutlines {
    const SegmentGrid& grid;
    std::vector<BoundingBox> boxes;

    explicit EstimateOutlines(const SegmentGrid& g) : grid(g) {
        for (const GridContour& c : grid.contours()) {
            BoundingBox box;
            box.min = box.max = *c.begin;
            for (const Point* p = c.begin; p != c.end; ++p) {
                box.min = Point(std::min(box.min.x, p->x), std::min(box.min.y, p->y));
                box.max = Point(std::max(box.max.x, p->x), std::max(box.max.y, p->y));
            }
            boxes.push_back(box);
        }
    }

    // Whether the cap, a convex counter-clockwise stretch of a kept outline
    // closed by its chord, whose every point lies farther from the outlines
    // than the reach and half its longest edge, has an outline within the
    // reach or inside it. Its edges but the chord lie that far from every
    // outline, so an outline comes near only across or beside the chord,
    // or lies wholly inside.
    bool near_cap(const Points& cap) const {
        const Point& a = cap.back();
        const Point& b = cap.front();
        const BoundingBox box = outline_box(cap);
        BoundingBox grown = box;
        grown.min -= Point(reach, reach);
        grown.max += Point(reach, reach);
        CellSpan span;
        if (!cells_over(grid, grown, span))
            return false;
        const double limit = double(reach) * double(reach);
        const std::vector<GridContour>& contours = grid.contours();
        for (uint64_t row = span.r0; row <= span.r1; ++row)
            for (uint64_t column = span.c0; column <= span.c1; ++column)
                for (const auto& [contour, segment] : grid.cell_entries(row, column)) {
                    const GridContour& c = contours[contour];
                    const Point& p = c.point(segment);
                    const Point& q = c.segment_end(segment);
                    if (point_segment_sq_distance(p, a, b) < limit ||
                        point_segment_sq_distance(q, a, b) < limit ||
                        point_segment_sq_distance(a, p, q) < limit ||
                        point_segment_sq_distance(b, p, q) < limit || segments_cross(a, b, p, q))
                        return true;
                    const BoundingBox& whole = boxes[contour];
                    if (whole.min.x >= box.min.x && whole.max.x <= box.max.x &&
                        whole.min.y >= box.min.y && whole.max.y <= box.max.y &&
                        inside_convex_ccw(cap, p))
                        return true;
                }
        return false;
    }
};

// The convex region kept without the stretches of its outline that lie deep
// inside the estimate, each cut off along the chord between its ends: a cap
// that no outline of the estimate comes near or into, holding a point of the
// region's piece, lies that far inside the estimate, and the estimate shrunk
// stands in for it as for the regions left out. Most of a kept circle lies
// under its neighbours, and the union's crossings follow the points it is
// given. False where nothing is cut off.
bool cut_deep_caps(const ExPolygon& region, const EstimateOutlines& outlines, ExPolygon& out) {
    const Points& points = region.contour.points;
    const size_t n = points.size();
    // Any run this long holds a point of the piece (every step-th one).
    const size_t shortest = std::max<size_t>(n / estimate_points, 3);
    int64_t longest = 0;
    for (size_t i = 0; i < n; ++i) {
        const Point& p = points[i];
        const Point& q = points[(i + 1) % n];
        const int64_t dx = int64_t(q.x) - p.x, dy = int64_t(q.y) - p.y;
        longest = std::max(longest, dx * dx + dy * dy);
    }
    // A unit of slack covers the doubles' rounding.
    const double deep_beyond = double(reach) + 0.5 * std::sqrt(double(longest)) + 1;
    std::vector<uint8_t> deep(n);
    size_t start = n;
    for (size_t i = 0; i < n; ++i) {
        deep[i] = outline_near_point(outlines.grid, points[i], deep_beyond) ? 0 : 1;
        if (!deep[i])
            start = i;
    }
    // Wholly deep yet kept: an outline passes inside it between its points.
    if (start == n)
        return false;
    std::vector<uint8_t> cut(n, 0);
    bool any = false;
    Points cap;
    // From a point that is not deep round to it, run by run.
    for (size_t k = 1; k < n;) {
        if (!deep[(start + k) % n]) {
            ++k;
            continue;
        }
        size_t length = 0;
        while (k + length < n && deep[(start + k + length) % n])
            ++length;
        if (length >= shortest) {
            cap.clear();
            for (size_t j = 0; j < length; ++j)
                cap.push_back(points[(start + k + j) % n]);
            if (!outlines.near_cap(cap)) {
                for (size_t j = 1; j + 1 < length; ++j)
                    cut[(start + k + j) % n] = 1;
                any = true;
            }
        }
        k += length;
    }
    if (!any)
        return false;
    out = ExPolygon();
    out.contour.points.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (!cut[i])
            out.contour.points.push_back(points[i]);
    return true;
}

} // namespace

ExPolygons clip_union_many(const ExPolygons& regions) {
    // Outlines turning the other way would take area away under the positive
    // fill: then leaving one out is no longer safe.
    if (regions.size() < few_regions ||
        std::any_of(regions.begin(), regions.end(), [](const ExPolygon& region) {
            return !region.contour.points.empty() && region.contour.signed_area() <= 0;
        }))
        return clip_union_expolygons(regions);
    std::vector<size_t> order;
    order.reserve(regions.size());
    std::vector<BoundingBox> boxes(regions.size());
    std::vector<uint64_t> keys(regions.size());
    for (size_t i = 0; i < regions.size(); ++i)
        if (!regions[i].contour.points.empty()) {
            boxes[i] = outline_box(regions[i].contour.points);
            keys[i] = z_order(boxes[i]);
            order.push_back(i);
        }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return keys[a] < keys[b]; });

    // An estimate inside the union: each piece lies inside its region, so
    // whatever the estimate's sweeps round, its outline stays within the
    // union's but for a unit.
    std::vector<uint8_t> convex(regions.size(), 0);
    for (const size_t i : order)
        convex[i] = regions[i].holes.empty() && is_convex_ccw(regions[i].contour.points);
    ExPolygons pieces;
    pieces.reserve(order.size());
    std::vector<double> piece_area(regions.size(), 0.);
    for (const size_t i : order) {
        pieces.push_back(inner_estimate(regions[i], convex[i] != 0));
        piece_area[i] = pieces.back().contour.signed_area();
    }
    const ExPolygons estimate = estimate_union(pieces, 0, pieces.size());
    pieces = ExPolygons();
    SegmentGrid grid;
    grid.build_from_expolygons(estimate, grid_cell);

    // A region whose piece has room inside and that no outline of the
    // estimate comes near or into lies that far inside the estimate: the
    // union's outline is elsewhere. The estimate shrunk, which lies in the
    // regions kept but where it covers those left out (and the caps cut off
    // those kept), stands in for them; its own outline lies inside and adds
    // nothing.
    ExPolygons kept;
    kept.reserve(regions.size());
    bool stood_in = false;
    const double room = 4. * double(reach) * double(reach);
    const EstimateOutlines outlines(grid);
    ExPolygon cut;
    for (size_t i = 0; i < regions.size(); ++i) {
        const ExPolygon& region = regions[i];
        if (region.contour.points.empty())
            continue;
        BoundingBox grown = boxes[i];
        grown.min -= Point(reach, reach);
        grown.max += Point(reach, reach);
        const bool roomy = piece_area[i] > room;
        if (roomy && !outline_near_region(grid, boxes[i], grown, region.contour, convex[i] != 0)) {
            stood_in = true;
        } else if (roomy && convex[i] && region.contour.points.size() > 2 * estimate_points &&
                   cut_deep_caps(region, outlines, cut)) {
            kept.push_back(std::move(cut));
            stood_in = true;
        } else {
            kept.push_back(region);
        }
    }
    if (!stood_in)
        return clip_union_expolygons(regions);
    const ExPolygons inner = offset_to_expolygons(estimate, -float(margin));
    kept.insert(kept.end(), inner.begin(), inner.end());
    return clip_union_expolygons(kept);
}

} // namespace Plyvex
