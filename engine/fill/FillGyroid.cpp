/*
 * Fills a region with the wavy cross-sections of a gyroid at the layer's height. One period of two
 * alternating waves is sampled in radians, repeated across the region's box, scaled to print units
 * and stacked half a period apart; the waves are then clipped to the region, stripped of short
 * pieces and joined or chained. The height enters as a phase that also decides whether the waves
 * run along x or y, so the pattern shifts and turns from layer to layer.
 */
#include "engine/fill/FillGyroid.hpp"

#include "engine/fill/ScanLines.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <utility>

namespace Plyvex {

namespace {

constexpr double gyroid_pi = std::numbers::pi;
constexpr double gyroid_period = 2. * std::numbers::pi;
constexpr double gyroid_end_tolerance = 1e-4;
// Lines shorter than this many spacings are not worth printing.
constexpr double gyroid_min_length_spacings = 0.8;

} // namespace

// The caller must set vertical exactly when |cos_z| >= |sin_z|. That keeps r away from zero and c
// / r within -1 to 1; with the wrong choice asin can return no number. For sin_z = 0, cos_z = 1
// and x = 0, both a and c vanish and the height is pi.
double gyroid_wave_height(double x, double sin_z, double cos_z, bool vertical, bool flip) {
    if (vertical) {
        const double phase = gyroid_pi + (cos_z < 0 ? gyroid_pi : 0.);
        const double a = std::sin(x + phase);
        const double r = std::sqrt(cos_z * cos_z + a * a);
        const double c = sin_z * std::cos(x + phase + (flip ? gyroid_pi : 0.));
        return std::asin(c / r) + std::asin(a / r) + gyroid_pi;
    }
    const double phase = sin_z < 0 ? gyroid_pi : 0.;
    const double a = std::cos(x + phase);
    const double r = std::sqrt(sin_z * sin_z + a * a);
    const double c = cos_z * std::sin(x + phase + (flip ? 0. : gyroid_pi));
    return std::asin(c / r) + std::asin(a / r) + gyroid_pi / 2.;
}

GyroidSamples gyroid_period_samples(double width, double cos_z, double sin_z, bool vertical,
                                    bool flip, double tolerance) {
    const auto height = [&](double x) {
        return gyroid_wave_height(x, sin_z, cos_z, vertical, flip);
    };
    const double limit = std::min(gyroid_period, width);
    GyroidSamples samples;
    // Stopping just short of limit avoids a near duplicate of the end sample pushed next. A full
    // period starts with x = 0, pi/2, pi, 3pi/2 and 2pi.
    for (double x = 0; x < limit - gyroid_end_tolerance; x += gyroid_pi / 2.)
        samples.push_back({x, height(x)});
    samples.push_back({limit, height(limit)});
    const double tolerance_sq = tolerance * tolerance;
    for (;;) {
        // The count is fixed for the pass: new midpoints are appended out of order and wait for
        // the sort before they are split further.
        const size_t n = samples.size();
        for (size_t i = 1; i < n; ++i) {
            const GyroidSample l = samples[i - 1];
            const GyroidSample r = samples[i];
            GyroidSample m;
            m.x = l.x + (r.x - l.x) * 0.5;
            m.y = height(m.x);
            // Twice the area of the triangle l, m, r, which is zero when the midpoint lies on the
            // chord; hence the comparison with a squared tolerance.
            const double deviation = (m.x - l.x) * (m.y - r.y) - (m.x - r.x) * (m.y - l.y);
            if (std::abs(deviation) > tolerance_sq)
                samples.push_back(m);
        }
        if (samples.size() == n)
            break;
        std::stable_sort(samples.begin(), samples.end(),
                         [](const GyroidSample& a, const GyroidSample& b) { return a.x < b.x; });
    }
    return samples;
}

Polyline gyroid_build_wave(const GyroidSamples& samples, double width, double height, double y0,
                           double scale, double cos_z, double sin_z, bool vertical, bool flip) {
    GyroidSamples wave = samples;
    if (wave.empty())
        return {};
    const double period = wave.back().x;
    if (width != period && period > 0) {
        // The end sample coincides with the start of the next period and is dropped. Copies are
        // then taken k places back: with four samples left, the fifth is the first moved by one
        // period.
        wave.pop_back();
        const size_t k = wave.size();
        do {
            const GyroidSample& s = wave[wave.size() - k];
            wave.push_back({s.x + period, s.y});
        } while (wave.back().x < width - gyroid_end_tolerance);
        wave.push_back({width, gyroid_wave_height(width, sin_z, cos_z, vertical, flip)});
    }
    Polyline line;
    line.points.reserve(wave.size());
    for (GyroidSample s : wave) {
        // Parts of a wave outside the box are flattened onto its edge. This must precede the swap,
        // while y is still the wave's height.
        s.y = std::clamp(s.y + y0, 0., height);
        if (vertical)
            std::swap(s.x, s.y);
        line.points.emplace_back(int32_t(s.x * scale), int32_t(s.y * scale));
    }
    return line;
}

Polylines gyroid_wave_set(double z, double density, double spacing, double width, double height) {
    // Print units per radian, which makes phase and tolerance radians: spacing 0.4 at density 0.5
    // gives 0.8 mm per radian and a tolerance of 0.2 / 0.8 = 0.25.
    const double scale = spacing / mm_per_unit / density;
    const double tolerance = std::min(spacing * 0.5, 0.2) / (scale * mm_per_unit);
    const double phase = z / scale;
    const double sin_z = std::sin(phase);
    const double cos_z = std::cos(phase);
    const bool vertical = std::abs(cos_z) >= std::abs(sin_z);
    double lower = 0;
    double upper = height;
    if (vertical) {
        lower = -gyroid_pi;
        // Vertical waves stack along x, so the limit is read from width before the swap turns
        // width into the length along a wave.
        upper = width - gyroid_pi / 2.;
        std::swap(width, height);
    }
    const GyroidSamples odd =
        gyroid_period_samples(width, cos_z, sin_z, vertical, !vertical, tolerance);
    const GyroidSamples even =
        gyroid_period_samples(width, cos_z, sin_z, vertical, vertical, tolerance);
    Polylines waves;
    for (double y0 = lower; y0 < upper + gyroid_end_tolerance;) {
        waves.push_back(
            gyroid_build_wave(odd, width, height, y0, scale, cos_z, sin_z, vertical, vertical));
        y0 += gyroid_pi;
        // y0 has moved by half a period, so the limit is tested again before the other kind of
        // wave is added.
        if (y0 < upper + gyroid_end_tolerance)
            waves.push_back(gyroid_build_wave(even, width, height, y0, scale, cos_z, sin_z,
                                              vertical, vertical));
        y0 += gyroid_pi;
    }
    return waves;
}

Polylines gyroid_region_waves(const ExPolygon& region, double z, float density, double spacing) {
    const double adjusted = std::max(0., double(density) * 2.44);
    const int32_t distance = scan_line_distance(spacing, adjusted);
    // Ruled out here because the box extents are divided by distance below.
    if (distance <= 0)
        return {};
    BoundingBox box = region.contour.extents();
    const auto module = int32_t(std::round(double(distance) * gyroid_period));
    // Starting at a multiple of a full period gives regions of equal spacing and density the same
    // phase, so their waves line up.
    box.align_min_to_grid(Point(module, module));
    // The division rounds down and the 1 makes up for it: an extent of 1050 over a distance of 100
    // gives 11.
    const double width = double(box.extent().x / distance + 1);
    const double height = double(box.extent().y / distance + 1);
    Polylines waves = gyroid_wave_set(z / mm_per_unit, adjusted, spacing, width, height);
    for (Polyline& wave : waves)
        wave.shift_by(box.min);
    return waves;
}

void FillGyroid::fill_region(const InfillParams& params, unsigned int, const FillDirection&,
                             ExPolygon region, Polylines& out) {
    const double base_angle = angle == undefined_angle ? 0. : double(angle);
    const float rotation = float(base_angle - std::numbers::pi / 4.);
    // At angle 0 the rotation is -45 degrees: the region is turned by +45, filled with
    // axis-aligned waves, and the result turned by -45.
    const bool rotated = std::abs(rotation) >= 1e-4;
    if (rotated)
        region.rotate_by_angle(-double(rotation));

    Polylines lines = gyroid_region_waves(region, z, params.density, spacing);
    if (lines.empty())
        return;
    lines = clip_intersect_polylines(lines, region);
    // At a spacing of 0.45 mm, pieces under 0.36 mm are dropped.
    const double min_length = gyroid_min_length_spacings * spacing / mm_per_unit;
    std::erase_if(lines, [min_length](const Polyline& l) { return l.total_length() < min_length; });
    if (lines.empty())
        return;

    // The output may already hold other lines; only those added from here on are turned back
    // below.
    const size_t first = out.size();
    if (params.joins_disabled()) {
        Polylines ordered = order_polylines_by_chaining(std::move(lines));
        out.insert(out.end(), std::make_move_iterator(ordered.begin()),
                   std::make_move_iterator(ordered.end()));
    } else {
        // Joining needs region and lines in the same turned frame, so it comes before the rotation
        // back.
        join_infill_ends(std::move(lines), region, out, spacing, params);
    }
    if (rotated) {
        const double c = std::cos(double(rotation));
        const double s = std::sin(double(rotation));
        for (size_t i = first; i < out.size(); ++i)
            out[i].rotate_by(c, s);
    }
}

} // namespace Plyvex
