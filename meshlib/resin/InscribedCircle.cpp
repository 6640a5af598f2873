// The largest inscribed circle of a layer's islands.
#include "facetweave/InscribedCircle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "facetweave/PolygonGroup.h"

namespace facetweave {

namespace {

// Coordinates are held as doubles so directions and distances can be fractional;
// largestInscribedCircle converts the clipper's integers on the way in and run truncates them back
// on the way out.
struct Pt {
    double x = 0.0, y = 0.0;
};
Pt operator-(Pt a, Pt b) {
    return {a.x - b.x, a.y - b.y};
}
Pt operator+(Pt a, Pt b) {
    return {a.x + b.x, a.y + b.y};
}
Pt operator*(Pt a, double s) {
    return {a.x * s, a.y * s};
}
double circleLength(Pt a) {
    return std::hypot(a.x, a.y);
}
double circleDot(Pt a, Pt b) {
    return a.x * b.x + a.y * b.y;
}

// A zero vector comes back as zero instead of dividing by zero. parallel relies on that, since the
// cross product with it is then 0.
Pt unit(Pt a) {
    const double l = circleLength(a);
    return l > 0.0 ? a * (1.0 / l) : Pt{};
}

// Parallel directions, a zero vector being parallel to anything.
bool parallel(Pt a, Pt b) {
    // Normalising first makes the limit one on the sine of the angle, so long and short edges are
    // judged alike.
    const Pt ua = unit(a), ub = unit(b);
    return std::fabs(ua.x * ub.y - ua.y * ub.x) < 1e-8;
}

using Ring = std::vector<Pt>;

// Far more steps than an island a metre across needs (a few hundred).
constexpr int kMaxWalkSteps = 20000;

// Each vertex is tested against its neighbours in the input ring, not against those already kept.
// A rectangle with an extra point halfway along a side comes out with four corners, which is what
// the shortcut in run looks for.
Ring withoutCollinear(const Ring& ring) {
    const std::size_t n = ring.size();
    Ring kept;
    kept.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Pt& p = ring[i];
        if (!parallel(ring[(i + n - 1) % n] - p, ring[(i + 1) % n] - p)) {
            kept.push_back(p);
        }
    }
    return kept;
}

Pt closestOnSegment(Pt q, Pt a, Pt b) {
    const Pt e = b - a;
    const double l2 = circleDot(e, e);
    // An edge of zero length has no direction, and dividing by l2 below would fail.
    if (l2 <= 0.0) {
        return a;
    }
    // Clamping t keeps the foot on the segment, so a point beyond an end is measured to that end.
    const double t = std::clamp(circleDot(q - a, e) / l2, 0.0, 1.0);
    return a + e * t;
}

struct Nearest {
    Pt point;        // between the two nearest boundary points
    double distance; // signed, positive inside
};

// Holds the outline and holes of one part and walks a trial centre towards greater depth. run
// decides the moves, and nearest gives it the signed depth and the point to move away from.
class PartSearch {
public:
    explicit PartSearch(std::vector<Ring> rings) : rings_(std::move(rings)) {}

    Nearest nearest(Pt q) const {
        bool inside = false;
        // g2 and w are the squared distance and foot of the nearest edge, f2 and s those of the
        // second nearest. The squares are enough for comparing, so roots wait until the end.
        double g2 = std::numeric_limits<double>::max(), f2 = g2;
        Pt w, s;
        for (const Ring& ring : rings_) {
            const std::size_t n = ring.size();
            for (std::size_t k = 0; k < n; ++k) {
                const Pt a = ring[(k + n - 1) % n], b = ring[k];
                // Even-odd test along a ray towards larger x. The one-sided comparison counts a
                // vertex at the height of q once and skips horizontal edges, so the division never
                // meets b.y equal to a.y.
                if ((a.y > q.y) != (b.y > q.y) &&
                    q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) {
                    inside = !inside;
                }
                const Pt c = closestOnSegment(q, a, b);
                const Pt d = q - c;
                const double d2 = circleDot(d, d);
                if (d2 < g2) {
                    // The former nearest moves down to second place before it is overwritten.
                    f2 = g2;
                    s = w;
                    g2 = d2;
                    w = c;
                } else if (d2 < f2) {
                    f2 = d2;
                    s = c;
                }
            }
        }
        const double g = std::sqrt(g2);
        Nearest r{w, inside ? g : -g};
        // With a single edge, or both feet on one line through q as between two facing walls,
        // there is no bisector to use and the nearest foot itself is returned.
        if (f2 == std::numeric_limits<double>::max() || parallel(w - q, s - q)) {
            return r;
        }
        // The angle at q is bisected: the result divides the line from w to s in the ratio of
        // their distances. Distances 1 and 2 give h = 0.5, so the point is two thirds w and one
        // third s. f2 cannot be zero here, as q on the boundary has returned above.
        const double h = std::sqrt(g2 / f2);
        r.point = (s * h + w) * (1.0 / (h + 1.0));
        return r;
    }

    InscribedCircle run(const CircleObserver* observer) const {
        // A rectangle without holes is solved directly, with no call to the observer. Sides of
        // 10,000 and 4,000 give the centre and a radius of 2,000.
        if (rings_.size() == 1 && rings_[0].size() == 4) {
            const Ring& p = rings_[0];
            if (parallel(p[1] - p[0], p[2] - p[3]) && parallel(p[3] - p[0], p[2] - p[1]) &&
                std::fabs(circleDot(p[3] - p[0], p[1] - p[0])) < 1e-8) {
                const double r = std::min(circleLength(p[1] - p[0]), circleLength(p[3] - p[0])) / 2;
                return {static_cast<std::int64_t>((p[0].x + p[2].x) / 2),
                        static_cast<std::int64_t>((p[0].y + p[2].y) / 2),
                        static_cast<std::int64_t>(r), r};
            }
        }
        Pt lo{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
        Pt hi{-lo.x, -lo.y};
        for (const Ring& ring : rings_) {
            for (const Pt& p : ring) {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            }
        }
        // The bounds are still inverted when there was no point at all.
        if (lo.x > hi.x) {
            return {};
        }
        Pt c = (lo + hi) * 0.5;
        Nearest at = nearest(c);
        // Half the shorter side of the bounding box. A box 4,000 wide starts at 2,000 and, if no
        // move helps, goes to 1,236 and then about 764, which ends the walk. A step of 1,000 or
        // less at the start leaves the centre of the box as the answer.
        double step = std::min(hi.x - lo.x, hi.y - lo.y) / 2;
        bool moved = false;
        // Each move gains at least 1,000 units of depth, so islands kilometres
        // wide (a damaged record) could walk for ever: the walk is bounded.
        for (int walked = 0; step > 1000.0 && walked < kMaxWalkSteps; ++walked) {
            if (observer != nullptr) {
                (*observer)(c.x, c.y, std::fabs(at.distance));
            }
            const Pt towards = c - at.point;
            // The walk leads away from the boundary when c is inside and towards it when c is
            // outside, for instance in a hole. On top of the boundary point there is no direction,
            // so the trial gains nothing and the step shrinks.
            const Pt dir = circleLength(towards) < 1e-8
                               ? Pt{}
                               : unit(towards) * (at.distance > 0 ? 1.0 : -1.0);
            const Pt x = c + dir * step;
            const Nearest there = nearest(x);
            // This test applies only straight after an accepted move, and the trial x is dropped,
            // so c and at still belong together on return.
            if (moved && circleLength(c - there.point) < 1000.0) {
                break;
            }
            if (there.distance > at.distance + 1000.0) {
                c = x;
                at = there;
                moved = true;
            } else {
                moved = false;
                step *= 0.618;
            }
        }
        // The radius loses the sign but the distance keeps it, so a centre that stayed outside the
        // part ranks below one that is inside.
        return {static_cast<std::int64_t>(c.x), static_cast<std::int64_t>(c.y),
                static_cast<std::int64_t>(std::fabs(at.distance)), at.distance};
    }

private:
    std::vector<Ring> rings_;
};

} // namespace

// Parts are formed by the even-odd rule and searched one by one, so a circle is never measured
// against another part's outline. On equal distances the earlier part wins.
InscribedCircle largestInscribedCircle(const ClipperLib::Paths& paths,
                                       const CircleObserver* observer) {
    InscribedCircle best;
    for (const Polygons& part : PolygonGroup::splitIntoParts(paths, false)) {
        std::vector<Ring> rings;
        for (const ClipperLib::Path& path : part.paths()) {
            Ring ring;
            ring.reserve(path.size());
            for (const ClipperLib::IntPoint& p : path) {
                ring.push_back({double(p.X), double(p.Y)});
            }
            rings.push_back(withoutCollinear(ring));
        }
        const InscribedCircle c = PartSearch(std::move(rings)).run(observer);
        if (c.distance > best.distance) {
            best = c;
        }
    }
    return best;
}

} // namespace facetweave
