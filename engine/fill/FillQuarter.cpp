/*
 * Fills a region with two perpendicular directions of paired line sets whose distance from each
 * other follows the height. configure stores the layer's height, origin and line sizes, and
 * fill_region relies on them. It converts the outer contour to micrometres in contour_um, has
 * half_pattern choose the shifts for each direction and line_set cut the lines, then scales the
 * lines back and clips them to the region.
 */
#include "engine/fill/FillQuarter.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex {

namespace {

// Scan-line index of x: floor((x - shift) / spacing).
int64_t quarter_scan_index(int64_t x, int64_t shift, int64_t spacing) {
    // Integer division truncates towards zero, so negative distances are rounded down by hand: at
    // a spacing of 10, both -1 and -10 give -1, and -11 gives -2.
    const int64_t d = x - shift;
    return d >= 0 ? d / spacing : -((-d + spacing - 1) / spacing);
}

Point quarter_rounded(double x, double y) {
    return Point(int32_t(std::lround(x)), int32_t(std::lround(y)));
}

} // namespace

void FillQuarter::configure(InfillPattern pattern_value, const Point& half_size,
                            const Point& offset, int32_t z, int32_t distance, int32_t width) {
    // base_angle is not touched here and keeps the value it had.
    pattern = int32_t(pattern_value);
    origin = half_size + offset;
    z_um = z;
    line_distance = distance;
    line_width = width;
}

void FillQuarter::fill_region(const InfillParams& params, unsigned int, const FillDirection&,
                              ExPolygon region, Polylines& out) {
    if (!(params.density > 0.f) || line_distance <= 0)
        return;
    if (pattern != int32_t(ipQuarterCubic) && pattern != int32_t(ipTetrahedral))
        return;
    Polygon contour;
    contour.points.reserve(region.contour.points.size());
    for (const Point& p : region.contour.points)
        contour.points.emplace_back(int32_t(std::lround(float(p.x) / 1000.f)),
                                    int32_t(std::lround(float(p.y) / 1000.f)));
    contour_um = {std::move(contour)};

    Polylines lines;
    half_pattern(0.f, 0, lines);
    // A phase of 0.5 adds one whole period to the height, which separates the two directions of
    // the quarter cubic pattern; with 0 both get the same shift.
    half_pattern(pattern == int32_t(ipQuarterCubic) ? 0.5f : 0.f, 90, lines);
    for (Polyline& line : lines)
        for (Point& p : line.points)
            p = Point(p.x * 1000, p.y * 1000);
    Polylines pieces = clip_intersect_polylines(lines, region);
    out.insert(out.end(), std::make_move_iterator(pieces.begin()),
               std::make_move_iterator(pieces.end()));
}

void FillQuarter::half_pattern(float phase, int32_t angle_offset, Polylines& lines) const {
    const int64_t period = 2 * int64_t(line_distance);
    if (period <= 0)
        return;
    // With a line distance of 5600 and z_um at 0, phase 0.5 gives a height of 11200 and a shift of
    // 7919, folded below to 3281. At a line width of 420 the clamps then allow 210 to 5390, so
    // phase 0 ends at 210. The lower limit is applied last and wins if the two cross.
    const float height = float(period) * phase * 2.f + float(z_um);
    int64_t shift = int64_t(std::trunc(double(height) * 0.7071067811865476)) % period;
    // Fold and clamp: the two sets stay between one line width and the
    // period less one line width apart.
    shift = std::min(shift, period - shift);
    shift = std::min(period / 2 - line_width / 2, shift);
    shift = std::max(shift, int64_t(line_width / 2));
    const float angle = base_angle + float(angle_offset);
    line_set(period, angle, shift, lines);
    line_set(period, angle, -shift, lines);
}

void FillQuarter::line_set(int64_t spacing, float angle_degrees, int64_t shift,
                           Polylines& lines) const {
    if (spacing <= 0 || contour_um.empty())
        return;
    // The contour is turned so that the lines run along y; each line is then a constant x, and its
    // ends are found as crossings with the edges.
    const double a = double(angle_degrees) * std::numbers::pi / 180.;
    const double c = std::cos(a);
    const double s = std::sin(a);
    if (origin != Point(0, 0))
        shift += int64_t(std::trunc(c * origin.x - s * origin.y));

    std::vector<Points> rotated;
    BoundingBox box;
    for (const Polygon& polygon : contour_um) {
        Points& points = rotated.emplace_back();
        points.reserve(polygon.points.size());
        for (const Point& p : polygon.points) {
            points.push_back(quarter_rounded(p.x * c - p.y * s, p.x * s + p.y * c));
            box.include(points.back());
        }
    }
    if (!box.defined)
        return;
    // Brings the shift to between 0 and the spacing without moving the grid: -210 at a spacing of
    // 11200 becomes 10990.
    const int64_t first_shift = shift >= 0 ? shift % spacing : spacing - (-shift) % spacing;
    const int64_t min_index = quarter_scan_index(box.min.x, first_shift, spacing);
    const int64_t max_index = quarter_scan_index(box.max.x, first_shift, spacing);
    std::vector<std::vector<int64_t>> crossings(size_t(max_index - min_index + 1));

    for (const Points& points : rotated) {
        if (points.empty())
            continue;
        Point p0 = points.back();
        for (const Point& p1 : points) {
            // Edges parallel to the scan lines are skipped; they would divide by zero below.
            if (p1.x != p0.x) {
                const int64_t i0 = quarter_scan_index(p0.x, first_shift, spacing);
                const int64_t i1 = quarter_scan_index(p1.x, first_shift, spacing);
                // An edge owns the scan lines right of its left end up to and including its right
                // end. With lines at multiples of 10, an edge from 10 to 30 crosses those at 20
                // and 30. A vertex lying on a line is thus counted once where the contour passes
                // through, and zero or two times where it turns back, which keeps the crossings in
                // pairs.
                const int64_t from = p0.x < p1.x ? i0 + 1 : i1 + 1;
                const int64_t to = p0.x < p1.x ? i1 : i0;
                for (int64_t i = from; i <= to; ++i) {
                    const int64_t x = i * spacing + first_shift;
                    const int64_t y =
                        p1.y + (x - p1.x) * (int64_t(p0.y) - p1.y) / (int64_t(p0.x) - p1.x);
                    crossings[size_t(i - min_index)].push_back(y);
                }
            }
            p0 = p1;
        }
    }

    const int64_t shortest = line_width / 5;
    int64_t x = min_index * spacing + first_shift;
    for (std::vector<int64_t>& ys : crossings) {
        if (x >= box.max.x)
            break;
        std::sort(ys.begin(), ys.end());
        // After sorting, the contour's inside lies between crossings 0 and 1, 2 and 3, and so on.
        for (size_t k = 0; k + 1 < ys.size(); k += 2) {
            if (ys[k + 1] - ys[k] < shortest)
                continue;
            const auto back = [&](int64_t y) {
                return quarter_rounded(double(x) * c + double(y) * s,
                                       -double(x) * s + double(y) * c);
            };
            lines.push_back(Polyline{back(ys[k]), back(ys[k + 1])});
        }
        x += spacing;
    }
}

} // namespace Plyvex
