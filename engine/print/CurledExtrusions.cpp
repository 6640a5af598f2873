/*
 * Walks the layers from the bottom up and gives each outer wall piece a curl height from its
 * distance to the wall pieces below, the curl of the nearest one and its own curvature. For every
 * wall, measured_points() makes the end points of the pieces, and compute_curvatures() runs on
 * them only once a piece falls in the overhang range. The pieces of a finished layer become the
 * line index and the height list that the next layer reads. annotate_extrusion_points() gives the
 * same points with the curvatures always computed.
 */
#include "engine/print/CurledExtrusions.hpp"

#include "engine/print/Layer.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace Plyvex {
namespace {

constexpr float infinite = std::numeric_limits<float>::infinity();

float distance_to(const LineAabbIndex<LineD>& index, const Vec2d& p) {
    if (index.empty())
        return infinite;
    int64_t nearest = -1;
    Vec2d foot;
    return float(std::sqrt(index.closest_line(p.x(), p.y(), nearest, foot)));
}

// The point `length` from `from` towards `to`; `from` when they coincide.
Vec2d moved_towards(const Vec2d& from, const Vec2d& to, double length) {
    const Vec2d d = to - from;
    const double norm = d.norm();
    return norm == 0. ? from : Vec2d(from + d * (length / norm));
}

// Signed curvature of every point: the turn between the positions half a
// window behind and ahead of it, per mm, keeping the window that turns most.
void compute_curvatures(std::vector<ExtendedPoint>& points, bool closed) {
    // Needs at least one point, or `last` wraps around. The ends of an open path are their own
    // neighbours, which is how the walks below know to stop.
    const size_t n = points.size();
    const size_t last = n - 1;
    auto pred = [&](size_t i) { return i == 0 ? (closed ? last : 0) : i - 1; };
    auto succ = [&](size_t i) { return i == last ? (closed ? 0 : last) : i + 1; };
    std::vector<double> step(n);
    double total = 0.;
    for (size_t i = 0; i < n; ++i) {
        step[i] = (points[i].position - points[pred(i)].position).norm();
        total += step[i];
    }
    // In a closed path whose points all coincide the walks below would add zero for ever, so such
    // a path keeps its curvatures as they are.
    if (!(total > 0.0001))
        return;
    // A right-angle corner between long straight sides turns 1.57 rad in every window, giving
    // 0.52, 0.17 and 0.10 per mm, so the 3 mm window wins there.
    for (const double window : {3., 9., 16.}) {
        const double half = window / 2.;
        for (size_t p = 0; p < n; ++p) {
            Vec2d back = points[p].position;
            double walked = 0.;
            for (size_t cur = p; walked < half && pred(cur) != cur;) {
                const double s = step[pred(cur)];
                if (walked + s > half) {
                    back = moved_towards(points[cur].position, points[pred(cur)].position,
                                         half - walked);
                    break;
                }
                cur = pred(cur);
                walked += s;
            }
            Vec2d front = points[p].position;
            walked = 0.;
            for (size_t cur = p; walked < half && succ(cur) != cur;) {
                const double s = step[cur];
                if (walked + s > half) {
                    front = moved_towards(points[cur].position, points[succ(cur)].position,
                                          half - walked);
                    break;
                }
                cur = succ(cur);
                walked += s;
            }
            const Vec2d u = points[p].position - back;
            const Vec2d v = front - points[p].position;
            const double angle = std::atan2(u.x() * v.y() - u.y() * v.x(), u.dot(v));
            const float curvature = float(angle / window);
            if (std::abs(curvature) > std::abs(points[p].curvature))
                points[p].curvature = curvature;
        }
    }
}

// Calls visit(const ExtrusionEntity&) on every leaf of `collection`, depth
// first in stored order, without cloning them as flatten() would.
template <class Visit>
void visit_leaves(const ExtrusionEntityCollection& collection, Visit&& visit) {
    for (const ExtrusionEntity* e : collection.entities) {
        if (e->is_collection())
            visit_leaves(*static_cast<const ExtrusionEntityCollection*>(e), visit);
        else
            visit(*e);
    }
}

struct CurlPiece {
    Vec2f a;
    Vec2f b;
    float curled_height;
};

// What annotate_extrusion_points gives but the curvatures, left at 0: the
// estimate needs them only for the pieces that may curl.
std::vector<ExtendedPoint> measured_points(const Points& points,
                                           const LineAabbIndex<LineD>& previous,
                                           double max_piece_length) {
    std::vector<ExtendedPoint> out;
    if (points.empty())
        return out;
    auto make = [&previous](const Vec2d& p) { return ExtendedPoint{p, distance_to(previous, p)}; };

    // The points, with the crossings of the previous pieces between them.
    std::vector<ExtendedPoint> crossed;
    crossed.reserve(points.size());
    ExtendedPoint before{};
    for (size_t i = 0; i < points.size(); ++i) {
        const ExtendedPoint point =
            make(Vec2d(double(points[i].x) * 1e-6, double(points[i].y) * 1e-6));
        // Crossings are looked up only when exactly one end lies within 0.0001 mm of the walls
        // below. Without walls below both distances are infinite, so nothing is added.
        if (i > 0 && (before.distance > 0.0001f) != (point.distance > 0.0001f))
            for (const auto& [at, line] :
                 previous.segment_crossings(LineD(before.position, point.position)))
                crossed.push_back(ExtendedPoint{at, 0.f});
        crossed.push_back(point);
        before = point;
    }

    if (max_piece_length > 0.) {
        out.reserve(crossed.size());
        for (size_t i = 0; i + 1 < crossed.size(); ++i) {
            out.push_back(crossed[i]);
            const Vec2d a = crossed[i].position;
            const Vec2d d = crossed[i + 1].position - a;
            const double length = d.norm();
            // With a 10 mm limit, a 25 mm gap gets points at 10 and 20 mm, each with its own
            // measured distance; a 20 mm gap gets its second one on top of the next point. A zero
            // gap gives no pieces, so the division by `length` is not reached.
            const size_t pieces = size_t(std::floor(length / max_piece_length));
            for (size_t j = 1; j <= pieces; ++j)
                out.push_back(make(a + double(j) * (max_piece_length / length) * d));
        }
        out.push_back(crossed.back());
    } else {
        out = std::move(crossed);
    }
    return out;
}

} // namespace

std::vector<ExtendedPoint> annotate_extrusion_points(const Points& points,
                                                     const LineAabbIndex<LineD>& previous,
                                                     double max_piece_length) {
    std::vector<ExtendedPoint> out = measured_points(points, previous, max_piece_length);
    if (!out.empty())
        compute_curvatures(out, points.back() == points.front());
    return out;
}

namespace SupportSpotsGenerator {

void estimate_curled_extrusions(const LayerPtrs& layers, const SupportSpotsParams& params) {
    // Both describe the last finished layer: entry i of the heights belongs to line i of the
    // index. They carry the curl upwards, so the layers cannot be handled out of order.
    LineAabbIndex<LineD> previous;
    std::vector<float> previous_heights;
    for (Layer* layer : layers) {
        layer->curled_lines.clear();
        // Made when the first piece needs to know its side of the islands below.
        std::optional<LineAabbIndex<LineD>> boundary;
        const auto over_islands_below = [&](const Vec2d& p, float w) {
            if (!boundary)
                boundary = layer->lower_layer != nullptr
                               ? LineAabbIndex<LineD>(
                                     expolygons_to_linesf(layer->lower_layer->sliced_polygons))
                               : LineAabbIndex<LineD>();
            // The signed distance is negative inside the islands, so the point has to lie more
            // than half a width inside: below -0.225 mm for a 0.45 mm wall.
            return boundary->signed_distance(p) + 0.5 * double(w) < 0.;
        };
        const float h = float(layer->height);
        std::vector<CurlPiece> pieces;
        for (const RegionLayer* region : layer->layer_regions) {
            const float w = region->flow(FlowRole::OuterWall).width();
            Points scaled;
            visit_leaves(region->perimeters, [&](const ExtrusionEntity& extrusion) {
                if (extrusion.role() != ExtrusionRole::OuterWall)
                    return;
                scaled.clear();
                extrusion.collect_points(scaled);
                std::vector<ExtendedPoint> points =
                    measured_points(scaled, previous, params.bridge_distance);
                bool curved = false;
                // Fills in the curvatures of the whole path at the first request. `a` and `b`
                // refer into `points`, so they see the new values, and `scaled` must keep this
                // path's points until its pieces are done.
                const auto curvature_of = [&](const ExtendedPoint& p) {
                    if (!curved)
                        compute_curvatures(points, scaled.back() == scaled.front());
                    curved = true;
                    return p.curvature;
                };
                for (size_t i = 0; i < points.size(); ++i) {
                    // The first point forms a piece of zero length with itself, so every point
                    // yields one piece.
                    const ExtendedPoint& a = points[i == 0 ? 0 : i - 1];
                    const ExtendedPoint& b = points[i];
                    const Vec2d middle = (a.position + b.position) * 0.5;
                    // Without walls below the distance stays infinite; with positive, finite
                    // factors it then fails both range tests in curled_on(), and the piece gets
                    // height 0.
                    float distance = infinite;
                    float height_below = 0.f;
                    if (!previous.empty()) {
                        int64_t nearest = -1;
                        Vec2d foot;
                        distance = float(std::sqrt(
                            previous.closest_line(middle.x(), middle.y(), nearest, foot)));
                        height_below = previous_heights[size_t(nearest)];
                    }
                    // `sign` is -1 over the islands below (within half a width).
                    const auto curled_on = [&](float sign) {
                        const float d = distance * sign * params.curling_distance_factor;
                        float curled = 0.f;
                        // A piece within three widths takes over the curl below, less three
                        // quarters of the layer height: 0.3 mm under a 0.2 mm layer leaves 0.15
                        // mm. Repeated from layer to layer, this part alone fades out.
                        if (3.f * w > std::abs(d))
                            curled = std::max(0.f, height_below - 0.75f * h);
                        if (params.malformation_distance_factor_min * w < d &&
                            d < params.malformation_distance_factor_max * w) {
                            // Equals (d - h) / 4 once d exceeds h: 0.075 mm for d = 0.5 and h =
                            // 0.2.
                            curled += std::max(0.f, ((h + d) / 2.f - h) / 2.f);
                            const float k = (curvature_of(a) + curvature_of(b)) / 2.f;
                            // Only left turns of more than 0.01 per mm add to the height. With k =
                            // 0.04, t is 0.5; a 0.4 mm wide wall at d = 0.5 then adds sqrt(0.25 -
                            // 0.04), about 0.46 mm. A sharper turn makes t smaller and the
                            // addition larger.
                            if (k > 0.01f) {
                                const float t = std::sqrt((1.f / k) / 100.f);
                                curled += std::sqrt(std::max(0.f, d * d - (w * t) * (w * t)));
                            }
                            // The cap also covers curl taken over from below, but only for pieces
                            // in this range.
                            curled = std::min(curled, params.max_curled_height_factor * h);
                        }
                        return curled;
                    };
                    // The side is looked up only where it changes the height,
                    // which spares most pieces the distance to the islands.
                    const float beside = curled_on(1.f);
                    const float over = curled_on(-1.f);
                    const float curled =
                        beside == over || !over_islands_below(middle, w) ? beside : over;
                    pieces.push_back({a.position.cast<float>(), b.position.cast<float>(), curled});
                }
            });
        }
        LinesD lines;
        lines.reserve(pieces.size());
        // The old index and heights are read until the last region is done, so they are replaced
        // only here.
        previous_heights.clear();
        previous_heights.reserve(pieces.size());
        for (const CurlPiece& piece : pieces) {
            // Pieces at or below the tolerance still go into the index, since the next layer
            // measures its distances to every outer wall piece and not only to curled ones.
            if (piece.curled_height > params.curling_tolerance)
                layer->curled_lines.push_back({Point(int32_t(double(piece.a.x()) / 1e-6),
                                                     int32_t(double(piece.a.y()) / 1e-6)),
                                               Point(int32_t(double(piece.b.x()) / 1e-6),
                                                     int32_t(double(piece.b.y()) / 1e-6)),
                                               piece.curled_height});
            lines.emplace_back(piece.a.cast<double>(), piece.b.cast<double>());
            previous_heights.push_back(piece.curled_height);
        }
        previous = LineAabbIndex<LineD>(std::move(lines));
    }
}

} // namespace SupportSpotsGenerator
} // namespace Plyvex
