/*
 * Fills a region with upright lines in a frame turned by the fill angle, then turns the result
 * back. Every second line is tilted when there are gaps, so neighbouring ends come close and can
 * be linked into zig-zags. Lines are drawn over the box, clipped, lengthened and chained, then
 * joined where the link stays within the slightly grown region. The sizes of the current call are
 * kept in members.
 */
#include "engine/fill/FillLine.hpp"

#include "engine/fill/ScanLines.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"

#include <cmath>
#include <cstdlib>
#include <iterator>

namespace Plyvex {

namespace {

// Lines along vertical sides of the region survive the clip.
constexpr float line_clip_growth = 20000.f;
// Slack of the join window and of the right edge.
constexpr int64_t line_join_tolerance = 1000;
constexpr int64_t line_edge_epsilon = 100;

} // namespace

void FillLine::fill_region(const InfillParams& params, unsigned int, const FillDirection& direction,
                           ExPolygon region, Polylines& out) {
    const double angle = double(direction.first);
    const int32_t distance_0 = scan_line_distance(spacing, params.density);
    if (distance_0 == 0 || region.contour.points.size() < 3)
        return;
    region.rotate_by_angle(-angle);

    base_width = int32_t(spacing / mm_per_unit);
    line_distance = distance_0;
    join_reach = int32_t(std::min<int64_t>(2 * int64_t(distance_0), INT32_MAX));
    zigzag_offset = distance_0 - base_width;

    BoundingBox box = region.contour.extents();
    if (params.density > 0.9999f && !params.keep_spacing) {
        line_distance = fit_spacing_to_width(box.extent().x, line_distance);
        // The fitted distance is written back to spacing, so the adjusted value outlasts this
        // call.
        spacing = double(line_distance) * mm_per_unit;
    } else {
        Point reference = direction.second;
        // The reference point has to turn with the region, or the grid would not pass through it
        // in the turned frame.
        point_rotate_cos_sin(reference, std::cos(-angle), std::sin(-angle));
        box.min = Point(int32_t(align_to_grid(box.min.x, reference.x, line_distance)),
                        int32_t(align_to_grid(box.min.y, reference.y, line_distance)));
    }

    Polylines lines;
    int64_t i = 0;
    for (int64_t x = box.min.x; x <= int64_t(box.max.x) + line_edge_epsilon;
         x += line_distance, ++i) {
        // With distance 2000 and width 400 the offset is 1600: the line at x = 2000 runs from 400
        // at the bottom to 3600 at the top. It ends 400 from the line at 0 below and 400 from the
        // line at 4000 above.
        const int64_t o = i % 2 == 1 ? zigzag_offset : 0;
        lines.push_back(
            Polyline{Point(int32_t(x - o), box.min.y), Point(int32_t(x + o), box.max.y)});
    }
    lines = clip_intersect_polylines(lines, offset_polygons(region, line_clip_growth));

    // Both ends reach a little beyond the region along the line.
    const auto extra = int32_t(std::floor(float(base_width) * 0.3f + 0.5f));
    for (Polyline& line : lines) {
        Point& a = line.points.front();
        Point& b = line.points.back();
        Point& low = b.y < a.y ? b : a;
        Point& high = b.y < a.y ? a : b;
        low.y -= extra;
        high.y += extra;
    }

    // Lines already in out are not this call's; neither the joins nor the turn back may touch
    // them.
    const size_t first = out.size();
    if (params.joins_disabled() || lines.empty()) {
        if (!lines.empty()) {
            Polylines ordered = order_polylines_by_chaining(std::move(lines));
            out.insert(out.end(), std::make_move_iterator(ordered.begin()),
                       std::make_move_iterator(ordered.end()));
        }
    } else {
        // A link may leave the region by up to half a line width; with no grown outline, nothing
        // is joined.
        ExPolygons grown = offset_to_expolygons(region, float(base_width / 2));
        const ExPolygon joining = grown.empty() ? ExPolygon() : std::move(grown.front());
        Polylines ordered = order_polylines_by_chaining(std::move(lines));
        for (Polyline& line : ordered) {
            if (out.size() > first) {
                Polyline& last = out.back();
                const Point& p = last.points.back();
                const Point& q = line.points.front();
                const int64_t dx = std::llabs(int64_t(p.x) - q.x);
                const int64_t dy = std::llabs(int64_t(p.y) - q.y);
                if (dx >= int64_t(line_distance) - zigzag_offset - line_join_tolerance &&
                    dx <= int64_t(line_distance) + zigzag_offset + line_join_tolerance &&
                    dy <= join_reach && !joining.contour.points.empty() &&
                    joining.contains_line(Line(p, q))) {
                    // Appending keeps both end points, so the link from p to q becomes a segment
                    // of the line.
                    last.append_points(line.points);
                    continue;
                }
            }
            out.push_back(std::move(line));
        }
    }
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (size_t k = first; k < out.size(); ++k)
        out[k].rotate_by(c, s);
}

} // namespace Plyvex
