/*
 * Builds a Delaunay triangulation by sweeping points outward from a seed triangle, then can dig
 * the convex hull inward to give a concave outline. The constructor picks the seed and the order,
 * and sweep joins each accepted point to the hull edges it sees, with legalizeEdge flipping edges
 * as triangles arrive. Triangles live in two parallel arrays, corners and twins, three half-edges
 * apiece, while the hull is a linked ring in boundary_next, boundary_prev and boundary_edge.
 * Triangles and hull run clockwise with y up, and the visibility and circle tests depend on that.
 * chiShape then edits the finished ring, starting from its longest edges.
 */
#include "facetweave/DelaunayTriangulation.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <stdexcept>
#include <utility>

#include "facetweave/DistanceOrder.h"

namespace facetweave {

namespace {

// An absolute bound applied per axis: from magnitude 2 upwards neighbouring doubles lie further
// apart than this, so there only equal coordinates match.
constexpr double kDuplicateTolerance = 2.220446049250313e-16; // 2^-52

// The default radius means "no circle": it is the largest finite double, so it loses every strict
// less-than comparison in the seed search.
struct Circumcentre {
    double dx = 0.0;
    double dy = 0.0;
    double squaredRadius = std::numeric_limits<double>::max();
};

// Offset of the circumcentre of (a, b, c) from a, and its squared radius.
Circumcentre circumcentre(double ax, double ay, double bx, double by, double cx, double cy) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double ex = cx - ax;
    const double ey = cy - ay;
    const double bl = dx * dx + dy * dy;
    const double cl = ex * ex + ey * ey;
    const double det = dx * ey - dy * ex;
    Circumcentre c;
    // Coincident or collinear points have no finite circle, and dividing by det would give
    // infinities or NaN.
    if (bl == 0.0 || cl == 0.0 || det == 0.0) {
        return c;
    }
    // With a = (0,0), b = (4,0), c = (0,2): bl = 16, cl = 4, det = 8, so the offset is (2,1) and
    // the squared radius 5.
    c.dx = (ey * bl - dy * cl) * 0.5 / det;
    c.dy = (dx * cl - ex * bl) * 0.5 / det;
    c.squaredRadius = c.dx * c.dx + c.dy * c.dy;
    return c;
}

bool near(double ax, double ay, double bx, double by) {
    return std::abs(ax - bx) <= kDuplicateTolerance && std::abs(ay - by) <= kDuplicateTolerance;
}

[[noreturn]] void notTriangulation() {
    throw std::runtime_error("not triangulation");
}

} // namespace

// True for a counter-clockwise turn with y up: (0,0), (1,0), (1,1) gives -1, hence true. Collinear
// points give false, so a point in line with a hull edge does not see it.
bool DelaunayTriangulation::orient(std::size_t p, std::size_t q, std::size_t r) const {
    return (y(q) - y(p)) * (x(r) - x(q)) - (x(q) - x(p)) * (y(r) - y(q)) < 0.0;
}

// Maps the direction from the seed centre to a bucket without trigonometry. The value grows
// monotonically round the circle but is not a true angle. With 8 buckets, offset (-1,0) gives 0,
// (1,0) gives 0.5 and bucket 4, and (0,1) gives 0.75 and bucket 6.
std::size_t DelaunayTriangulation::bucketOf(double px, double py) const {
    const double dx = px - centreX_;
    const double dy = py - centreY_;
    const double spread = std::abs(dx) + std::abs(dy);
    if (spread == 0.0) {
        return 0; // the seed centre itself has no angle
    }
    const double q = dx / spread;
    const double angle = dy > 0.0 ? (3.0 - q) / 4.0 : (1.0 + q) / 4.0;
    const auto b = static_cast<long long>(buckets_.size());
    long long key = std::llround(std::floor(angle * static_cast<double>(b)));
    // Rounding can bring the angle up to exactly 1, which would index one past the end; it wraps
    // to bucket 0.
    if (key >= b) {
        key %= b;
    }
    return static_cast<std::size_t>(std::max(key, 0LL));
}

// Records the pairing in both directions, or just on a's side when b is kNone, which marks a hull
// edge.
void DelaunayTriangulation::link(std::size_t a, std::size_t b) {
    const auto setTwin = [this](std::size_t from, std::size_t to) {
        // twins grows one entry at a time, so a new half-edge must be linked in index order; a gap
        // throws.
        if (from == twins.size()) {
            twins.push_back(to);
        } else if (from < twins.size()) {
            twins[from] = to;
        } else {
            throw std::runtime_error("Cannot link edge");
        }
    };
    setTwin(a, b);
    if (b != kNone) {
        setTwin(b, a);
    }
}

// Half-edge t + i starts at the triangle's corner i and runs to its next corner. ta, tb and tc are
// the existing half-edges on the other side, or kNone. The returned t is a multiple of three.
std::size_t DelaunayTriangulation::addTriangle(std::size_t a, std::size_t b, std::size_t c,
                                               std::size_t ta, std::size_t tb, std::size_t tc) {
    const std::size_t t = corners.size();
    corners.push_back(a);
    corners.push_back(b);
    corners.push_back(c);
    link(t, ta);
    link(t + 1, tb);
    link(t + 2, tc);
    return t;
}

// Restores the Delaunay condition across a and across the edges that flips expose, using a stack
// instead of recursion. The result is the half-edge from the new point p0 to the corner where the
// original a started, even after flips, because the entry pushed first is handled last. sweep
// stores it as p's hull edge.
std::size_t DelaunayTriangulation::legalizeEdge(std::size_t a) {
    std::size_t depth = 0;
    std::size_t ar = 0;
    for (;;) {
        const std::size_t b = twins[a];
        ar = prevEdge(a);
        if (b != kNone) {
            const std::size_t al = nextEdge(a);
            const std::size_t bl = prevEdge(b);
            const std::size_t p0 = corners[ar];
            const std::size_t pr = corners[a];
            const std::size_t pl = corners[al];
            const std::size_t p1 = corners[bl];
            const double dx = x(p0) - x(p1);
            const double dy = y(p0) - y(p1);
            const double ex = x(pr) - x(p1);
            const double ey = y(pr) - y(p1);
            const double fx = x(pl) - x(p1);
            const double fy = y(pl) - y(p1);
            const double ap = dx * dx + dy * dy;
            const double bp = ex * ex + ey * ey;
            const double cp = fx * fx + fy * fy;
            // Negative when p1 lies strictly inside the circle through p0, pr and pl, given
            // clockwise triangles. For a square, p1 = (0,0), pr = (1,0), pl = (0,1), p0 = (1,1),
            // the sum is -1 - 1 + 2 = 0, so there is no flip; with p0 = (0.6,0.6) it is -0.48 and
            // the edge flips.
            const bool illegal =
                dx * (ey * cp - bp * fy) - dy * (ex * cp - bp * fx) + ap * (ex * fy - ey * fx) <
                0.0;
            if (illegal) {
                corners[a] = p1;
                corners[b] = p0;
                const std::size_t hbl = twins[bl];
                if (hbl == kNone) {
                    // bl was a hull edge; the hull point that starts it now starts a.
                    std::size_t e = boundary_start;
                    do {
                        if (boundary_edge[e] == bl) {
                            boundary_edge[e] = a;
                            break;
                        }
                        e = boundary_next[e];
                    } while (e != boundary_start);
                }
                link(a, hbl);
                // twins[ar] must be read here, before the next call overwrites it with the new
                // shared diagonal.
                link(b, twins[ar]);
                link(ar, bl);
                // One outer edge is put aside while a, which now faces another triangle, is tested
                // again. Slots are reused between calls, so depth and not the vector's size tells
                // how many are pending.
                if (depth < flipStack_.size()) {
                    flipStack_[depth] = nextEdge(b);
                } else {
                    flipStack_.push_back(nextEdge(b));
                }
                ++depth;
                continue;
            }
        }
        if (depth == 0) {
            return ar;
        }
        a = flipStack_[--depth];
    }
}

DelaunayTriangulation::DelaunayTriangulation(const std::vector<double>& coords) : points(coords) {
    // A trailing odd coordinate is ignored by the integer division.
    const std::size_t n = points.size() / 2;
    if (n < 3) {
        notTriangulation();
    }
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(x(i)) || !std::isfinite(y(i))) {
            notTriangulation();
        }
        minX = std::min(minX, x(i));
        minY = std::min(minY, y(i));
        maxX = std::max(maxX, x(i));
        maxY = std::max(maxY, y(i));
    }
    const double cx = (minX + maxX) / 2.0;
    const double cy = (minY + maxY) / 2.0;

    const auto squaredDistance = [this](std::size_t i, double px, double py) {
        const double dx = x(i) - px;
        const double dy = y(i) - py;
        return dx * dx + dy * dy;
    };
    std::size_t i0 = 0;
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < n; ++i) {
        const double d = squaredDistance(i, cx, cy);
        if (d < best) {
            best = d;
            i0 = i;
        }
    }
    std::size_t i1 = kNone;
    best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < n; ++i) {
        const double d = squaredDistance(i, x(i0), y(i0));
        // Demanding d > 0 passes over exact copies of i0, which could not span a triangle. If all
        // points coincide, i1 stays kNone and the constructor throws.
        if (i != i0 && d > 0.0 && d < best) {
            best = d;
            i1 = i;
        }
    }
    if (i1 == kNone) {
        notTriangulation();
    }
    std::size_t i2 = kNone;
    Circumcentre seed;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == i0 || i == i1) {
            continue;
        }
        const Circumcentre c = circumcentre(x(i0), y(i0), x(i1), y(i1), x(i), y(i));
        if (c.squaredRadius < seed.squaredRadius) {
            seed = c;
            i2 = i;
        }
    }
    // Reached when all points are collinear, since no candidate then beats the default radius.
    if (i2 == kNone) {
        notTriangulation();
    }
    // Swapping makes the seed clockwise. i0 stays in place, so the centre offset is still measured
    // from it.
    if (orient(i0, i1, i2)) {
        std::swap(i1, i2);
        seed = circumcentre(x(i0), y(i0), x(i1), y(i1), x(i2), y(i2));
    }
    centreX_ = x(i0) + seed.dx;
    centreY_ = y(i0) + seed.dy;

    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // sweep compares a point with the last one it did not skip as a copy, so duplicates have to
    // come out next to each other in this order.
    std::sort(order.begin(), order.end(), DistanceOrder(points, centreX_, centreY_));
    sweep(order, i0, i1, i2);
}

void DelaunayTriangulation::sweep(const std::vector<std::size_t>& order, std::size_t i0,
                                  std::size_t i1, std::size_t i2) {
    const std::size_t n = points.size() / 2;
    // About the square root of n buckets, rounded up: 10 points get 4.
    buckets_.assign(static_cast<std::size_t>(std::llround(std::ceil(std::sqrt(double(n))))), kNone);
    boundary_prev.assign(n, 0);
    boundary_next.assign(n, 0);
    boundary_edge.assign(n, 0);
    boundary_start = i0;
    boundary_next[i0] = i1;
    boundary_next[i1] = i2;
    boundary_next[i2] = i0;
    boundary_prev[i0] = i2;
    boundary_prev[i1] = i0;
    boundary_prev[i2] = i1;
    // These are the half-edges of the seed triangle, which must therefore be the first one added,
    // at index 0.
    boundary_edge[i0] = 0;
    boundary_edge[i1] = 1;
    boundary_edge[i2] = 2;
    buckets_[bucketOf(x(i0), y(i0))] = i0;
    buckets_[bucketOf(x(i1), y(i1))] = i1;
    buckets_[bucketOf(x(i2), y(i2))] = i2;
    // A triangulation of n points has at most 2n - 5 triangles; n = 3 gives one triangle and 3
    // half-edges. The constructor's check for n < 3 keeps the unsigned subtraction from wrapping.
    const std::size_t capacity = 3 * (2 * n - 5);
    corners.reserve(capacity);
    twins.reserve(capacity);
    addTriangle(i0, i1, i2, kNone, kNone, kNone);

    double refX = 0.0;
    double refY = 0.0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t p = order[k];
        const double px = x(p);
        const double py = y(p);
        if (k > 0 && near(px, py, refX, refY)) {
            continue;
        }
        refX = px;
        refY = py;
        // The seed corners are in the order too and already have their triangle; this skips them
        // and their copies.
        if (near(px, py, x(i0), y(i0)) || near(px, py, x(i1), y(i1)) ||
            near(px, py, x(i2), y(i2))) {
            continue;
        }

        std::size_t start = kNone;
        const std::size_t key = bucketOf(px, py);
        for (std::size_t j = 0; j < buckets_.size(); ++j) {
            const std::size_t v = buckets_[(key + j) % buckets_.size()];
            // Buckets are not cleared when a point leaves the hull, so a self-link in
            // boundary_next marks a stale entry.
            if (v != kNone && boundary_next[v] != v) {
                start = boundary_prev[v];
                break;
            }
        }
        if (start == kNone) {
            start = boundary_start;
        }
        std::size_t e = start;
        bool visible = true;
        // Walks the ring to the first edge p can see; coming back to start means there is none,
        // and p gets no triangle.
        while (!orient(p, e, boundary_next[e])) {
            e = boundary_next[e];
            if (e == start) {
                visible = false;
                break;
            }
        }
        if (!visible) {
            continue; // a near-duplicate that sees no hull edge
        }

        // The third half-edge, from the next hull point back to e, is paired with the old hull
        // edge. The two sides touching p stay open as the new hull.
        std::size_t t = addTriangle(e, p, boundary_next[e], kNone, kNone, boundary_edge[e]);
        boundary_edge[p] = legalizeEdge(t + 2);
        boundary_edge[e] = t;

        std::size_t next = boundary_next[e];
        // Goes on forward while p sees further edges. Each step covers one hull point, which is
        // self-linked to mark it as gone.
        for (std::size_t q = boundary_next[next]; orient(p, next, q); q = boundary_next[next]) {
            t = addTriangle(next, p, q, boundary_edge[p], kNone, boundary_edge[next]);
            boundary_edge[p] = legalizeEdge(t + 2);
            boundary_next[next] = next;
            next = q;
        }
        // Going backward is needed only when the search stopped at once; otherwise the edge before
        // e was already tested and not visible.
        if (e == start) {
            for (std::size_t q = boundary_prev[e]; orient(p, q, e); q = boundary_prev[e]) {
                t = addTriangle(q, p, e, kNone, boundary_edge[e], boundary_edge[q]);
                legalizeEdge(t + 2);
                boundary_edge[q] = t;
                boundary_next[e] = e;
                e = q;
            }
        }
        boundary_prev[p] = e;
        // The earlier start may just have been covered, whereas e is certainly on the new hull.
        boundary_start = e;
        boundary_prev[next] = p;
        boundary_next[e] = p;
        boundary_next[p] = next;
        buckets_[bucketOf(px, py)] = p;
        buckets_[bucketOf(x(e), y(e))] = e;
    }
}

// The ring is closed by repeating its first point, so a triangle yields four entries.
std::vector<std::size_t> DelaunayTriangulation::boundaryPoints() const {
    std::vector<std::size_t> result;
    std::size_t e = boundary_start;
    do {
        result.push_back(e);
        e = boundary_next[e];
    } while (e != boundary_start);
    result.push_back(boundary_start);
    return result;
}

std::vector<double> DelaunayTriangulation::boundaryCoords() const {
    std::vector<double> result;
    for (std::size_t p : boundaryPoints()) {
        result.push_back(x(p));
        result.push_back(y(p));
    }
    return result;
}

std::vector<double> chiShape(const std::vector<double>& points, double chi) {
    // Written as a negated range so that NaN is rejected as well.
    if (!(chi >= 0.0 && chi <= 1.0)) {
        throw std::invalid_argument("Chi factor must be between 0 and 1 inclusive");
    }
    DelaunayTriangulation dt(points);
    const auto edgeLength = [&dt, &points](std::size_t e) {
        const std::size_t a = dt.corners[e];
        const std::size_t b = dt.corners[DelaunayTriangulation::nextEdge(e)];
        return std::hypot(points[2 * a] - points[2 * b], points[2 * a + 1] - points[2 * b + 1]);
    };
    using Entry = std::pair<std::size_t, double>;
    // Ordering by length keeps the longest edge on top of the heap.
    const auto shorter = [](const Entry& l, const Entry& r) { return l.second < r.second; };
    std::vector<Entry> queue;
    const auto enqueue = [&](std::size_t e, double length) {
        queue.emplace_back(e, length);
        std::push_heap(queue.begin(), queue.end(), shorter);
    };

    const std::vector<std::size_t> hull = dt.boundaryPoints();
    std::set<std::size_t> onBoundary(hull.begin(), hull.end());
    double shortest = std::numeric_limits<double>::max();
    double longest = 0.0;
    // The repeated first point queues its edge twice. The second copy changes nothing: the first
    // pop either put c on the boundary or was skipped for a reason that still holds.
    for (std::size_t p : hull) {
        const std::size_t e = dt.boundary_edge[p];
        const double length = edgeLength(e);
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
        enqueue(e, length);
    }
    // Fixed from the convex hull before digging. Lengths from 2 to 10 with chi 0.25 give 1.5 + 2.5
    // = 4; chi 1 gives the longest edge, so the hull is returned unchanged.
    const double threshold = (1.0 - chi) * shortest + chi * longest;

    while (!queue.empty()) {
        std::pop_heap(queue.begin(), queue.end(), shorter);
        const auto [e, length] = queue.back();
        queue.pop_back();
        // The rest of the heap is no longer than this edge, so nothing further can qualify.
        if (threshold >= length) {
            break;
        }
        const std::size_t a = dt.corners[e];
        const std::size_t b = dt.corners[DelaunayTriangulation::nextEdge(e)];
        const std::size_t c = dt.corners[DelaunayTriangulation::prevEdge(e)];
        if (onBoundary.count(c) != 0) {
            continue; // opening this triangle would pinch the ring
        }
        // The twins lie in the neighbouring triangles and run from a to c and from c to b, the
        // ring's own direction, so they can serve as boundary edges in later rounds.
        const std::size_t e1 = dt.twins[DelaunayTriangulation::prevEdge(e)];
        const std::size_t e2 = dt.twins[DelaunayTriangulation::nextEdge(e)];
        if (e1 == DelaunayTriangulation::kNone || e2 == DelaunayTriangulation::kNone) {
            continue; // c sits on the hull after all; keep the ring simple
        }
        enqueue(e1, edgeLength(e1));
        enqueue(e2, edgeLength(e2));
        // Puts c between a and b. Points are only ever added to the ring, so boundary_start stays
        // valid, and boundary_edge may go stale because the output follows boundary_next alone.
        dt.boundary_next[a] = c;
        dt.boundary_prev[c] = a;
        dt.boundary_next[c] = b;
        dt.boundary_prev[b] = c;
        onBoundary.insert(c);
    }
    return dt.boundaryCoords();
}

// The result repeats its first point at the end, as chiShape does. Fewer than three points,
// collinear points or a chi outside the range end in an exception.
ClipperLib::Path concaveHullOfPath(const ClipperLib::Path& path, double chi) {
    std::vector<double> coords;
    coords.reserve(2 * path.size());
    for (const ClipperLib::IntPoint& p : path) {
        coords.push_back(static_cast<double>(p.X));
        coords.push_back(static_cast<double>(p.Y));
    }
    const std::vector<double> ring = chiShape(coords, chi);
    ClipperLib::Path result;
    result.reserve(ring.size() / 2);
    for (std::size_t i = 0; i + 1 < ring.size(); i += 2) {
        // Ring values are input coordinates, not computed ones, so the cast restores the integers
        // exactly up to a magnitude of 2^53.
        result.emplace_back(static_cast<ClipperLib::cInt>(ring[i]),
                            static_cast<ClipperLib::cInt>(ring[i + 1]));
    }
    return result;
}

} // namespace facetweave
