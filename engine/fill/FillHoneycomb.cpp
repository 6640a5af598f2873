/*
 * Fills a region with hexagonal cells, either flat zig-zag columns or sections of a 3D lattice.
 * Both fillers derive sizes from density and spacing, snap the region's box to whole pattern
 * steps, draw over that box, clip to the region and append the pieces through one shared helper.
 * Snapping before drawing is what lets separate regions continue the same cells. The 3D variant
 * builds its lines as doubles from small wave functions before turning them into points.
 */
#include "engine/fill/FillHoneycomb.hpp"

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"

#include <cmath>
#include <iterator>

namespace Plyvex {

namespace {

// Appends the lines clipped to the region: joined along its boundary, or
// chained when joins are off or there is nothing to join.
void honeycomb_append_clipped(Polylines&& lines, const ExPolygon& region, double spacing,
                              const InfillParams& params, Polylines& out) {
    if (params.joins_disabled() || lines.size() < 2) {
        Polylines ordered = order_polylines_by_chaining(std::move(lines));
        out.insert(out.end(), std::make_move_iterator(ordered.begin()),
                   std::make_move_iterator(ordered.end()));
        return;
    }
    Fill::join_infill_ends(std::move(lines), region, out, spacing, params);
}

} // namespace

// Truncates to whole units at each step. With w = 400 and density 0.25 the line distance is 1600,
// side 1847, width 3200, short_rise 923, x_inset 200 and y_inset 115. out is written only on
// success.
bool hexagon_geometry_for(float density, double spacing, HexagonGeometry& out) {
    const double width_units = spacing / mm_per_unit;
    // The comparisons are negated so that NaN fails them too; the upper bound keeps the cast to
    // int32_t defined.
    if (!(density > 0.f) || !(width_units >= 1. && width_units <= double(int32_t(1) << 30)))
        return false;
    const auto w = int32_t(width_units);
    const float distance = float(w) / density;
    if (!(distance >= 1.f && distance <= float(int32_t(1) << 30)))
        return false;
    const double sqrt3 = std::sqrt(3.0);
    HexagonGeometry g;
    g.line_distance = int32_t(distance);
    g.side = int32_t(double(g.line_distance) / (sqrt3 * 0.5));
    g.width = 2 * g.line_distance;
    g.period_height = 3 * g.side;
    g.short_rise = int32_t(double(g.line_distance) * sqrt3 / 3.);
    g.x_inset = w / 2;
    g.y_inset = int32_t(double(g.x_inset) * sqrt3 / 3.);
    g.center = Point(g.width / 2, g.side);
    out = g;
    return true;
}

// Draws upright columns over the turned box, then turns them back about the same centre. That
// centre comes from the sizes alone, so it does not vary with the region.
void FillHoneycomb::fill_region(const InfillParams& params, unsigned int,
                                const FillDirection& direction, ExPolygon region, Polylines& out) {
    // Checked before the lookup: a key that is no number would match any entry.
    HexagonGeometry computed;
    if (!hexagon_geometry_for(params.density, spacing, computed))
        return;
    const auto found = hexagon_cache.try_emplace({params.density, spacing}, computed).first;
    const HexagonGeometry& g = found->second;
    const double a = double(direction.first);

    Polygon frame = region.contour.extents().to_polygon();
    frame.rotate_about(a, g.center);
    BoundingBox box = frame.extents();
    box.align_min_to_grid(Point(g.width, g.period_height));

    const int64_t row_step = 2 * (int64_t(g.short_rise) + g.side);
    Polylines columns;
    for (int64_t x = box.min.x; x <= box.max.x;) {
        Polyline column;
        int64_t ax0 = x + g.x_inset;
        int64_t ax1 = x + g.line_distance - g.x_inset;
        // One polyline draws both halves of a pair: reversing the first half makes it run top to
        // bottom, so the mirrored half can carry on upwards from the bottom row.
        for (int half = 0; half < 2; ++half) {
            std::reverse(column.points.begin(), column.points.end());
            for (int64_t y = box.min.y; y <= box.max.y; y += row_step) {
                Points& p = column.points;
                p.emplace_back(int32_t(ax1), int32_t(y + g.y_inset));
                p.emplace_back(int32_t(ax0), int32_t(y + g.short_rise - g.y_inset));
                p.emplace_back(int32_t(ax0), int32_t(y + g.short_rise + g.side + g.y_inset));
                p.emplace_back(int32_t(ax1), int32_t(y + 2 * g.short_rise + g.side - g.y_inset));
                p.emplace_back(int32_t(ax1),
                               int32_t(y + 2 * g.short_rise + 2 * g.side + g.y_inset));
            }
            x += g.line_distance;
            const int64_t old_ax0 = ax0;
            // Mirrors the zig-zag about the next line position. With x = 0, distance 1600 and
            // inset 200, the first half uses 200 and 1400, the second 3000 and 1800; the walls at
            // 1400 and 1800 stay one line width apart.
            ax0 = ax1 + g.line_distance;
            ax1 = old_ax0 + g.line_distance;
        }
        column.rotate_about(-a, g.center);
        columns.push_back(std::move(column));
    }
    honeycomb_append_clipped(clip_intersect_polylines(columns, region), region, spacing, params,
                             out);
}

// For g = 1000 the values at v = 0, 500, 1000 and 1500 are 0, 500, 0 and -500. The cast to int
// truncates towards zero, so v must not be below -g / 2.
double honeycomb3d_triangle_wave(double v, double g) {
    float f = float(v / (2. * g) + 0.25);
    f = f - float(int(f));
    return (1. - std::abs(double(f) * 8. - 4.)) * (g / 4.) + g / 4.;
}

// Clips the triangle wave along the line at the level p and flips it when p is negative, leaving
// flat tops joined by slopes. With g = 1000 and z = 500, p is 250: t = 100 gives 100 and t = 500
// gives 250.
double honeycomb3d_octagon_wave(double t, double g, double z) {
    const double p = honeycomb3d_triangle_wave(z, g) / 2.;
    const double y = honeycomb3d_triangle_wave(t, g);
    const auto sign = [](double v) { return double((v > 0) - (v < 0)); };
    return std::abs(y) > std::abs(p) ? sign(y) * p : sign(p) * y;
}

// n is the clip level over g, at most 1/4, so the turns ascend. For g = 1000 and z = 500 they are
// 0, 250, 750, 1250 and 1750; after the 0, each is where the wave meets its clip level.
std::vector<double> honeycomb3d_turn_points(double z, double g) {
    const double n = std::abs(honeycomb3d_triangle_wave(z, g) * 0.5) / g;
    std::vector<double> turns{0.};
    if (n > 0) {
        turns.push_back(g * (n + 0.));
        turns.push_back(g * (1. - n));
        turns.push_back(g * (1. + n));
        turns.push_back(g * (2. - n));
    }
    return turns;
}

// The last period is written whole, so points may lie past length before the closing one; the
// later clip to the region drops them.
std::vector<double> honeycomb3d_along_coordinates(double g, const std::vector<double>& turns,
                                                  double base, double length) {
    std::vector<double> out{base};
    for (double c = base; c < length; c += 2. * g)
        for (double t : turns)
            out.push_back(base + c + t);
    out.push_back(length);
    return out;
}

// Must run the same loop as honeycomb3d_along_coordinates, because the two lists are paired by
// index.
std::vector<double> honeycomb3d_across_coordinates(double z, double g,
                                                   const std::vector<double>& turns, double base,
                                                   double length, double offset_base,
                                                   double direction) {
    std::vector<double> out{offset_base};
    for (double c = base; c < length; c += 2. * g)
        for (double t : turns)
            out.push_back(offset_base + honeycomb3d_octagon_wave(t, g, z) * direction);
    out.push_back(offset_base);
    return out;
}

std::vector<Vec2ds> honeycomb3d_grid_lines(double z, double g, uint32_t width, uint32_t height) {
    const std::vector<double> turns = honeycomb3d_turn_points(z, g);
    const double phase = std::fmod(g * 0.5 + z, 2. * g) / (2. * g);
    std::vector<Vec2ds> lines;
    const auto add = [&lines](const std::vector<double>& xs, const std::vector<double>& ys,
                              bool reversed) {
        Vec2ds line;
        line.reserve(xs.size());
        for (size_t i = 0; i < xs.size(); ++i)
            line.emplace_back(xs[i], ys[i]);
        if (reversed)
            std::reverse(line.begin(), line.end());
        lines.push_back(std::move(line));
    };
    // Columns cover the rising half of the triangle wave in z, rows the falling half. For g =
    // 1000, rows run from z = 500 until 1500, so the layout changes where the waves are deepest.
    if (phase < 0.5) {
        double dir = -1.;
        for (double x = 0; x <= double(width); x += g) {
            add(honeycomb3d_across_coordinates(z, g, turns, 0., double(height), double(uint32_t(x)),
                                               dir),
                honeycomb3d_along_coordinates(g, turns, 0., double(height)), dir > 0);
            dir = -dir;
        }
    } else if (g <= double(height)) {
        double dir = 1.;
        for (double y = g; y <= double(height); y += g) {
            add(honeycomb3d_along_coordinates(g, turns, 0., double(width)),
                honeycomb3d_across_coordinates(z, g, turns, 0., double(width), double(uint32_t(y)),
                                               dir),
                dir < 0);
            dir = -dir;
        }
    }
    return lines;
}

Polylines honeycomb3d_grid_polylines(double z, double g, uint32_t width, uint32_t height) {
    Polylines out;
    for (const Vec2ds& line : honeycomb3d_grid_lines(z, g, width, height)) {
        Polyline p;
        p.points.reserve(line.size());
        for (const Vec2d& v : line)
            p.points.emplace_back(int32_t(v.x()), int32_t(v.y()));
        out.push_back(std::move(p));
    }
    return out;
}

void Fill3DHoneycomb::fill_region(const InfillParams& params, unsigned int thickness_layers,
                                  const FillDirection&, ExPolygon region, Polylines& out) {
    const double density = double(params.density);
    if (!(density > 0.) || thickness_layers == 0)
        return;
    const double s = spacing / mm_per_unit;
    const double layer = double(thickness_layers) / mm_per_unit;
    const double sqrt2 = std::sqrt(2.0);
    const double g0 = (sqrt2 + 1.) * 0.5 * s / density;
    const double m0 = std::floor(2. * g0 / (layer * sqrt2) + 0.05);
    double g = 0;
    double k = 0;
    if (density > 0.42) {
        g = s * 1.1 / density;
        // A height step of layer then advances the scaled height by g, half a period, which swaps
        // columns and rows.
        k = 2. * g / (2. * layer);
    } else {
        const double k0 = 2. * g0 / (std::max(2., m0) * layer);
        g = s * ((k0 + 1.) * 0.5) / density;
        const double m1 = std::floor(2. * g / (layer * k0) + 0.05);
        // Fits a whole number of steps of layer, at least two, into one period of 2g.
        k = 2. * g / (std::max(2., m1) * layer);
    }
    if (!(g >= 1. && g <= double(int32_t(1) << 30)))
        return;

    BoundingBox box = region.contour.extents();
    // Four grid sizes are two whole wave periods, so snapping to them keeps the phase from region
    // to region, apart from rounding to whole units.
    const auto module = int32_t(std::round(4. * g));
    box.align_min_to_grid(Point(module, module));
    Polylines lines = honeycomb3d_grid_polylines(z / mm_per_unit * k, g, uint32_t(box.extent().x),
                                                 uint32_t(box.extent().y));
    for (Polyline& line : lines)
        line.shift_by(box.min);
    honeycomb_append_clipped(clip_intersect_polylines(lines, region), region, spacing, params, out);
}

} // namespace Plyvex
