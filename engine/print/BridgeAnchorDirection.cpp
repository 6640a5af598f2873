/*
 * Chooses a bridge direction by vote: samples along the outlines each look up their nearest anchor
 * line and vote for the direction square to it. A sliding window over the sorted votes then picks
 * the best supported direction, and the infill pattern may turn the result.
 */
#include "engine/print/BridgeAnchorDirection.hpp"

#include "engine/geometry/Rounding.hpp"
#include "engine/print/LineAabbIndex.hpp"

#include <cmath>
#include <map>
#include <numbers>

namespace Plyvex {

double dominant_anchor_direction(const Polygons& area, const Lines& anchors,
                                 InfillPattern pattern) {
    constexpr double pi = std::numbers::pi;
    constexpr double sample_step = 2000000;
    const LineAabbIndex<Line> index(anchors);
    std::map<double, int32_t> votes;
    if (!index.empty()) {
        for (const Polygon& polygon : area) {
            double travelled = 0;
            const Points& pts = polygon.points;
            for (size_t k = 0; k + 1 < pts.size(); ++k) {
                Vec2d v(double(pts[k + 1].x) - pts[k].x, double(pts[k + 1].y) - pts[k].y);
                const double d = v.norm();
                travelled += d;
                // Short edges add up until they pass 2 mm together; the edge that does so is
                // sampled from its start. A 5 mm edge gets ceil(2.5) = 3 samples, 1.67 mm apart.
                if (travelled <= sample_step)
                    continue;
                travelled = 0;
                if (d > 0)
                    v /= d;
                const double n = std::ceil(d / sample_step);
                const auto step = float(d / n);
                for (int64_t j = 0; j < int64_t(n); ++j) {
                    const float o = float(j) * step;
                    const double x = double(round_toward_zero(pts[k].x + v.x() * double(o)));
                    const double y = double(round_toward_zero(pts[k].y + v.y() * double(o)));
                    int64_t nearest = -1;
                    Vec2d foot;
                    index.closest_line(x, y, nearest, foot);
                    const Line& l = anchors[size_t(nearest)];
                    double a = std::atan2(double(l.b.y) - l.a.y, double(l.b.x) - l.a.x);
                    if (a < 0)
                        a += 2 * pi;
                    // Folds opposite directions together, since an anchor has no sense: 225 and 45
                    // degrees both vote for 135.
                    if (a > pi)
                        a -= pi;
                    ++votes[a + pi / 2];
                }
            }
        }
    }

    constexpr double window = 0.3141592653589793;
    double result = 0;
    double best = 0;
    for (const auto& [direction, count] : votes) {
        const double ws = direction - window, we = direction + window;
        double s = 0, weighted = 0;
        for (auto it = votes.lower_bound(ws); it != votes.end() && it->first <= we; ++it) {
            s += it->second;
            weighted += it->second * it->first;
        }
        // Directions repeat after pi, so a window reaching below pi/2 also takes the votes at the
        // top, less pi. At 95 degrees it takes those from 257 up: single votes at 95 and 265
        // average to 90.
        if (ws < pi / 2)
            for (auto it = votes.lower_bound(ws + pi); it != votes.end(); ++it) {
                s += it->second;
                weighted += (it->first - pi) * it->second;
            }
        // On a tie the smaller direction stays, as the map runs upwards.
        if (s > best) {
            best = s;
            result = weighted / s;
        }
    }
    if (result == 0)
        result = 0.001;
    if (pattern == ipHilbertCurve)
        result += pi / 4;
    else if (pattern == ipOctagramSpiral)
        result += pi / 16;
    return result;
}

} // namespace Plyvex
