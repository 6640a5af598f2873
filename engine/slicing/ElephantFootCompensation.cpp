/*
 * Moves each region's outlines inwards by an amount chosen point by point. A region is simplified
 * and put into a segment grid; its contour and holes are then resampled in turn, measured for free
 * distance, mapped to offsets of zero or less, smoothed and passed to one variable offset. The
 * marks from resampling tie inserted points back to the grid's input points, so they must belong
 * to the outline being measured.
 */
#include "engine/slicing/ElephantFootCompensation.hpp"

#include "engine/geometry/ops/VariableOffset.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex {
namespace {

// 1e-4 mm in scaled units: margin of the size test, simplification
// tolerance, grid box margin and inner-side distance margin.
constexpr double epsilon = 1e-4 / 1e-6;
constexpr double resample_step = 500000.;
constexpr double grid_cell_factor = 0.7;
constexpr double min_area_factor = 5.;
constexpr float smoothing_band = 400000.f;
constexpr float smoothing_strength = 0.3f;
constexpr size_t smoothing_passes = 3;
constexpr double offset_miter_limit = 2.;

// Cross product, positive when b lies left of the line from o through a. Widening before
// subtracting keeps differences of 32-bit coordinates from overflowing.
int64_t turn(const Point& o, const Point& a, const Point& b) {
    return (int64_t(a.x) - o.x) * (int64_t(b.y) - o.y) -
           (int64_t(a.y) - o.y) * (int64_t(b.x) - o.x);
}

// Whether p lies on the material side of the corner at vertex i: left of
// both edges at a convex corner, left of either at a reflex one.
bool inside_corner(const GridContour& outline, size_t i, const Point& p) {
    const Point& prev = outline.predecessor(i);
    const Point& vertex = outline.point(i);
    const Point& next = outline.segment_end(i);
    const bool left_in = turn(prev, vertex, p) > 0;
    const bool left_out = turn(vertex, next, p) > 0;
    // Declared only after the two calls above, since this local hides the function of the same
    // name. A straight corner gives 0 and takes the reflex branch, where either edge suffices.
    const int64_t turn = (int64_t(vertex.x) - prev.x) * (int64_t(next.y) - vertex.y) -
                         (int64_t(vertex.y) - prev.y) * (int64_t(next.x) - vertex.x);
    return turn > 0 ? left_in && left_out : left_in || left_out;
}

// Arc position of vertex s of the outline the marks describe: the mark of
// the input point s itself (the last input point sits at 0).
double vertex_arc_position(const std::vector<ResampleMark>& marks, size_t s) {
    const auto it = std::partition_point(marks.begin(), marks.end(), [s](const ResampleMark& m) {
        return m.source_index < s || (m.source_index == s && m.interpolated);
    });
    return it == marks.end() ? marks.back().arc_position : it->arc_position;
}

// The value `band` away from point i walking in direction `step` (+1 or
// -1), interpolated on the segment that reaches past it.
float value_at_band(const Points& points, const std::vector<float>& values, size_t i, int step,
                    float band) {
    const size_t n = points.size();
    const auto advance = [&](size_t k) { return step > 0 ? (k + 1) % n : (k + n - 1) % n; };
    const auto length = [&](size_t a, size_t b) {
        const float dx = float(points[b].x) - float(points[a].x);
        const float dy = float(points[b].y) - float(points[a].y);
        return std::sqrt(dx * dx + dy * dy);
    };
    size_t current = i;
    size_t next = advance(current);
    float walked = length(current, next);
    if (walked >= band)
        return values[next];
    for (;;) {
        current = next;
        next = advance(current);
        if (next == i)
            return values[current];
        const float segment = length(current, next);
        // The distance walked never exceeds the band here, so a segment passing this test has
        // positive length and the division is defined. With band 400,000, walked 300,000 and
        // segment 200,000, w is 0.5.
        if (walked + segment > band) {
            const float w = (band - walked) / segment;
            return values[current] + (values[next] - values[current]) * w;
        }
        walked += segment;
    }
}

} // namespace

Points resample_outline(const Points& points, double max_segment_length,
                        std::vector<ResampleMark>& marks) {
    marks.clear();
    Points out;
    if (points.size() < 3)
        return out;
    // Starting from the last point makes the closing segment the first one handled, so the final
    // mark ends up holding the full perimeter.
    Point prev = points.back();
    for (size_t k = 0; k < points.size(); ++k) {
        const Point& p = points[k];
        const double vx = double(p.x) - prev.x;
        const double vy = double(p.y) - prev.y;
        const double len = std::sqrt(vx * vx + vy * vy);
        // A segment of 1,200,000 with a limit of 500,000 becomes three pieces of 400,000; a
        // zero-length one still counts as one piece, so every input point keeps its mark.
        const uint64_t n = std::max<uint64_t>(1, uint64_t(std::ceil(len / max_segment_length)));
        const double step = len / double(n);
        for (uint64_t j = 1; j < n; ++j) {
            const double f = double(j) / double(n);
            out.emplace_back(int32_t(double(prev.x) + vx * f), int32_t(double(prev.y) + vy * f));
            marks.push_back({k, true, step});
        }
        out.push_back(p);
        marks.push_back({k, false, step});
        prev = p;
    }
    for (size_t k = 1; k < marks.size(); ++k)
        marks[k].arc_position += marks[k - 1].arc_position;
    return out;
}

std::vector<float> free_distances_along_outline(const SegmentGrid& grid, size_t outline_index,
                                                const Points& points,
                                                const std::vector<ResampleMark>& marks,
                                                double compensation, double search_radius) {
    std::vector<float> out;
    const size_t n = points.size();
    if (n < 3)
        return out;
    out.reserve(n);
    const int64_t r = std::llround(search_radius);
    const int64_t cell = grid.resolution();
    const BoundingBox& box = grid.box();
    const auto cell_range = [&](int64_t v, int64_t origin, uint64_t count) {
        const int64_t last = int64_t(count) - 1;
        const int64_t lo = std::clamp<int64_t>((v - r - origin) / cell, 0, last);
        const int64_t hi = std::clamp<int64_t>((v + r - origin - 1) / cell, 0, last);
        return std::pair{lo, hi};
    };
    const double perimeter = marks.back().arc_position;
    // Length of a quarter circle with the compensation as radius; a foot nearer than this along
    // the same outline counts as the point's own neighbourhood.
    const double min_separation = compensation * 0.5 * std::numbers::pi;
    // About 1.885, the outline length needed per unit of straight distance. Points facing each
    // other across a half-round end reach only pi / 2, about 1.571, and are passed over.
    const double separation_ratio = 0.6 * std::numbers::pi;
    for (size_t k = 0; k < n; ++k) {
        const Point& p = points[k];
        const Point& prev = points[(k + n - 1) % n];
        const Point& next = points[(k + 1) % n];
        // Left normal of the chord between the two neighbours. Material lies left of the outline,
        // so this points inwards on the contour and on holes alike.
        const double nx = -(double(next.y) - prev.y);
        const double ny = double(next.x) - prev.x;
        const double w = marks[k].arc_position;
        bool found = false;
        double best = 0;
        const auto [row0, row1] = cell_range(p.y, box.min.y, grid.rows());
        const auto [col0, col1] = cell_range(p.x, box.min.x, grid.columns());
        for (int64_t row = row0; row <= row1; ++row)
            for (int64_t col = col0; col <= col1; ++col)
                for (const auto& [j, s] : grid.cell_entries(uint64_t(row), uint64_t(col))) {
                    const GridContour& outline = grid.contours()[j];
                    const Point& a = outline.point(s);
                    const Point& b = outline.segment_end(s);
                    const double ux = double(b.x) - a.x;
                    const double uy = double(b.y) - a.y;
                    const double l2 = ux * ux + uy * uy;
                    double t = 0;
                    if (l2 > 0)
                        t = std::clamp(((double(p.x) - a.x) * ux + (double(p.y) - a.y) * uy) / l2,
                                       0., 1.);
                    const double fx = a.x + t * ux - p.x;
                    const double fy = a.y + t * uy - p.y;
                    const double delta = std::sqrt(fx * fx + fy * fy);
                    // Only a strictly nearer foot goes on, and best changes only after the
                    // remaining tests pass, so a rejected foot never hides a valid one farther
                    // away.
                    if (found && !(delta < best))
                        continue;
                    if (fx * nx + fy * ny <= 0)
                        continue;
                    if (j == outline_index) {
                        double foot = t * std::sqrt(l2);
                        // The segment leaving the last input point starts at arc position 0, so
                        // its foot needs nothing added; that point's own mark would add the whole
                        // perimeter.
                        if (s + 1 != outline.num_points())
                            foot += vertex_arc_position(marks, s);
                        const double lo = std::min(w, foot);
                        const double hi = std::max(w, foot);
                        // Shorter way round the closed outline: with a perimeter of 10,000,000,
                        // positions 500,000 and 9,800,000 are 700,000 apart, not 9,300,000.
                        const double separation = std::min(perimeter + lo - hi, hi - lo);
                        if (separation < min_separation)
                            continue;
                        // Beyond this reach the result is capped at the radius anyway, so the side
                        // and ratio tests would change nothing.
                        if (delta < search_radius + epsilon) {
                            bool inner;
                            if (t > 0 && t < 1)
                                inner = turn(a, b, p) > 0;
                            else
                                inner = inside_corner(
                                    outline, t <= 0 ? s : (s + 1) % outline.num_points(), p);
                            if (!inner || !(separation > separation_ratio * delta))
                                continue;
                        }
                    }
                    found = true;
                    best = delta;
                }
        out.push_back(float(found ? std::min(search_radius, best) : search_radius));
    }
    return out;
}

void smooth_compensation_band(const Points& points, float band, std::vector<float>& values,
                              float strength, size_t passes) {
    if (values.empty())
        return;
    std::vector<float> next(values.size());
    for (size_t pass = 0; pass < passes; ++pass) {
        for (size_t i = 0; i < values.size(); ++i) {
            const float backward = value_at_band(points, values, i, -1, band);
            const float forward = value_at_band(points, values, i, 1, band);
            // With strength 0.3, -200,000 between two zeros becomes -140,000. A zero between two
            // values of -200,000 would blend to -60,000, but the maximum keeps it at zero, so thin
            // spots stay protected.
            const float blended =
                (backward + forward) * (strength * 0.5f) + (1.f - strength) * values[i];
            next[i] = std::max(values[i], blended);
        }
        values.swap(next);
    }
}

ExPolygon compensate_elephant_foot_expolygon(const ExPolygon& expolygon,
                                             double min_contour_width_mm, double compensation_mm) {
    // a is the width that must remain, c the width from which both sides can move by the full b.
    // For 0.8 mm and 0.2 mm, a = 800,000, b = 200,000, c = 1,200,000 and radius = 1,600,000. With
    // a positive, radius exceeds c, so a point with no wall in reach gets the full offset.
    const double a = min_contour_width_mm / 1e-6;
    const double b = compensation_mm / 1e-6;
    const double c = a + 2. * b;
    const double radius = 0.5 * a + c;

    const BoundingBox box = expolygon.contour.extents();
    const double width = double(box.max.x) - box.min.x;
    const double height = double(box.max.y) - box.min.y;
    if (width < c + epsilon || height < c + epsilon ||
        expolygon.net_area() < min_area_factor * c * c)
        return expolygon;

    ExPolygons simplified = expolygon.simplify(epsilon);
    // Nothing left to measure against: keep the outline as it is.
    if (simplified.empty())
        return expolygon;
    const ExPolygon& shape = simplified.front();

    SegmentGrid grid;
    BoundingBox grid_box = shape.contour.extents();
    grid_box.inflate(std::round(epsilon));
    grid.set_box(grid_box);
    grid.build_from_expolygon(shape, int32_t(radius * grid_cell_factor));

    const float af = float(a);
    const float bf = float(b);
    const float cf = float(c);
    // Only this copy gains the inserted points; shape keeps the input points that the grid was
    // built from and the marks refer to.
    ExPolygon work = shape;
    std::vector<std::vector<float>> deltas;
    deltas.reserve(1 + work.holes.size());
    std::vector<ResampleMark> marks;
    // Index 0 is the contour and i is hole i - 1. The distance search compares this index with the
    // grid's outline numbers, and deltas follows the same order.
    for (size_t i = 0; i <= work.holes.size(); ++i) {
        Polygon& outline = i == 0 ? work.contour : work.holes[i - 1];
        outline.points = resample_outline(outline.points, resample_step, marks);
        std::vector<float> values =
            free_distances_along_outline(grid, i, outline.points, marks, b, radius);
        // Two facing walls each give up half of what exceeds a: at a distance of 1,000,000 both
        // move 100,000 and 800,000 remains. The ramp has no jump at either end, giving 0 at a and
        // -b at c.
        for (float& v : values)
            v = v < af ? 0.f : v > cf ? -bf : -(v - af) * 0.5f;
        smooth_compensation_band(outline.points, smoothing_band, values, smoothing_strength,
                                 smoothing_passes);
        deltas.push_back(std::move(values));
    }
    ExPolygons result = offset_inward_per_vertex(work, deltas, offset_miter_limit);
    if (result.size() == 1)
        return std::move(result.front());
    return expolygon;
}

// Each region is measured against its own outlines only, so a neighbouring region never limits its
// offset.
ExPolygons compensate_elephant_foot(const ExPolygons& expolygons, const Flow& outer_wall_flow,
                                    double compensation_mm) {
    const double min_width = double(outer_wall_flow.width() + outer_wall_flow.spacing());
    ExPolygons out;
    out.reserve(expolygons.size());
    for (const ExPolygon& expolygon : expolygons)
        out.push_back(compensate_elephant_foot_expolygon(expolygon, min_width, compensation_mm));
    return out;
}

} // namespace Plyvex
