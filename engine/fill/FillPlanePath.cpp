/*
 * Lays one continuous curve over a region and keeps the parts inside it. fill_region turns the
 * region by the negative angle and moves it so that the curve's origin falls on (0, 0); a
 * generate_curve override then pushes points in curve units into a collector, which scales and
 * counts them. The result is clipped, chained or joined, then moved and turned back. Generators
 * watch full() or call give_up(), and fill_region discards the whole curve once the collector
 * reports full.
 */
#include "engine/fill/FillPlanePath.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>

namespace Plyvex {

namespace {

// Below this density the curve spans the whole object and is joined along
// the boundary; above it, only the region's box.
constexpr double plane_path_align_density = 0.995;
// The finest chord deviation of the spiral, curve units: a resolution of 0
// or less would never advance it.
constexpr double plane_path_min_resolution = 1e-3;

int32_t plane_path_clamped(double v) {
    // The clamp comes before the cast because converting a double outside the int32_t range is
    // undefined.
    return int32_t(std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

// The radius a centred spiral must reach to cover the limits' corners.
double plane_path_spiral_radius(int32_t max_x, int32_t max_y) {
    // The box is centred on the origin, so its maximum corner stands for all four: limits of 3 and
    // 4 give 5 * 1.414 + 1.5, about 8.6 curve units.
    return std::sqrt(double(max_x) * max_x + double(max_y) * max_y) * std::numbers::sqrt2 + 1.5;
}

// Hilbert state machine, indexed by state + digit.
constexpr std::array<uint8_t, 16> hilbert_next_state{4,  0, 0, 12, 0, 4,  4,  8,
                                                     12, 8, 8, 4,  8, 12, 12, 0};
constexpr std::array<uint8_t, 16> hilbert_x_bit{0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0};
constexpr std::array<uint8_t, 16> hilbert_y_bit{0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1};

} // namespace

Point InfillPolylineOutput::scaled(double x, double y) const {
    return Point(plane_path_clamped(std::floor(x * m_scale + 0.5)),
                 plane_path_clamped(std::floor(y * m_scale + 0.5)));
}

int32_t InfillPolylineClipper::side_code(const Point& p) const {
    return (p.x < m_clip.min.x ? 1 : 0) + (p.x > m_clip.max.x ? 2 : 0) +
           (p.y > m_clip.max.y ? 4 : 0) + (p.y < m_clip.min.y ? 8 : 0);
}

void InfillPolylineClipper::store(const Point& p) {
    const int32_t code = side_code(p);
    if (m_points.size() < 2) {
        (m_points.empty() ? m_previous_code : m_current_code) = code;
        m_points.push_back(p);
        return;
    }
    // The two codes belong to the last two kept points. Codes 1, 5, 1 share the left bit, so the
    // middle point goes and m_previous_code stays with the point before it. Codes 1, 4, 2 share no
    // bit, so the middle point stays, as the curve may cross the box there.
    if (m_current_code == 0 || (m_previous_code & m_current_code & code) == 0)
        m_previous_code = m_current_code;
    else
        // The last three points lie beyond the same side: the middle one
        // cannot reach the region.
        m_points.pop_back();
    m_points.push_back(p);
    m_current_code = code;
}

void FillPlanePath::fill_region(const InfillParams& params, unsigned int,
                                const FillDirection& direction, ExPolygon region, Polylines& out) {
    const double density = double(params.density);
    // Written as a negation so that a density that is not a number returns as well; the test of
    // scale below works the same way.
    if (!(density > 0.))
        return;
    // Length of one curve unit in scaled units: a spacing of 0.4 mm at a density of 0.2 makes one
    // unit 2 mm long.
    const double scale = spacing / mm_per_unit / density;
    if (!(scale >= 1.) || !std::isfinite(scale) || region.contour.points.size() < 3)
        return;
    const double angle = double(direction.first);
    region.rotate_by_angle(-angle);

    const bool align = density < plane_path_align_density;
    BoundingBox snug = region.contour.extents();
    snug.inflate(100);
    BoundingBox box = align && bounding_box.defined ? bounding_box.rotated(-angle) : snug;
    // For a sparse curve this point depends on the object's box and the angle alone, not on the
    // region, which gives separate regions a common curve origin.
    const Point shift = is_centered() ? box.midpoint() : box.min;
    region.shift_by(Point(0, 0) - shift);
    box.min -= shift;
    box.max -= shift;

    // Rounds up to whole curve units, so 25 at a scale of 10 becomes 3. The minimum is exactly 0
    // for a curve that starts at the box's corner, and the centred curves ignore it.
    const auto limit = [scale](int32_t v) { return plane_path_clamped(std::ceil(v / scale)); };
    const double resolution = params.resolution / mm_per_unit / scale;
    Points points;
    bool complete = true;
    if (align) {
        snug.min -= shift;
        snug.max -= shift;
        InfillPolylineClipper collector(snug, scale);
        generate_curve(limit(box.min.x), limit(box.min.y), limit(box.max.x), limit(box.max.y),
                       resolution, collector);
        // The collector counts generated points, not kept ones, so a clipped curve can be full
        // while holding few points.
        complete = !collector.full();
        points = collector.take_points();
    } else {
        InfillPolylineOutput collector(scale);
        generate_curve(limit(box.min.x), limit(box.min.y), limit(box.max.x), limit(box.max.y),
                       resolution, collector);
        complete = !collector.full();
        points = collector.take_points();
    }
    if (!complete) {
        scrivo::KVLog::Instance().warn(
            "Plane-path infill: the curve over a region of {} x {} mm at a line distance of {} "
            "mm needs more than {} points; the region gets no infill",
            double(snug.extent().x) * mm_per_unit, double(snug.extent().y) * mm_per_unit,
            scale * mm_per_unit, double(InfillPolylineOutput::max_points));
        return;
    }
    if (points.size() < 2)
        return;

    Polylines curve;
    curve.emplace_back(std::move(points));
    Polylines pieces = clip_intersect_polylines(curve, region);
    // Paths already in out belong to earlier calls; only those from this index on are moved back
    // below.
    const size_t first = out.size();
    if (params.joins_disabled() || density > 0.5 || pieces.size() < 2) {
        Polylines ordered = order_polylines_by_chaining(std::move(pieces));
        out.insert(out.end(), std::make_move_iterator(ordered.begin()),
                   std::make_move_iterator(ordered.end()));
    } else {
        join_infill_ends(std::move(pieces), region, out, spacing, params);
    }
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Undoes the two steps in reverse order. The region was turned first and shifted second, so
    // the shift has to come off before the rotation.
    for (size_t i = first; i < out.size(); ++i) {
        out[i].shift_by(shift);
        out[i].rotate_by(c, s);
    }
}

void FillArchimedeanChords::generate_curve(int32_t, int32_t, int32_t max_x, int32_t max_y,
                                           double resolution, InfillPolylineOutput& out) const {
    if (!(resolution >= plane_path_min_resolution))
        resolution = plane_path_min_resolution;
    const double rmax = plane_path_spiral_radius(max_x, max_y);
    out.push_curve_point(0, 0);
    out.push_curve_point(1, 0);
    double r = 1;
    double theta = 0;
    // With r = 1 and a resolution of 0.5, half the step is acos(0.5), so theta grows by 120
    // degrees and r becomes about 1.33. Steps get shorter as r grows. The floor of -1 keeps acos
    // defined when the resolution exceeds 2r.
    while (r < rmax && !out.full()) {
        // The chord whose sagitta is the resolution; one unit per turn.
        theta += 2. * std::acos(std::max(-1., 1. - resolution / r));
        r = 1. + theta * 0.15915494309189535;
        out.push_curve_point(r * std::cos(theta), r * std::sin(theta));
    }
}

void FillHilbertCurve::generate_curve(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y,
                                      double, InfillPolylineOutput& out) const {
    // Grid points needed along the longer side, in 64 bits so that the difference cannot overflow.
    // Limits of 0 and 5 need 6 points, which gives a side of 8 and 64 curve points.
    const int64_t m0 = std::max(int64_t(max_x) - min_x, int64_t(max_y) - min_y) + 1;
    uint64_t side = 2;
    while (int64_t(side) < m0 && side * side <= InfillPolylineOutput::max_points)
        side *= 2;
    const uint64_t count = side * side;
    if (count > InfillPolylineOutput::max_points) {
        out.give_up();
        return;
    }
    if (!out.is_clipping())
        out.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const int digits = (std::bit_width(i) + 1) / 2;
        // Leading zero digits add nothing to x or y and only switch between states 0 and 4, so
        // they are skipped and the parity of the digit count picks the state they would have led
        // to. Index 4 has two digits and starts in state 0. A point therefore does not depend on
        // the side, and a larger square continues the same curve.
        uint32_t state = digits % 2 == 1 ? 4 : 0;
        int64_t x = 0, y = 0;
        for (int j = digits - 1; j >= 0; --j) {
            const uint32_t index = state + uint32_t((i >> (2 * j)) & 3);
            x |= int64_t(hilbert_x_bit[index]) << j;
            y |= int64_t(hilbert_y_bit[index]) << j;
            state = hilbert_next_state[index];
        }
        out.push_curve_point(double(min_x + x), double(min_y + y));
    }
}

void FillOctagramSpiral::generate_curve(int32_t, int32_t, int32_t max_x, int32_t max_y, double,
                                        InfillPolylineOutput& out) const {
    const double rmax = plane_path_spiral_radius(max_x, max_y);
    const double sqrt2 = std::numbers::sqrt2;
    out.push_curve_point(0, 0);
    double r = 0;
    do {
        // q grows by one per turn: 1 with r = 1.41, then 2 with r = 2.83. Inner corners such as
        // (r, 0) and (q, q) lie at distance r. The last point of a turn already uses the next r,
        // so the path runs on diagonally into the next turn.
        r += sqrt2;
        const double q = r / sqrt2;
        const double turn[16][2] = {{r, 0},  {q + r, q},   {q, q},   {q, q + r},
                                    {0, r},  {-q, q + r},  {-q, q},  {-q - r, q},
                                    {-r, 0}, {-q - r, -q}, {-q, -q}, {-q, -q - r},
                                    {0, -r}, {q, -q - r},  {q, -q},  {q + r + sqrt2, -q}};
        for (const auto& p : turn)
            out.push_curve_point(p[0], p[1]);
    } while (r < rmax && !out.full());
}

} // namespace Plyvex
