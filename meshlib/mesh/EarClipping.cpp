// Triangulation of rings of points: the monotone sweep, and where it cannot
// cut a ring (corners repeated in one place, rings touching) ear clipping
// with a grid of the non-convex corners and bridges from holes to their
// outer ring.
#include "facetweave/EarClipping.h"

#include "facetweave/ExactOrient.h"
#include "facetweave/SweepTriangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace facetweave {

namespace {

using Point = trimesh::dvec2;

// Up to this many corners the ears are clipped in the ring's own order; larger
// rings go to the sweep, whose cost does not depend on the shape.
constexpr std::size_t kEarClipCorners = 64;

// Exact signs: an ear of a long thin run must not be taken on a rounding
// error.
double ringOrient(const Point& a, const Point& b, const Point& c) {
    return double(orientSign(a, b, c));
}

double ringArea(const std::vector<Point>& points, const std::vector<int>& ring) {
    double area = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& a = points[ring[i]];
        const Point& b = points[ring[(i + 1) % ring.size()]];
        area += a[0] * b[1] - b[0] * a[1];
    }
    return 0.5 * area;
}

// Ring positions of the corners that are not convex, binned on a uniform
// grid: only they can lie in a candidate ear of a simple ring.
class ReflexGrid {
public:
    ReflexGrid(const std::vector<Point>& corners, const std::vector<char>& reflex) {
        double x0 = corners[0][0], x1 = x0, y0 = corners[0][1], y1 = y0;
        for (const Point& p : corners) {
            x0 = std::min(x0, p[0]);
            x1 = std::max(x1, p[0]);
            y0 = std::min(y0, p[1]);
            y1 = std::max(y1, p[1]);
        }
        const double side = std::max(x1 - x0, y1 - y0);
        cells_ = std::clamp<std::int64_t>(std::int64_t(std::sqrt(double(corners.size()))), 1, 1024);
        minX_ = x0;
        minY_ = y0;
        scale_ = side > 0.0 ? double(cells_) / side : 0.0;
        bins_.assign(std::size_t(cells_ * cells_), {});
        for (std::size_t i = 0; i < corners.size(); ++i) {
            if (reflex[i]) {
                bins_[bin(corners[i][0], corners[i][1])].push_back(int(i));
            }
        }
    }

    // Calls f on the binned corners of the bins the triangle meets, until it
    // returns true. Row by row, only the bins under the triangle's part in
    // that row: a long thin ear's box would cover many bins it never meets.
    template <class F>
    bool anyInTriangle(const Point& a, const Point& b, const Point& c, F&& f) const {
        const double yLo = std::min({a[1], b[1], c[1]});
        const double yHi = std::max({a[1], b[1], c[1]});
        const std::int64_t j0 = cell(yLo - minY_), j1 = cell(yHi - minY_);
        const Point* corners[3] = {&a, &b, &c};
        for (std::int64_t j = j0; j <= j1; ++j) {
            // The row's band, widened by a bin's rounding, within the triangle's.
            const double bandLo = std::max(yLo, minY_ + (double(j) - 0.5) / scale_);
            const double bandHi = std::min(yHi, minY_ + (double(j) + 1.5) / scale_);
            double xLo = std::numeric_limits<double>::infinity();
            double xHi = -xLo;
            for (int k = 0; k < 3; ++k) {
                const Point& u = *corners[k];
                const Point& v = *corners[(k + 1) % 3];
                if (u[1] >= bandLo && u[1] <= bandHi) {
                    xLo = std::min(xLo, u[0]);
                    xHi = std::max(xHi, u[0]);
                }
                for (const double y : {bandLo, bandHi}) {
                    if ((u[1] - y) * (v[1] - y) < 0.0) {
                        const double x = u[0] + (y - u[1]) * (v[0] - u[0]) / (v[1] - u[1]);
                        xLo = std::min(xLo, x);
                        xHi = std::max(xHi, x);
                    }
                }
            }
            if (xLo > xHi) {
                continue;
            }
            const std::int64_t i0 = cell(xLo - minX_), i1 = cell(xHi - minX_);
            for (std::int64_t i = i0; i <= i1; ++i) {
                for (int k : bins_[std::size_t(j * cells_ + i)]) {
                    if (f(k)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

private:
    std::int64_t cell(double t) const {
        const double c = std::floor(t * scale_);
        return c < 0.0 ? 0 : c >= double(cells_) ? cells_ - 1 : std::int64_t(c);
    }
    std::size_t bin(double x, double y) const {
        return std::size_t(cell(y - minY_) * cells_ + cell(x - minX_));
    }

    std::int64_t cells_ = 1;
    double minX_ = 0.0;
    double minY_ = 0.0;
    double scale_ = 0.0;
    std::vector<std::vector<int>> bins_;
};

// Ears of a counter-clockwise ring of corner positions; triangles as ring
// positions.
std::vector<RingTriangle> clipCounterClockwise(const std::vector<Point>& corners) {
    const int count = int(corners.size());
    std::vector<RingTriangle> triangles;
    if (count < 3) {
        return triangles;
    }
    triangles.reserve(std::size_t(count - 2));
    std::vector<int> next(static_cast<std::size_t>(count));
    std::vector<int> prev(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        next[i] = (i + 1) % count;
        prev[i] = (i + count - 1) % count;
    }
    const auto convex = [&](int i) {
        return ringOrient(corners[prev[i]], corners[i], corners[next[i]]) > 0.0;
    };
    std::vector<char> reflex(std::size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        reflex[i] = convex(i) ? 0 : 1;
    }
    const ReflexGrid grid(corners, reflex);
    std::vector<char> removed(std::size_t(count), 0);
    // Pass 0: any other corner inside the ear or on its border blocks it.
    // Pass 1: copies of the ear's own corners elsewhere in the ring (a ring
    // touching itself, a bridge's two sides) no longer block. Pass 2: only
    // corners strictly inside block (runs so dense that rounding left them
    // in a line).
    const auto isEar = [&](int i, int pass) {
        if (!convex(i)) {
            return false;
        }
        const int p = prev[i];
        const int n = next[i];
        const Point& a = corners[p];
        const Point& b = corners[i];
        const Point& c = corners[n];
        const auto same = [](const Point& u, const Point& v) {
            return u[0] == v[0] && u[1] == v[1];
        };
        return !grid.anyInTriangle(a, b, c, [&](int k) {
            if (removed[k] || !reflex[k] || k == p || k == i || k == n) {
                return false;
            }
            const Point& r = corners[k];
            if (pass > 0 && (same(r, a) || same(r, b) || same(r, c))) {
                return false;
            }
            const double s0 = ringOrient(a, b, r);
            const double s1 = ringOrient(b, c, r);
            const double s2 = ringOrient(c, a, r);
            return pass < 2 ? s0 >= 0.0 && s1 >= 0.0 && s2 >= 0.0
                            : s0 > 0.0 && s1 > 0.0 && s2 > 0.0;
        });
    };
    int left = count;
    int at = 0;
    bool backward = false;
    for (const int pass : {0, 1, 2}) {
        int misses = 0;
        while (left > 3 && misses < left) {
            if (!isEar(at, pass)) {
                at = next[at];
                ++misses;
                continue;
            }
            const int p = prev[at];
            const int n = next[at];
            triangles.push_back({at, n, p});
            removed[at] = 1;
            next[p] = n;
            prev[n] = p;
            --left;
            // Clipping an ear only ever makes its neighbours more convex.
            for (const int k : {p, n}) {
                if (reflex[k] && convex(k)) {
                    reflex[k] = 0;
                }
            }
            // The next ear is most likely a neighbour; taking the two sides
            // in turn clips in strips, where one side alone clips a fan
            // round a single corner.
            backward = !backward;
            at = backward ? p : n;
            misses = 0;
        }
    }
    // What is left has no ear (no area, or the last triangle): a fan keeps
    // every edge used once.
    for (int c = next[at]; next[c] != at; c = next[c]) {
        triangles.push_back({at, c, next[c]});
    }
    return triangles;
}

// Whether the diagonal from ring position i towards point b leaves the
// corner into the inside of the counter-clockwise ring.
bool locallyInside(const std::vector<Point>& points, const std::vector<int>& ring, std::size_t i,
                   const Point& b) {
    const std::size_t n = ring.size();
    const Point& p = points[ring[(i + n - 1) % n]];
    const Point& a = points[ring[i]];
    const Point& q = points[ring[(i + 1) % n]];
    const bool leftOfNext = ringOrient(a, q, b) >= 0.0;
    const bool leftOfPrev = ringOrient(p, a, b) >= 0.0;
    return ringOrient(p, a, q) >= 0.0 ? leftOfNext && leftOfPrev : leftOfNext || leftOfPrev;
}

// The ring position the hole's leftmost point m bridges to: the corner seen
// first by a ray from m to the left, or a corner inside the triangle that
// ray spans that lies closer in angle. -1 when the ray meets no edge.
long bridgeCorner(const std::vector<Point>& points, const std::vector<int>& ring, const Point& m) {
    const std::size_t n = ring.size();
    double hitX = -std::numeric_limits<double>::infinity();
    long best = -1;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = points[ring[i]];
        const Point& b = points[ring[(i + 1) % n]];
        // Only edges running down: the inside of a counter-clockwise ring
        // lies east of them, where m is.
        if (!(a[1] >= m[1] && m[1] >= b[1] && a[1] != b[1])) {
            continue;
        }
        const double x = a[0] + (m[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
        if (x <= m[0] && x > hitX) {
            hitX = x;
            best = long(a[0] < b[0] ? i : (i + 1) % n);
            if (x == m[0]) {
                return best; // m lies on that edge
            }
        }
    }
    if (best < 0) {
        return -1;
    }
    // Corners inside the triangle (m, hit, best) may hide best from m: take
    // the one nearest the ray in angle, then the one farthest east.
    const Point hit{hitX, m[1]};
    const Point found = points[ring[std::size_t(best)]];
    double bestTan = std::numeric_limits<double>::infinity();
    long chosen = best;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& r = points[ring[i]];
        if (!(m[0] >= r[0] && r[0] >= found[0] && m[0] != r[0])) {
            continue;
        }
        const double s0 = ringOrient(m, hit, r);
        const double s1 = ringOrient(hit, found, r);
        const double s2 = ringOrient(found, m, r);
        const bool inside =
            (s0 <= 0.0 && s1 <= 0.0 && s2 <= 0.0) || (s0 >= 0.0 && s1 >= 0.0 && s2 >= 0.0);
        if (!inside || !locallyInside(points, ring, i, m)) {
            continue;
        }
        const double tan = std::abs(m[1] - r[1]) / (m[0] - r[0]);
        const Point& current = points[ring[std::size_t(chosen)]];
        if (tan < bestTan || (tan == bestTan && r[0] > current[0])) {
            bestTan = tan;
            chosen = long(i);
        }
    }
    return chosen;
}

} // namespace

std::vector<RingTriangle> earClipRing(const std::vector<trimesh::dvec2>& points,
                                      const std::vector<int>& ring, bool clockwiseHint) {
    std::vector<RingTriangle> triangles;
    if (ring.size() < 3) {
        return triangles;
    }
    const double area = ringArea(points, ring);
    const bool reversed = area != 0.0 ? area < 0.0 : clockwiseHint;
    std::vector<int> order(ring.begin(), ring.end());
    if (reversed) {
        std::reverse(order.begin(), order.end());
    }
    std::vector<RingTriangle> swept;
    if (order.size() > kEarClipCorners && sweepTriangulate(points, {order}, swept)) {
        for (const RingTriangle& t : swept) {
            // Back into the ring's own winding.
            triangles.push_back(reversed ? RingTriangle{t[0], t[2], t[1]} : t);
        }
        return triangles;
    }
    std::vector<Point> corners;
    corners.reserve(order.size());
    for (int v : order) {
        corners.push_back(points[v]);
    }
    for (const RingTriangle& t : clipCounterClockwise(corners)) {
        // Back into the ring's own winding.
        if (reversed) {
            triangles.push_back({order[t[0]], order[t[2]], order[t[1]]});
        } else {
            triangles.push_back({order[t[0]], order[t[1]], order[t[2]]});
        }
    }
    return triangles;
}

bool earClipWithHoles(const std::vector<trimesh::dvec2>& points, const std::vector<int>& outer,
                      const std::vector<std::vector<int>>& holes, std::vector<RingTriangle>& out) {
    out.clear();
    std::vector<int> ring(outer.begin(), outer.end());
    if (ring.size() < 3) {
        return false;
    }
    if (ringArea(points, ring) < 0.0) {
        std::reverse(ring.begin(), ring.end());
    }
    // Holes clockwise, bridged from their leftmost point, leftmost hole
    // first, so that a later bridge never crosses an earlier one.
    struct Hole {
        std::vector<int> ring;
        std::size_t leftmost;
    };
    std::vector<Hole> order;
    for (const std::vector<int>& h : holes) {
        if (h.size() < 3) {
            continue;
        }
        Hole hole{h, 0};
        if (ringArea(points, hole.ring) > 0.0) {
            std::reverse(hole.ring.begin(), hole.ring.end());
        }
        for (std::size_t i = 1; i < hole.ring.size(); ++i) {
            const Point& p = points[hole.ring[i]];
            const Point& l = points[hole.ring[hole.leftmost]];
            if (p[0] < l[0] || (p[0] == l[0] && p[1] < l[1])) {
                hole.leftmost = i;
            }
        }
        order.push_back(std::move(hole));
    }
    std::vector<std::vector<int>> rings{ring};
    std::size_t corners = ring.size();
    for (const Hole& hole : order) {
        rings.push_back(hole.ring);
        corners += hole.ring.size();
    }
    if (corners > kEarClipCorners && sweepTriangulate(points, rings, out)) {
        return true;
    }
    std::stable_sort(order.begin(), order.end(), [&](const Hole& a, const Hole& b) {
        return points[a.ring[a.leftmost]][0] < points[b.ring[b.leftmost]][0];
    });
    for (const Hole& hole : order) {
        const int m = hole.ring[hole.leftmost];
        const long at = bridgeCorner(points, ring, points[m]);
        if (at < 0) {
            return false;
        }
        std::vector<int> spliced;
        spliced.reserve(ring.size() + hole.ring.size() + 2);
        spliced.insert(spliced.end(), ring.begin(), ring.begin() + at + 1);
        const std::size_t k = hole.ring.size();
        for (std::size_t i = 0; i <= k; ++i) {
            spliced.push_back(hole.ring[(hole.leftmost + i) % k]);
        }
        spliced.push_back(ring[std::size_t(at)]);
        spliced.insert(spliced.end(), ring.begin() + at + 1, ring.end());
        ring = std::move(spliced);
    }
    out = earClipRing(points, ring, false);
    return true;
}

} // namespace facetweave
