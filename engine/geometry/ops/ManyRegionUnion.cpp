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
bool outline_near_region(const SegmentGrid& grid, const BoundingBox& box, const BoundingBox& grown,
                         const Polygon& outline, bool convex) {
    const BoundingBox& area = grid.box();
    if (grown.max.x < area.min.x || grown.min.x > area.max.x || grown.max.y < area.min.y ||
        grown.min.y > area.max.y)
        return false;
    const int64_t r = grid.resolution();
    const auto cell = [&](int32_t v, int32_t lowest, uint64_t count) {
        const int64_t c = (int64_t(v) - lowest) / r;
        return uint64_t(std::clamp<int64_t>(c, 0, int64_t(count) - 1));
    };
    const uint64_t c0 = cell(grown.min.x, area.min.x, grid.columns());
    const uint64_t c1 = cell(grown.max.x, area.min.x, grid.columns());
    const uint64_t r0 = cell(grown.min.y, area.min.y, grid.rows());
    const uint64_t r1 = cell(grown.max.y, area.min.y, grid.rows());
    const double limit = double(reach) * double(reach);
    const std::vector<GridContour>& contours = grid.contours();
    std::optional<OutlineDisks> disks;
    for (uint64_t row = r0; row <= r1; ++row)
        for (uint64_t column = c0; column <= c1; ++column)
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
    // regions kept but where it covers those left out, stands in for them;
    // its own outline lies inside and adds nothing.
    ExPolygons kept;
    kept.reserve(regions.size());
    bool left_out = false;
    const double room = 4. * double(reach) * double(reach);
    for (size_t i = 0; i < regions.size(); ++i) {
        const ExPolygon& region = regions[i];
        if (region.contour.points.empty())
            continue;
        BoundingBox grown = boxes[i];
        grown.min -= Point(reach, reach);
        grown.max += Point(reach, reach);
        if (piece_area[i] > room &&
            !outline_near_region(grid, boxes[i], grown, region.contour, convex[i] != 0))
            left_out = true;
        else
            kept.push_back(region);
    }
    if (!left_out)
        return clip_union_expolygons(regions);
    const ExPolygons inner = offset_to_expolygons(estimate, -float(margin));
    kept.insert(kept.end(), inner.begin(), inner.end());
    return clip_union_expolygons(kept);
}

} // namespace Plyvex
