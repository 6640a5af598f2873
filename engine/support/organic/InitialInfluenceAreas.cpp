// Tip sampling and the initial influence areas of the organic tree support.

#include "engine/support/organic/InitialInfluenceAreas.hpp"

#include "engine/fill/Fill.hpp"
#include "engine/fill/InfillParams.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/slicing/Surface.hpp"
#include "engine/support/layered/SupportGenParams.hpp"
#include "engine/support/organic/InfluenceAreaOffsets.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/RaftContact.hpp"
#include "engine/support/organic/TipPlacer.hpp"
#include "engine/support/organic/TreeSupportError.hpp"
#include "engine/utils/Exception.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace Plyvex {
namespace {

// Shortest sampling distance, 0.1 mm.
constexpr double min_tip_sample_distance = 100000.00000000001;

// The coordinates are widened to double before subtracting, so that far apart points cannot
// overflow 32 bits.
double tip_point_distance(const Point& a, const Point& b) {
    return std::hypot(double(a.x) - double(b.x), double(a.y) - double(b.y));
}

// What every overhang layer of one object shares while its tips are sampled.
struct TipSampling {
    const TreeCollisionCache& cache;
    const OrganicTreeParameters& params;
    const OrganicTreeSettings& settings;
    const SupportGenParams& support;
    // Shared by all jobs running in parallel; the calls made from here hand over the job's own
    // buffer to record into.
    TipPlacer& placer;
    const TreeCancel& cancel;
    // Set when the minimum xy gap is smaller than the normal one, and passed on to the collision
    // and avoidance queries in forbidden.
    bool min_xy_dist = false;
    // Wanted distance between neighbouring tips along a sampled line, in scaled units.
    double connect_length = 0;
    // The coarse step by which unsupported remains are moved out; close to the tip radius
    // overhang_layer changes to an eighth of a line width.
    int32_t half_width_shift = 0;
    // Upper limit for the sum of these steps.
    int32_t extra_outset = 0;
    // Roof layers wanted per overhang; 0 when roofs are switched off.
    size_t roof_count = 0;
    bool force_tip_to_roof = false;

    // What a tip of `radius` must keep out of on `layer`, grown a little so
    // that points on its outline are not lost to rounding.
    Polygons forbidden(int32_t radius, int64_t layer) const {
        // Where branches may rest on the model, staying out of the collision is enough. Otherwise
        // the larger question of reaching the plate counts, and the avoidance is used.
        const Polygons& area =
            params.may_rest_on_model()
                ? cache.collision(radius, int32_t(layer), min_xy_dist)
                : cache.avoidance(radius, int32_t(layer), AvoidanceType::fast, false, min_xy_dist);
        return offset_polygons(clip_union_expolygons(area, ops::FillRule::NonZero), 5000.f,
                               JoinType::Miter, 1.2);
    }

    // Lines of the interface pattern for a roof and of the base pattern otherwise. `distance`
    // matters only for the base pattern; a roof takes its density from the support parameters.
    Polylines fill_lines(const Polygons& area, bool roof, int64_t layer, int32_t distance) const {
        std::unique_ptr<Fill> filler =
            Fill::create_for_pattern(roof ? support.interface_pattern : support.base_pattern);
        filler->layer_id = uint64_t(std::max<int64_t>(layer, 0));
        filler->spacing =
            double(roof ? support.interface_flow.spacing() : support.base_flow.spacing());
        if (roof)
            filler->angle = support.interface_angle + float(layer & 1) == 0.f
                                ? float(std::numbers::pi / 4)
                                : float(-std::numbers::pi / 4);
        else
            filler->angle = support.base_angle;
        InfillParams fill_params;
        if (roof) {
            fill_params.density = float(support.interface_density);
        } else {
            // The spacing is converted from mm to scaled units to match the distance: a spacing of
            // 0.4 mm with a distance of 1600000 gives 400000 / 2000000, a density of 0.2.
            const float s = float(filler->spacing / 1e-6);
            fill_params.density = s / (s + float(distance));
        }
        Polylines out;
        for (const ExPolygon& region : clip_union_expolygons(area, ops::FillRule::NonZero)) {
            try {
                Polylines lines =
                    filler->generate_paths(Surface(SurfaceType::Internal, region), fill_params);
                out.insert(out.end(), std::make_move_iterator(lines.begin()),
                           std::make_move_iterator(lines.end()));
            } catch (const InfillFailedException&) {
                // Only this part gets no tips from lines.
            }
        }
        check_polylines(out);
        return out;
    }

    TipLines classify(const Polylines& lines, int64_t layer) const {
        return classify_tip_points(cache, params, lines, int32_t(layer));
    }

    // Turns one connected part of an overhang into roof areas and tips. With large_roof it first
    // stacks roof layers downwards for as long as the area stays big enough, then puts tips under
    // the lowest one; without it there are tips only.
    void overhang_part(Polygons area, bool large_roof, int64_t layer, TipBuffer& buffer) const {
        const double c = connect_length;
        const int32_t roof_distance = settings.support_roof_line_distance;
        TipLines lines;
        // dtt counts the roof layers given as areas, and g is how far the lowest of them lies
        // below `layer`. Three roof layers from layer 10 occupy 10, 9 and 8, so g is 2 and the
        // tips start on layer 7.
        size_t dtt = 0;
        int64_t g = 0;
        if (large_roof) {
            std::vector<Polygons> added(roof_count);
            Polygons last = area;
            // A layer becomes roof only once the area for the layer below it is known to be large
            // enough. The area is always cut from the previous one, so the roof narrows downwards.
            // The bound on the layer keeps the lookup below it at 0 or higher.
            while (dtt < roof_count && layer - int64_t(dtt) >= 1) {
                const Polygons next =
                    clip_diff(area, forbidden(params.radius_at(0, 0), layer - int64_t(dtt) - 1));
                if (polygons_signed_area(next) < settings.min_roof_area()) {
                    if (dtt != 0) {
                        // The roof ends here. k is the lowest layer that did become roof, the one
                        // `last` belongs to: with layer 10 and dtt 2 it is 9. Only points that are
                        // still valid below k are kept; if none is, the sampling further down
                        // takes over.
                        const int64_t k = layer - int64_t(dtt) + 1;
                        lines = split_tip_lines(
                                    classify(resample_polylines(
                                                 fill_lines(last, true, k, roof_distance), c, 1),
                                             k),
                                    [&](const TipPoint& tip) {
                                        return tip_valid_below(cache, params, int32_t(k), tip);
                                    })
                                    .first;
                    }
                    break;
                }
                added[dtt] = area;
                last = area;
                area = next;
                ++dtt;
            }
            g = int64_t(std::max<size_t>(dtt, 1) - 1);
            // When the fill of the area reached gives no lines, the roof is cut off above the
            // first of its layers whose own fill gives none either.
            if (lines.empty() && dtt != 0 &&
                fill_lines(area, true, layer - g, roof_distance).empty())
                for (size_t idx = 0; idx < dtt; ++idx)
                    if (fill_lines(added[idx], true, layer - int64_t(idx), roof_distance).empty()) {
                        dtt = idx;
                        g = int64_t(std::max<size_t>(idx, 1) - 1);
                        break;
                    }
            // Drops the unused entries, so that added[i] is exactly the roof on layer - i.
            added.resize(dtt);
            placer.put_roofs(added, size_t(layer), &buffer);
        }
        // Reached without a roof, with a roof that got its full count or ran down to the bottom
        // layer, and when no point survived the check above.
        if (lines.empty()) {
            const bool roof = dtt > 0;
            const int32_t spacing = roof ? roof_distance : settings.support_tree_branch_distance;
            // A part meant as a roof that got no roof layer is sampled more densely, at half the
            // tip radius.
            const double sample =
                large_roof && !roof ? double(params.tip_radius() / 2) : connect_length;
            Polylines pl =
                resample_polylines(fill_lines(area, roof, layer - g, spacing), sample, 1);
            size_t n = 0;
            for (const Polyline& p : pl)
                n += p.points.size();
            double perimeter = 0;
            for (const Polygon& p : area)
                perimeter += p.perimeter();
            // Points wanted at least, from 1 to 3 by the length of the outline: a perimeter of 10
            // mm with a connect length of 4 mm asks for 2.
            const size_t m =
                size_t(std::max<int64_t>(1, std::min<int64_t>(3, int64_t(perimeter / c))));
            // The fill lines gave hardly any points, as happens on small parts; tips are then
            // spread along outlines, with m points asked for on each.
            if (n <= m) {
                const int32_t w = params.support_line_width;
                const Polygons shrunk =
                    offset_polygons(clip_union_expolygons(area, ops::FillRule::NonZero),
                                    -float(w) / 2.2f, JoinType::Miter, 1.2);
                const bool use_shrunk =
                    !shrunk.empty() &&
                    polygons_signed_area(offset_polygons(
                        clip_diff_expolygons(area, shrunk), float(std::max(double(w), c)),
                        JoinType::Miter, 1.2)) < 1000000.0000000002;
                pl = resample_polylines(polygons_to_closed_polylines(use_shrunk ? shrunk : area), c,
                                        m);
            }
            // Tips stand on the layer just below the lowest roof layer, so they are judged against
            // that layer.
            lines = classify(pl, layer - int64_t(dtt));
        }
        // The subtraction below cannot wrap: either dtt is smaller than `layer`, or there is no
        // roof and dtt is 0.
        if (int64_t(dtt) < layer || !large_roof) {
            // Roof layers that the area did not provide: with three wanted and one placed, the
            // tips are asked to carry two.
            const size_t rest = roof_count - dtt;
            placer.place_tips_on_lines(std::move(lines), size_t(layer) - dtt,
                                       force_tip_to_roof ? rest : 0, dtt, roof_count > 0 ? rest : 0,
                                       &buffer);
        } else {
            // The roof reached the bottom layer: no tips, all roof.
            placer.put_roof_locked(area, 0, std::min(dtt, placer.top_interface_count()), &buffer);
        }
    }

    // The overhang's roof areas off `obstacle`. A roof prints as interface
    // lines: a part too narrow for one (a slope's step beyond the threshold,
    // 0.23 mm of a 15 degree slope's 0.75 mm steps at 20 degrees) would print
    // none and take the place of tips. Such a part is grown by half a line,
    // off the obstacle still.
    Polygons printable_roofs(const Polygons& overhang, const Polygons& obstacle) const {
        // With a distance of 0 nothing grows in the first call, which only removes the obstacle;
        // the step matters for the growth of narrow parts.
        const int32_t step = 2 * params.tip_radius() + params.xy_gap_min();
        const int32_t half_line = params.support_line_width / 2;
        Polygons out;
        for (const ExPolygon& part : clip_union_expolygons(
                 offset_in_safe_steps(overhang, 0, obstacle, step, 0, 1), ops::FillRule::NonZero)) {
            Polygons roof = expolygon_to_polygons(part);
            // A part that vanishes when shrunk by half a line is narrower than a line. With 0.4 mm
            // lines a 0.3 mm strip vanishes; it is grown by 0.2 mm on each side, less what the
            // obstacle takes.
            if (offset_to_expolygons(part, -float(half_line)).empty())
                roof = offset_in_safe_steps(std::move(roof), half_line, obstacle, step, 0, 1);
            out.insert(out.end(), std::make_move_iterator(roof.begin()),
                       std::make_move_iterator(roof.end()));
        }
        // Grown parts may overlap one another; the caller unites them before use.
        return out;
    }

    // Splits the overhang of a layer into the region where tips may stand directly and a remainder
    // inside the forbidden area, moves the remainder out step by step, and hands the connected
    // parts to overhang_part, roofs first.
    void overhang_layer(int64_t layer, const Polygons& overhang, TipBuffer& buffer) const {
        const int32_t w = params.support_line_width;
        const Polygons forbidden_here = forbidden(params.tip_radius(), layer);
        Polygons regular =
            offset_in_safe_steps(overhang, 0, forbidden_here,
                                 int32_t(1.75 * params.tip_radius() + params.xy_gap_min()), 0, 1);
        // Slivers within half a line width of the regular area are ignored, as the tips there hold
        // them already.
        Polygons remaining = clip_intersect(
            clip_diff(overhang,
                      offset_polygons(clip_union_expolygons(regular, ops::FillRule::NonZero),
                                      0.5f * float(w), JoinType::Miter, 1.2)),
            forbidden_here);
        int32_t acc = 0;
        // The remainder itself stays in place; each pass grows it afresh by the total acc, and
        // only the part that clears the forbidden area joins the regular one.
        while (!remaining.empty()) {
            const int32_t small = w / 8;
            if (acc + small >= extra_outset)
                break;
            // Coarse steps are taken while acc is at least two line widths short of the tip
            // radius. With a radius of 1000000 and a width of 400000 that holds up to acc 200000;
            // after that the step is 50000.
            int32_t step = params.tip_radius() >= acc + 2 * w ? half_width_shift : small;
            // The last step is shortened so that acc never exceeds the limit.
            step = std::min(step, extra_outset - acc);
            // A step of nothing would never end the loop.
            if (step <= 0)
                break;
            acc += step;
            const Polygons& collision = cache.collision(0, int32_t(layer), true);
            // Bounds a single growth step, so that the area does not pass through a thin wall to
            // its other side.
            const int32_t guard = params.xy_gap_min() + w;
            // Whatever the regular area covers when grown by one and a half times acc needs no
            // tips of its own. This runs before the regular area is extended, so it sees the state
            // of the previous pass.
            remaining = clip_diff(remaining, offset_in_safe_steps(regular, int32_t(1.5 * acc),
                                                                  collision, guard, 0, 1));
            regular = clip_union(
                regular, clip_diff(offset_in_safe_steps(remaining, acc, collision, guard, 0, 1),
                                   forbidden_here));
        }
        cancel();
        if (roof_count > 0) {
            // A roof prints as an area: it keeps the xy distance from the
            // object, not a tip's radius besides. A slope's step lies mostly
            // within a tip's radius of the layers over it and would get
            // interface only round its tips.
            const Polygons roofs = printable_roofs(overhang, forbidden(0, layer));
            // Roofed parts get their tips under the roof; taking them out here keeps the second
            // loop from placing tips there again. The safety offset avoids slivers along the
            // common edges.
            regular = clip_diff(regular, roofs, SafetyOffset::Yes);
            for (const ExPolygon& part : clip_union_expolygons(roofs, ops::FillRule::NonZero)) {
                overhang_part(expolygon_to_polygons(part), true, layer, buffer);
                cancel();
            }
        }
        for (const ExPolygon& part : clip_union_expolygons(regular, ops::FillRule::NonZero)) {
            overhang_part(expolygon_to_polygons(part), false, layer, buffer);
            cancel();
        }
    }
};

} // namespace

// Walks along the line from segment a and returns the first point at distance d from s, together
// with the index where its segment starts, so that the next search can continue there. No result
// means that the rest of the line stays within d.
std::optional<std::pair<Point, size_t>>
polyline_sample_next_point_at_distance(const Points& p, const Point& s, size_t a, double d) {
    const int64_t d2 = int64_t(d * d);
    for (size_t i = a + 1; i < p.size(); ++i) {
        const Point& p0 = p[i - 1];
        const Point& p1 = p[i];
        const int64_t dx = int64_t(p1.x) - s.x, dy = int64_t(p1.y) - s.y;
        // A segment whose end is still nearer than d cannot be where the line leaves the circle
        // around s.
        if (dx * dx + dy * dy < d2)
            continue;
        const double vx = double(p1.x) - p0.x, vy = double(p1.y) - p0.y;
        const double l2 = vx * vx + vy * vy;
        // Segments shorter than 0.01 mm, including those of length zero, are not divided by their
        // length. Their middle is taken if its distance is within 0.01 mm of d.
        if (l2 < 1e8) {
            const Point c(int32_t((int64_t(p0.x) + p1.x) / 2), int32_t((int64_t(p0.y) + p1.y) / 2));
            if (std::abs(tip_point_distance(s, c) - d) < 10000)
                return std::make_pair(c, i - 1);
            continue;
        }
        const double sx = double(s.x) - p0.x, sy = double(s.y) - p0.y;
        // t locates the foot of the perpendicular from s on the line through the segment; (fx, fy)
        // is that foot seen from p0.
        const double t = (sx * vx + sy * vy) / l2;
        const double fx = t * vx, fy = t * vy;
        const double xx = sx - fx, xy = sy - fy;
        // Square of the way from the foot to the crossing, by Pythagoras: with s 3 mm off the line
        // and d = 5 mm, the crossing lies 4 mm past the foot. Values slightly below zero come from
        // rounding and count as touching.
        double q = d * d - (xx * xx + xy * xy);
        if (q > -100.00000000000001) {
            q = std::max(q, 0.);
            const double rx = vx - fx, ry = vy - fy;
            // The crossing is used only if p1 is at least as far from the foot; otherwise it would
            // lie past the end of the segment.
            if (rx * rx + ry * ry >= q) {
                const double k = std::sqrt(q / l2);
                const Point out(int32_t(int64_t(p0.x) + int64_t(fx + vx * k)),
                                int32_t(int64_t(p0.y) + int64_t(fy + vy * k)));
                check_point(out);
                return std::make_pair(out, i - 1);
            }
        }
    }
    return std::nullopt;
}

// Replaces each nonempty line by points about `distance` apart, retrying more densely until it has
// min_points. Empty lines are left out, so positions in the output need not match the input.
Polylines resample_polylines(const Polylines& input, double distance, size_t min_points) {
    Polylines output;
    for (const Polyline& source : input) {
        if (source.points.empty())
            continue;
        Points p = source.points;
        double length = 0;
        for (size_t i = 1; i < p.size(); ++i)
            length += tip_point_distance(p[i - 1], p[i]);
        double cur = std::max(distance, min_tip_sample_distance);
        Polyline q;
        // A line shorter than twice the distance gets a single point at its middle: 3 mm long with
        // a distance of 2 mm gives one at 1.5 mm.
        if (2 * distance > length && min_points <= 1) {
            Polyline half = source;
            half.shorten_end(length * 0.5);
            q.points.push_back(half.points.back());
        } else {
            const size_t count = p.size();
            // Index of the point placed together with the start: the last point of an open line,
            // the far end of the longest chord of a closed one.
            size_t e = count - 1;
            if (count >= 2 && p.front() == p.back()) {
                // A closed line starts at one end of its longest chord.
                int64_t best = 0;
                size_t i = 0, j = count - 1;
                for (size_t a = 0; a + 1 < count; ++a)
                    for (size_t b = 0; b + 1 < count; ++b) {
                        const int64_t dx = int64_t(p[a].x) - p[b].x, dy = int64_t(p[a].y) - p[b].y;
                        if (dx * dx + dy * dy > best) {
                            best = dx * dx + dy * dy;
                            i = a;
                            j = b;
                        }
                    }
                // The repeated closing point is left out of the rotation and written again
                // afterwards. With 5 points, i = 1 and j = 3, old point 3 moves to index 2, and e
                // = (5 + 3 - 1 - 1) % 4 = 2.
                std::rotate(p.begin(), p.begin() + ptrdiff_t(i), p.begin() + ptrdiff_t(count - 1));
                p.back() = p.front();
                e = (count + j - i - 1) % (count - 1);
            }
            if (min_points > 0) {
                // Each attempt starts over with a spacing a tenth smaller, for example 1 mm, 0.9
                // mm, 0.81 mm. Below 0.1 mm it gives up, and the points of the last attempt are
                // kept even if they are too few.
                while (cur >= min_tip_sample_distance) {
                    q.points = {p[0]};
                    Point current = p[0];
                    // The far end is always placed when several points are asked for, otherwise
                    // only if it is farther from the start than the spacing.
                    if (min_points > 1 || tip_point_distance(p[0], p[e]) > cur)
                        q.points.push_back(p[e]);
                    size_t idx = 0;
                    double next_distance = cur;
                    for (;;) {
                        const auto found =
                            polyline_sample_next_point_at_distance(p, current, idx, next_distance);
                        if (!found)
                            break;
                        // Measured to all points placed so far, not just the latest one, since the
                        // line may bend back and its far end is already taken.
                        double dmin = std::numeric_limits<double>::max();
                        for (const Point& placed : q.points)
                            dmin = std::min(dmin, tip_point_distance(found->first, placed));
                        if (dmin >= cur) {
                            q.points.push_back(found->first);
                            current = found->first;
                            idx = found->second;
                            next_distance = cur;
                        } else if (found->first != current) {
                            // Too close to a placed point: the walk goes on from here without
                            // placing anything, by the missing part only. With a spacing of 1 mm
                            // and a nearest point 0.7 mm away, the next search looks 0.3 mm ahead.
                            current = found->first;
                            idx = found->second;
                            next_distance = std::max(min_tip_sample_distance, cur - dmin);
                        } else {
                            scrivo::KVLog::Instance().debug(
                                "Tree Support: Encountered a fixpoint in "
                                "polyline_sample_next_point_at_distance. This is expected to "
                                "happen if the distance (currently {}) is smaller than 100",
                                next_distance);
                            report_tree_error(
                                "Encountered issue while placing tips. Some tips may be missing.",
                                true);
                            // The search returned the point it started from. It is repeated with a
                            // larger distance, which ends the loop once it exceeds twice the
                            // spacing.
                            if (next_distance > 2 * cur)
                                break;
                            next_distance += cur;
                        }
                    }
                    if (q.points.size() >= min_points)
                        break;
                    cur *= 0.9;
                }
            }
        }
        output.push_back(std::move(q));
    }
    check_polylines(output);
    return output;
}

// Gives each point the best status it can have and cuts the lines at points that have none: valid,
// valid, invalid, valid becomes one run of two points and one of a single point.
TipLines classify_tip_points(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                             const Polylines& lines, int32_t layer) {
    const int32_t r = params.radius_at(0, 0);
    const bool m = params.xy_gap_min() < params.xy_gap();
    const bool on_model = params.may_rest_on_model();
    const auto outside = [](const Polygons& area, const Point& p) {
        return !polygons_contain_point(area, p, true);
    };
    TipLines out;
    for (const Polyline& line : lines) {
        TipLine run;
        for (const Point& p : line.points) {
            // The tests run from the most to the least desirable place to stand, and the first
            // that succeeds decides. Without permission to rest on the model only the first two
            // apply, and other points stay invalid.
            TipStatus status = TipStatus::Invalid;
            if (outside(cache.avoidance(r, layer, AvoidanceType::fast_holefree, false, m), p))
                status = TipStatus::ToBuildplateSafe;
            else if (outside(cache.avoidance(r, layer, AvoidanceType::fast, false, m), p))
                status = TipStatus::ToBuildplate;
            else if (on_model &&
                     outside(cache.avoidance(r, layer, AvoidanceType::fast_holefree, true, m), p))
                status = TipStatus::ToModelGraciousSafe;
            else if (on_model &&
                     outside(cache.avoidance(r, layer, AvoidanceType::fast, true, m), p))
                status = TipStatus::ToModelGracious;
            else if (on_model && outside(cache.collision(r, layer, m), p))
                status = TipStatus::ToModel;
            if (status == TipStatus::Invalid) {
                if (!run.empty())
                    out.push_back(std::move(run));
                // A moved-from run has no guaranteed content, so it is emptied before the next
                // points go in.
                run.clear();
                continue;
            }
            run.push_back({p, status});
        }
        if (!run.empty())
            out.push_back(std::move(run));
    }
    check_tip_lines(out);
    return out;
}

// Collects the layers with overhangs, samples their tips in parallel into separate buffers, and
// then places these one after another. The raft contact is added first and trimmed against last,
// when all elements exist.
void create_initial_influence_areas(const PrintObject& object, const TreeCollisionCache& cache,
                                    const OrganicTreeParameters& params,
                                    const SupportGenParams& support,
                                    const std::vector<Polygons>& overhangs, BranchLayers& layers,
                                    RoofPlacer& roofs, const TreeCancel& cancel) {
    const OrganicTreeSettings& settings = params.settings;
    // Written as a negation so that a rate that is not a number is rejected too; the rate is a
    // divisor further down.
    if (!(settings.support_tree_top_rate > 0))
        throw SlicingError("Organic tree support: the tree top rate " +
                           std::to_string(settings.support_tree_top_rate) + " must be above 0");
    const int32_t w = params.support_line_width;
    const int32_t r = params.tip_radius();
    // Layers between a tip and the overhang it holds: with one gap layer this is 2, and the
    // overhang in entry 12 is served from layer 10.
    const int64_t gap_delta = int64_t(params.top_gap_layers()) + 1;
    const size_t roof_count = settings.support_roof_enable && settings.support_roof_layers > 0
                                  ? size_t(settings.support_roof_layers)
                                  : 0;
    // Every tip carries the roof layers its overhang part did not get as an
    // area: the parts of a slope or a small overhang are too thin for a roof
    // area of their own, and would otherwise have no interface at all.
    const bool force_tip_to_roof = roof_count > 0;
    const int64_t raft_count = int64_t(params.raft_layers_z().size());
    // Tips never start on layer 0. With 3 raft layers, a gap_delta of 2 and 100 object layers, the
    // loop runs from 1 to 100, and its last entry is 102, the last of 103 layers.
    const int64_t first_layer = std::max<int64_t>(raft_count - gap_delta, 1);
    const int64_t layer_count =
        std::max<int64_t>(0, int64_t(object.layers().size()) + raft_count - gap_delta);

    const int64_t raft_contact = add_raft_contact(object, params, roofs);
    std::vector<std::pair<int64_t, const Polygons*>> jobs;
    for (int64_t layer = first_layer; layer < layer_count; ++layer) {
        const size_t entry = size_t(layer + gap_delta);
        // The overhang list may be shorter than the range of layers. Jobs only point into it, so
        // it has to stay unchanged until they are done.
        if (entry < overhangs.size() && !overhangs[entry].empty())
            jobs.emplace_back(layer, &overhangs[entry]);
    }
    TipPlacer placer(roofs, cache, force_tip_to_roof, params.xy_gap_min() < params.xy_gap(),
                     layers);
    TipSampling sampling{cache, params, settings, support, placer, cancel};
    sampling.min_xy_dist = params.xy_gap() > params.xy_gap_min();
    // A smaller top rate moves tips apart, and wide tips add what they exceed a line by: a width
    // of 0.4 mm, a radius of 0.4 mm and a rate of 20 give 2 + 0.4 = 2.4 mm.
    sampling.connect_length =
        std::trunc(double(w) * 100. / settings.support_tree_top_rate + std::max(2. * r - w, 0.));
    if (r < w) {
        sampling.half_width_shift = r / 2;
    } else {
        // Where the tip circle lies half a line width below its top.
        const double rm = r * 1e-6, hm = (w / 2) * 1e-6;
        // Half the chord of the tip circle at that depth: with a radius of 0.8 mm and a line of
        // 0.4 mm it is sqrt(0.64 - 0.36), about 0.53 mm. The root stays real because r is at least
        // w here.
        sampling.half_width_shift = int32_t(std::sqrt(rm * rm - (rm - hm) * (rm - hm)) / 1e-6);
    }
    // The parts of an overhang in the forbidden area are moved out until they
    // clear it, by half a line beyond its reach past the model at most: the
    // narrow steps of a slope near the threshold angle lie deep inside it and
    // would otherwise get no tips at all.
    sampling.extra_outset = std::max(std::max(r - w / 2, 0) + (sampling.min_xy_dist ? w / 2 : 0),
                                     r + params.xy_gap_min() + w / 2);
    sampling.roof_count = roof_count;
    sampling.force_tip_to_roof = force_tip_to_roof;
    // Each job records its output; it is placed in job order afterwards so
    // that the elements' order does not depend on the threads.
    std::vector<TipBuffer> buffers(jobs.size());
    // The sampling data must be complete before this point, as the jobs share it and only read its
    // settings. Each job writes to the buffer with its own index.
    tbb::parallel_for(size_t(0), jobs.size(), [&](size_t i) {
        sampling.overhang_layer(jobs[i].first, *jobs[i].second, buffers[i]);
    });
    for (TipBuffer& buffer : buffers)
        placer.flush(buffer);
    trim_below_raft_contact(object, raft_contact, roofs.top_contacts(), layers);
}

} // namespace Plyvex
