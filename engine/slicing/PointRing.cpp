/*
 * Keeps a closed outline as a circular doubly linked list in one vector and edits it in place:
 * narrow inward corners are filled and short, nearly straight vertices dropped. Nodes refer to
 * each other by index, so indices survive growth of the vector while references do not, and erased
 * slots are chained through next for reuse. fill_narrow_corners first merges close points, then
 * lets CornerPass walk the ring once, and last clears a triangle too thin to keep. An emptied ring
 * has head -1, and the cleaning steps clear a ring left with fewer than three points.
 */
#include "engine/slicing/PointRing.hpp"

#include <cmath>
#include <optional>

namespace Plyvex {

namespace {

struct Vec64 {
    int64_t x;
    int64_t y;
};

// b - a in 64 bits.
Vec64 vec(const Point& a, const Point& b) {
    return {int64_t(b.x) - int64_t(a.x), int64_t(b.y) - int64_t(a.y)};
}
// At a vertex, with a pointing to the previous point and b to the next, a positive result marks an
// inner corner of a counter-clockwise ring. The square corner (0,0) between (0,1) and (1,0) gives
// -1, an outer one.
int64_t cross(const Vec64& a, const Vec64& b) {
    return a.x * b.y - b.x * a.y;
}
int64_t dot(const Vec64& a, const Vec64& b) {
    return a.x * b.x + a.y * b.y;
}
int64_t norm2(const Vec64& a) {
    return dot(a, a);
}

// v + d * t, the offset truncated per coordinate.
Point moved(const Point& v, const Vec64& d, double t) {
    // Truncation is towards zero: d = (3, -3) with t = 0.5 moves the point by (1, -1), never past
    // the exact position.
    return Point(v.x + int32_t(double(d.x) * t), v.y + int32_t(double(d.y) * t));
}

// Parameter t along e from x where |x + e t - y| = a (the larger root);
// nothing when the line of e never comes that close to y.
std::optional<double> reach_along(const Vec64& e, const Vec64& x_minus_y, double a) {
    // Squaring |x - y + e t| = a gives a quadratic in t. For e = (10, 0), x - y = (0, 3) and a =
    // 5, e2 is 100, b is 0 and the discriminant 6400, so t = 80 / 200 = 0.4: the point (4, 3), 5
    // away. The result is not limited to 0..1, so it may lie beyond the edge's end.
    const double e2 = double(norm2(e));
    const double b = 2. * double(dot(e, x_minus_y));
    const double discriminant = b * b - 4. * e2 * (double(norm2(x_minus_y)) - a * a);
    // A zero-length edge is refused as well, since the division below would be by zero.
    if (e2 == 0 || discriminant < 0)
        return std::nullopt;
    return (std::sqrt(discriminant) - b) / (2. * e2);
}

} // namespace

PointRing::PointRing(const Points& points) {
    const int32_t n = int32_t(points.size());
    // Room for twice the points, as a chamfer can add two vertices for the one it replaces.
    m_nodes.reserve(2 * points.size());
    for (int32_t i = 0; i < n; ++i)
        m_nodes.push_back({points[size_t(i)].x, points[size_t(i)].y, i == 0 ? n - 1 : i - 1,
                           i + 1 == n ? 0 : i + 1});
    m_count = uint32_t(n);
    m_head = n > 0 ? 0 : -1;
}

Points PointRing::to_points() const {
    Points out;
    out.reserve(m_count);
    if (m_head < 0)
        return out;
    // The test comes after the step because the head is both start and end; a single point linked
    // to itself is written once.
    int32_t i = m_head;
    do {
        out.push_back(point(i));
        i = next(i);
    } while (i != m_head);
    return out;
}

// An empty ring ignores node and makes the new point the head, linked to itself. Otherwise the
// head does not move, so inserting before it puts the point last in order.
int32_t PointRing::insert_before(int32_t node, const Point& p) {
    int32_t index = m_free;
    if (index >= 0) {
        m_free = m_nodes[size_t(index)].next;
    } else {
        index = int32_t(m_nodes.size());
        m_nodes.emplace_back();
    }
    // Taken only after emplace_back, which may move the nodes and would leave an earlier reference
    // dangling.
    Node& n = m_nodes[size_t(index)];
    n.x = p.x;
    n.y = p.y;
    if (m_count == 0) {
        n.prev = n.next = index;
        m_head = index;
    } else {
        const int32_t before = m_nodes[size_t(node)].prev;
        n.prev = before;
        n.next = node;
        m_nodes[size_t(before)].next = index;
        m_nodes[size_t(node)].prev = index;
    }
    ++m_count;
    return index;
}

int32_t PointRing::erase(int32_t node) {
    Node& n = m_nodes[size_t(node)];
    // Both neighbours are read first, since next is about to become the link of the free list.
    const int32_t before = n.prev;
    const int32_t after = n.next;
    n.next = m_free;
    m_free = node;
    if (--m_count == 0) {
        m_head = -1;
        return -1;
    }
    m_nodes[size_t(before)].next = after;
    m_nodes[size_t(after)].prev = before;
    // Erasing the head passes it to the successor. Loops that stop on reaching the head therefore
    // must not erase it.
    if (node == m_head)
        m_head = after;
    return after;
}

void PointRing::clear() {
    m_nodes.clear();
    m_count = 0;
    m_head = -1;
    m_free = -1;
}

// One walk round the ring that cuts narrow inner corners. m_next is the vertex to visit next and
// m_last the one that ends the walk. Any vertex removed ahead of or behind the walk has to go
// through this class's erase so that both stay valid. The ring must not be empty at construction,
// as the head's neighbour is looked up.
class PointRing::CornerPass {
public:
    CornerPass(PointRing& ring, int64_t width)
        : m_ring(ring), m_width(width), m_next(ring.head()), m_last(ring.prev(ring.head())) {}

    // False when the ring collapsed.
    bool run() {
        const int64_t a2 = m_width * m_width;
        const int64_t chamfer_from = (m_width + 100) * (m_width + 100);
        while (!m_done && m_ring.size() > 2) {
            const int32_t v = m_next;
            // Decided before v is erased, when the comparison still means something.
            const bool is_last = v == m_last;
            const int32_t p = m_ring.prev(v);
            const int32_t n = m_ring.next(v);
            m_next = n;
            const Point vp = m_ring.point(v);
            const Vec64 d1 = vec(vp, m_ring.point(p));
            const Vec64 d2 = vec(vp, m_ring.point(n));
            const int64_t d12 = dot(d1, d2);
            // Inner corners only, opening under 135 degrees.
            if (cross(d1, d2) > 0 &&
                (d12 > 0 || __int128(norm2(d1)) * norm2(d2) > 2 * __int128(d12) * d12)) {
                // The ring's own erase suffices here: m_next has already moved on to n, and
                // is_last remembers whether v ended the walk.
                m_ring.erase(v);
                const int64_t d = norm2(vec(m_ring.point(p), m_ring.point(n)));
                // The mouth is the gap left between p and n. With width 1000, a mouth under 1000
                // is widened, one over 1100 is too much cut away and gets a chamfer, and one in
                // between is left as the cut made it.
                if (d < a2) {
                    if (!widen(p, n, vp, d))
                        return false;
                } else if (d > chamfer_from) {
                    // The new vertices go in before n, behind the walk, and are not visited
                    // themselves.
                    m_ring.chamfer(m_ring.point(p), vp, n, m_width);
                }
            }
            if (is_last)
                break;
        }
        return true;
    }

private:
    // State of one side of the notch: it can still step, its next edge turns so that stepping is
    // not allowed, or stepping it alone would open the mouth beyond the width.
    enum Side { Open = 0, Blocked = 1, Far = 2 };

    // Erases a vertex, keeping the walk's next and last vertices valid.
    void erase(int32_t node) {
        // The last vertex to visit is itself disappearing, so nothing is left to walk.
        if (node == m_next && node == m_last) {
            m_done = true;
        } else if (node == m_next) {
            m_next = m_ring.next(node);
        } else if (node == m_last) {
            m_last = m_ring.prev(node);
        }
        m_ring.erase(node);
    }

    bool collapse() {
        m_ring.clear();
        m_done = true;
        return false;
    }

    void set(int32_t node, const Point& p) {
        m_ring.m_nodes[size_t(node)].x = p.x;
        m_ring.m_nodes[size_t(node)].y = p.y;
    }

    // The notch between p and n (its tip v removed) is narrower than the
    // width: walk both sides inward until the mouth reaches the width. False
    // when the ring collapsed.
    bool widen(int32_t p, int32_t n, const Point& v, int64_t d) {
        const int64_t a2 = m_width * m_width;
        if (m_ring.size() < 3)
            return collapse();
        Side sp = Open, sn = Open;
        int64_t far = 0;
        while (m_ring.size() > 2) {
            // Neither side can step alone, so both are tried together. If that still fits the
            // width, both vertices go and both sides are open again; if not, far keeps the squared
            // mouth that the joint step would have given.
            if (sp == Far && sn == Far) {
                const int32_t pp = m_ring.prev(p);
                const int32_t nn = m_ring.next(n);
                const int64_t dd = norm2(vec(m_ring.point(pp), m_ring.point(nn)));
                if (dd > a2) {
                    far = dd;
                    break;
                }
                erase(p);
                erase(n);
                p = pp;
                n = nn;
                if (m_ring.size() <= 2)
                    return collapse();
                sp = sn = Open;
                d = dd;
                continue;
            }
            bool step_n;
            // With both sides open, the one whose end is nearer the removed tip steps, which keeps
            // the two walking inward evenly. Otherwise the open side steps, and with none open the
            // search is over.
            if (sp == Open && sn == Open)
                step_n = norm2(vec(v, m_ring.point(p))) > norm2(vec(v, m_ring.point(n)));
            else if (sp == Open || sn == Open)
                step_n = sn == Open;
            else
                break;
            if (step_n) {
                const int32_t nn = m_ring.next(n);
                const Point pp = m_ring.point(p);
                if (cross(vec(pp, m_ring.point(n)), vec(pp, m_ring.point(nn))) > 0) {
                    sn = Blocked;
                } else if (const int64_t dd = norm2(vec(pp, m_ring.point(nn))); dd > a2) {
                    sn = Far;
                    far = dd;
                } else {
                    erase(n);
                    n = nn;
                    d = dd;
                }
            } else {
                // The same step for the other side. The arguments of the cross product are swapped
                // because the ring is followed backwards here.
                const int32_t pp = m_ring.prev(p);
                const Point np = m_ring.point(n);
                if (cross(vec(np, m_ring.point(pp)), vec(np, m_ring.point(p))) > 0) {
                    sp = Blocked;
                } else if (const int64_t dd = norm2(vec(m_ring.point(pp), np)); dd > a2) {
                    sp = Far;
                    far = dd;
                } else {
                    erase(p);
                    p = pp;
                    d = dd;
                }
            }
            if (m_ring.size() <= 2)
                return collapse();
        }

        // Final adjustment of the mouth.
        if (m_ring.size() < 3)
            return collapse();
        // A triangle ends the whole pass. False is returned even where its points remain, so
        // fill_narrow_corners does not go on to its final size test.
        if (m_ring.size() == 3) {
            if (sp == Far && sn == Far)
                m_ring.clear();
            m_done = true;
            return false;
        }
        const double a = double(m_width);
        // A mouth within 100 units of the width is accepted as it is, as is one blocked on both
        // sides.
        const int64_t near = (m_width - 100) * (m_width - 100);
        // Below (a - 100)^2 only for widths under 50 units: left as it is.
        if ((sp == Blocked && sn == Blocked) || d > near || far < near)
            return true;
        const Point pp = m_ring.point(p);
        const Point np = m_ring.point(n);
        if (sp == Far && sn == Far) {
            // Both ends slide outward by the same fraction of their next edges. For width 1000, a
            // mouth of 600 now and 1400 after a full step, t is 400 / 800 = 0.5. The old positions
            // were read beforehand, so the first move does not affect the second.
            const double t =
                (a - std::sqrt(double(d))) / (std::sqrt(double(far)) - std::sqrt(double(d)));
            set(p, moved(pp, vec(pp, m_ring.point(m_ring.prev(p))), t));
            set(n, moved(np, vec(np, m_ring.point(m_ring.next(n))), t));
        } else if (sp == Far) {
            // The other side is blocked and stays put, so p alone slides along its next edge until
            // it is the width away from n.
            const Vec64 e = vec(pp, m_ring.point(m_ring.prev(p)));
            if (const auto t = reach_along(e, vec(np, pp), a))
                set(p, moved(pp, e, *t));
        } else {
            const Vec64 e = vec(np, m_ring.point(m_ring.next(n)));
            if (const auto t = reach_along(e, vec(pp, np), a))
                set(n, moved(np, e, *t));
        }
        return true;
    }

    PointRing& m_ring;
    int64_t m_width;
    int32_t m_next;
    int32_t m_last;
    bool m_done = false;
};

// Replaces the removed tip v by one or two points so that the corner is cut at the given width and
// no more. p and v are passed as points since v is no longer in the ring; n is the node to insert
// before.
void PointRing::chamfer(const Point& p, const Point& v, int32_t n, int64_t width) {
    const Vec64 d1 = vec(v, p);
    const Vec64 d2 = vec(v, point(n));
    const bool d1_shorter = norm2(d1) <= norm2(d2);
    const Vec64& s = d1_shorter ? d1 : d2;
    const Vec64& g = d1_shorter ? d2 : d1;
    const double s_len = std::sqrt(double(norm2(s)));
    const double g_len = std::sqrt(double(norm2(g)));
    // Sum of the two unit vectors, which points along the bisector of the corner.
    const double kx = double(g.x) / g_len + double(s.x) / s_len;
    const double ky = double(g.y) / g_len + double(s.y) / s_len;
    const double sk = double(s.x) * kx + double(s.y) * ky;
    // Squared distance from the end of s to the bisector at v.
    const double h2 = double(norm2(s)) - sk * sk / (kx * kx + ky * ky);
    const double a = double(width);
    // The end of the shorter edge is about 100 units or less from the bisector: too narrow to
    // place points in, so the plain cut stays.
    if (h2 < 10000.000000000004)
        return;
    // Here a symmetric cut would run past the end of the shorter edge. At a right-angled corner
    // with width 1000 and a shorter edge of 600, h2 is 180000 against 250100; the point then goes
    // 800 along the longer edge, as 600 and 800 give 1000.
    if (h2 < a * a / 4. + 100.00000000000001) {
        // One point on the longer edge, the width away from the shorter
        // edge's end.
        // The longer edge may pass farther than the width from that end:
        // then the corner is left cut as it is.
        const Vec64 minus_s{-s.x, -s.y};
        if (const auto t = reach_along(g, minus_s, a))
            insert_before(n, moved(v, g, *t));
        return;
    }
    // Two points the same distance from v, the width apart.
    const double r = a / 2. * s_len / std::sqrt(h2);
    const int32_t on_d2 = insert_before(n, moved(v, d2, r / std::sqrt(double(norm2(d2)))));
    // Inserted before the point on d2, which gives the ring order p, point on d1, point on d2, n.
    insert_before(on_d2, moved(v, d1, r / std::sqrt(double(norm2(d1)))));
}

void PointRing::collapse_small_remainder(int64_t width) {
    if (m_count < 3) {
        clear();
        return;
    }
    if (m_count != 3)
        return;
    const Point b = point(m_head);
    const Point a = point(prev(m_head));
    const Point c = point(next(m_head));
    // A counter-clockwise triangle is left alone; only one running clockwise is tested for size.
    if (cross(vec(b, a), vec(b, c)) <= 0)
        return;
    const int64_t cb = norm2(vec(b, c)), ca = norm2(vec(a, c)), ab = norm2(vec(b, a));
    // The longest side and the vertex opposite it.
    Point s0 = a, s1 = b, opposite = c;
    if (cb > ab && cb > ca) {
        s0 = b, s1 = c, opposite = a;
    } else if (ca > cb && ca > ab) {
        s0 = a, s1 = c, opposite = b;
    }
    const Vec64 side = vec(s0, s1);
    const Vec64 to_opposite = vec(s0, opposite);
    // Twice the triangle's area. Divided by the side's length it gives the height, so a base of
    // 4000 with its tip 600 above has height2 360000 and is cleared at width 1000. Doubles hold
    // the square, which would overflow 64 bits for long sides.
    const double along =
        double(side.x) * double(to_opposite.y) - double(to_opposite.x) * double(side.y);
    const double height2 = along * along / double(norm2(side));
    if (double(width) * double(width) > height2)
        clear();
}

void PointRing::fill_narrow_corners(int32_t width) {
    if (m_count == 0)
        return;
    // Close points merge into their predecessor; the head stays.
    for (int32_t prev_node = m_head, v = next(m_head); v != m_head;) {
        // 1e8 is a distance of 10000 squared. After a merge the next point is measured from the
        // same kept vertex: of points at 0, 6000 and 12000 on a line only the middle one goes.
        if (squared_distance(point(prev_node), point(v)) < 1e8) {
            v = erase(v);
        } else {
            prev_node = v;
            v = next(v);
        }
    }
    if (m_count > 2 && !CornerPass(*this, width).run())
        return;
    collapse_small_remainder(width);
}

void PointRing::remove_short_straight_vertices(int32_t length, double angle) {
    if (m_count < 3) {
        clear();
        return;
    }
    const double c2 = std::cos(angle) * std::cos(angle);
    const int64_t a2 = int64_t(length) * length;
    // r stays while vertices after it are erased, so each candidate is judged from the last kept
    // vertex. The head is where the loop stops and is not a candidate.
    for (int32_t r = m_head, q = next(m_head); q != m_head;) {
        const Vec64 d = vec(point(r), point(q));
        const Vec64 e = vec(point(r), point(next(q)));
        const double de = double(dot(d, e));
        // Squared form of comparing the cosine between r to q and r to the vertex after q, without
        // square roots. With length 1000, angle 0.1, d = (500, 0) and e = (2000, 10), the left
        // side is 1e12 and the right about 0.99e12, so q goes. A q equal to r gives 0 > 0 and
        // stays.
        if (norm2(d) < a2 && de * de > double(norm2(e)) * double(norm2(d)) * c2) {
            q = erase(q);
        } else {
            r = q;
            q = next(q);
        }
    }
    if (m_count < 3)
        clear();
}

} // namespace Plyvex
