#pragma once

// Output rings, joins, tidying and the two result forms. Included by the
// translation units that instantiate a build of the engine.

#include "engine/geometry/clipper/ClipperEngine.hpp"
#include "engine/geometry/clipper/PathMeasures.hpp"
#include "engine/geometry/clipper/SweepGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace Plyvex::ClipperEngine {

namespace rings {

template <class RP>
void reverse_ring(RP* p) {
    if (!p)
        return;
    RP* q = p;
    do {
        std::swap(q->next, q->prev);
        q = q->prev; // the old next
    } while (q != p);
}

// Signed area of a ring (positive counter-clockwise), from 32-bit sums
// and differences.
template <class RP>
double ring_area(const RP* p) {
    double a = 0;
    const RP* q = p;
    do {
        a += double(q->prev->point.x + q->point.x) * double(q->prev->point.y - q->point.y);
        q = q->next;
    } while (q != p);
    return a * 0.5;
}

// The most that moving each vertex of a ring by up to a unit can change its
// area. Moving vertex i by e_i changes twice the area by
// sum e_i x (next_i - prev_i) + sum e_i x e_(i+1), so the change is at most
// half of sum (|next_i - prev_i| + 1). The perimeter bounds it too, but
// counts both sides of a long thin lobe in full, and so took pieces with such
// a lobe for slivers that rounding could turn round.
template <class RP>
double area_rounding_can_move(const RP* p) {
    double reach = 0;
    const RP* q = p;
    do {
        reach += std::hypot(double(q->next->point.x) - q->prev->point.x,
                            double(q->next->point.y) - q->prev->point.y) +
                 1;
        q = q->next;
    } while (q != p);
    return reach * 0.5;
}

template <class RP>
size_t point_count(const RP* p) {
    if (!p)
        return 0;
    size_t n = 0;
    const RP* q = p;
    do {
        ++n;
        q = q->next;
    } while (q != p);
    return n;
}

// point_in_path over a ring, starting at start, with the ring's points
// multiplied by scale (1 or 2; coordinates are within 2^30, so doubled ones
// still fit).
template <class P, class RP>
int point_in_ring(const P& pt, const RP* start, int32_t scale = 1) {
    auto scaled = [scale](const P& q) {
        P d = q;
        d.x = q.x * scale;
        d.y = q.y * scale;
        return d;
    };
    int inside = 0;
    const RP* a = start;
    do {
        if (point_in_path_step(scaled(a->point), scaled(a->next->point), pt, inside))
            return on_outline;
        a = a->next;
    } while (a != start);
    return inside;
}

// point_in_ring of up to four points at once, in one walk of the ring: the
// walk chases pointers, and testing more points per edge costs far less than
// walking again. Each point's answer is the one point_in_ring gives.
template <class P, class RP>
void points_in_ring(const P* pts, int count, const RP* start, int* result) {
    int inside[4] = {0, 0, 0, 0};
    bool on[4] = {false, false, false, false};
    int open = count;
    const RP* a = start;
    do {
        const P& from = a->point;
        const P& to = a->next->point;
        for (int k = 0; k < count; ++k)
            if (!on[k] && point_in_path_step(from, to, pts[k], inside[k])) {
                on[k] = true;
                --open;
            }
        a = a->next;
    } while (a != start && open > 0);
    for (int k = 0; k < count; ++k)
        result[k] = on[k] ? on_outline : inside[k];
}

// The bounding box of a ring: a point outside it is outside the ring, with no
// walk. Worth its own walk only where many rings are tested against one.
template <class P>
struct RingBox {
    int32_t min_x, min_y, max_x, max_y;
    bool excludes(const P& p) const {
        return p.x < min_x || p.x > max_x || p.y < min_y || p.y > max_y;
    }
};

template <class RP>
auto ring_box(const RP* b) {
    RingBox<decltype(b->point)> box{b->point.x, b->point.y, b->point.x, b->point.y};
    for (const RP* q = b->next; q != b; q = q->next) {
        box.min_x = std::min(box.min_x, q->point.x);
        box.max_x = std::max(box.max_x, q->point.x);
        box.min_y = std::min(box.min_y, q->point.y);
        box.max_y = std::max(box.max_y, q->point.y);
    }
    return box;
}

// Whether ring a lies inside ring b, for rings whose outlines touch but do
// not cross: decided by the vertices of a off b's outline, three at most, by
// majority (rounded crossings can leave a vertex of a just across b's outline
// where the two rings meet, and the first vertex alone then turned an outline
// into a hole). When every vertex of a lies on it (b can run out to them
// along zero-width spikes that are tidied away only later), the midpoints of
// a's edges decide; when those lie on it too (b runs along every edge of a),
// nothing on the outlines tells and the answer is empty. The vertices are
// tested four at a time: a split ring starts at the point where it touches
// the other, so four usually decide.
template <class RP>
std::optional<bool> ring_inside_ring(const RP* a, const RP* b,
                                     const RingBox<decltype(a->point)>* b_box = nullptr) {
    using P = decltype(a->point);
    const RP* p = a;
    int inside = 0, outside = 0;
    bool first_inside = false;
    do {
        P batch[4];
        int at[4];
        int result[4];
        int count = 0, walked = 0;
        do {
            if (b_box && b_box->excludes(p->point)) {
                result[count] = 0;
            } else {
                at[walked] = count;
                batch[walked++] = p->point;
            }
            ++count;
            p = p->next;
        } while (count < 4 && p != a);
        if (walked > 0) {
            int walked_result[4];
            points_in_ring(batch, walked, b, walked_result);
            for (int k = 0; k < walked; ++k)
                result[at[k]] = walked_result[k];
        }
        for (int k = 0; k < count; ++k) {
            const int r = result[k];
            if (r < 0)
                continue;
            if (inside + outside == 0)
                first_inside = r > 0;
            (r > 0 ? inside : outside) += 1;
            if (inside + outside == 3)
                return inside > outside;
        }
    } while (p != a);
    if (inside + outside > 0)
        return inside == outside ? first_inside : inside > outside;
    do {
        P mid = p->point;
        mid.x = p->point.x + p->next->point.x;
        mid.y = p->point.y + p->next->point.y;
        const int r = point_in_ring(mid, b, 2);
        if (r >= 0)
            return r > 0;
        p = p->next;
    } while (p != a);
    return std::nullopt;
}

template <class Ring>
bool on_enclosing_chain(const Ring* ring, const Ring* candidate) {
    for (const Ring* r = ring->enclosing; r; r = r->enclosing)
        if (r == candidate)
            return true;
    return false;
}

template <class Ring>
Ring* effective_enclosing(Ring* r) {
    Ring* e = r->enclosing;
    while (e && !e->points)
        e = e->enclosing;
    return e;
}

template <class P>
double abs_inverse_slope(const P& a, const P& b) {
    if (a.y == b.y)
        return 1.0e40;
    return std::fabs(double(b.x - a.x) / double(b.y - a.y));
}

// Of two bottom-most points at one position, whether a's ring turns more
// steeply there (so a's ring is the lower one).
template <class RP>
bool first_is_bottom(const RP* a, const RP* b) {
    auto slopes = [](const RP* x, double& prev, double& next) {
        const RP* p = x->prev;
        while (p->point == x->point && p != x)
            p = p->prev;
        prev = abs_inverse_slope(x->point, p->point);
        p = x->next;
        while (p->point == x->point && p != x)
            p = p->next;
        next = abs_inverse_slope(x->point, p->point);
    };
    double ap, an, bp, bn;
    slopes(a, ap, an);
    slopes(b, bp, bn);
    return (ap >= bp && ap >= bn) || (an >= bp && an >= bn);
}

// Whether a lies lower than b: larger Y, then smaller X.
template <class P>
bool lies_lower(const P& a, const P& b) {
    return a.y > b.y || (a.y == b.y && a.x < b.x);
}

// Counts p into the ring's lowest position, when that is known.
template <class Ring, class RP>
void note_lowest(Ring* r, RP* p) {
    if (!r->lowest)
        return;
    if (lies_lower(p->point, r->lowest->point)) {
        r->lowest = p;
        r->lowest_count = 1;
    } else if (same_position(p->point, r->lowest->point)) {
        ++r->lowest_count;
    }
}

template <class Ring>
void find_lowest(Ring* r) {
    r->lowest = r->points;
    r->lowest_count = 1;
    for (auto* p = r->points->next; p != r->points; p = p->next)
        note_lowest(r, p);
}

template <class RP>
RP* bottom_point(RP* best) {
    RP* dup = nullptr;
    RP* p = best->next;
    while (p != best) {
        if (p->point.y > best->point.y) {
            best = p;
            dup = nullptr;
        } else if (p->point.y == best->point.y && p->point.x <= best->point.x) {
            if (p->point.x < best->point.x) {
                dup = nullptr;
                best = p;
            } else if (p->next != best && p->prev != best) {
                dup = p;
            }
        }
        p = p->next;
    }
    if (dup) {
        // Several vertices at the bottom-most position: pick the steepest.
        while (dup != p) {
            if (!first_is_bottom(p, dup))
                best = dup;
            dup = dup->next;
            while (!same_position(dup->point, best->point))
                dup = dup->next;
        }
    }
    return best;
}

} // namespace rings

template <class Traits>
auto Clipper<Traits>::new_ring_point() -> RPoint* {
    if (RPoint* p = m_free_points) {
        m_free_points = p->next;
        return p;
    }
    if (m_pool_used < pool_block_size)
        return &m_pool_blocks[m_pool_blocks_used - 1][m_pool_used++];
    // Every field of a ring point is written when it is taken.
    if (m_pool_blocks_used == m_pool_blocks.size())
        m_pool_blocks.emplace_back(new RPoint[pool_block_size]);
    m_pool_used = 1;
    return &m_pool_blocks[m_pool_blocks_used++][0];
}

template <class Traits>
void Clipper<Traits>::free_point(RPoint* p) {
    p->next = m_free_points;
    m_free_points = p;
}

template <class Traits>
void Clipper<Traits>::free_ring_points(RPoint* p) {
    p->prev->next = m_free_points;
    m_free_points = p;
}

template <class Traits>
void Clipper<Traits>::dispose_rings() {
    m_rings.clear();
    m_pool_blocks_used = 0;
    m_pool_used = pool_block_size;
    m_free_points = nullptr;
}

template <class Traits>
auto Clipper<Traits>::new_ring() -> Ring* {
    Ring& r = m_rings.emplace_back();
    r.index = int32_t(m_rings.size() - 1);
    return &r;
}

template <class Traits>
auto Clipper<Traits>::ring_of(const RPoint* p) -> Ring* {
    // Rings absorbed by others carry the absorbing ring's index.
    int32_t pos = p->ring_index;
    Ring* r = &m_rings[size_t(pos)];
    while (r->index != pos) {
        pos = r->index;
        r = &m_rings[size_t(pos)];
    }
    return r;
}

template <class Traits>
auto Clipper<Traits>::add_ring_point(Edge* e, const Point& pt) -> RPoint* {
    if (!e->contributing()) {
        Ring* r = new_ring();
        r->is_open = e->wind_delta == 0;
        RPoint* p = new_ring_point();
        p->ring_index = r->index;
        p->point = pt;
        p->next = p->prev = p;
        r->points = p;
        r->lowest = p;
        r->lowest_count = 1;
        if (!r->is_open) {
            // Parity of the contributing closed edges to the left decides
            // whether the new ring is a hole; the nearest one encloses it.
            Edge* nearest = nullptr;
            for (Edge* x = e->prev_active; x; x = x->prev_active) {
                if (x->contributing() && x->wind_delta != 0) {
                    r->is_hole = !r->is_hole;
                    if (!nearest)
                        nearest = x;
                }
            }
            r->enclosing = nearest ? &m_rings[size_t(nearest->ring_index)] : nullptr;
        }
        e->ring_index = r->index;
        return p;
    }
    Ring* r = &m_rings[size_t(e->ring_index)];
    RPoint* first = r->points;
    const bool to_front = e->side == EdgeSide::Left;
    if (to_front && pt == first->point)
        return first;
    if (!to_front && pt == first->prev->point)
        return first->prev;
    RPoint* p = new_ring_point();
    p->ring_index = r->index;
    p->point = pt;
    p->next = first;
    p->prev = first->prev;
    p->prev->next = p;
    first->prev = p;
    if (to_front)
        r->points = p;
    rings::note_lowest(r, p);
    return p;
}

template <class Traits>
auto Clipper<Traits>::last_ring_point(const Edge* e) -> RPoint* {
    RPoint* first = m_rings[size_t(e->ring_index)].points;
    return e->side == EdgeSide::Left ? first : first->prev;
}

template <class Traits>
auto Clipper<Traits>::open_ring_pair(Edge* e1, Edge* e2, const Point& pt) -> RPoint* {
    RPoint* op;
    Edge* e;
    Edge* prev_e;
    if (e2->is_horizontal() || e1->inverse_slope > e2->inverse_slope) {
        op = add_ring_point(e1, pt);
        e2->ring_index = e1->ring_index;
        e1->side = EdgeSide::Left;
        e2->side = EdgeSide::Right;
        e = e1;
        prev_e = e->prev_active == e2 ? e2->prev_active : e->prev_active;
    } else {
        op = add_ring_point(e2, pt);
        e1->ring_index = e2->ring_index;
        e1->side = EdgeSide::Right;
        e2->side = EdgeSide::Left;
        e = e2;
        prev_e = e->prev_active == e1 ? e1->prev_active : e->prev_active;
    }
    if (prev_e && prev_e->contributing() && x_at(*prev_e, pt.y) == x_at(*e, pt.y) &&
        slopes_equal(*e, *prev_e) && e->wind_delta != 0 && prev_e->wind_delta != 0) {
        RPoint* op2 = add_ring_point(prev_e, pt);
        m_joins.push_back({op, op2, e->top});
    }
    return op;
}

template <class Traits>
void Clipper<Traits>::close_ring_pair(Edge* e1, Edge* e2, const Point& pt) {
    add_ring_point(e1, pt);
    if (e2->wind_delta == 0)
        add_ring_point(e2, pt);
    if (e1->ring_index == e2->ring_index) {
        e1->ring_index = no_ring;
        e2->ring_index = no_ring;
    } else if (e1->ring_index < e2->ring_index) {
        append_ring(e1, e2);
    } else {
        append_ring(e2, e1);
    }
}

template <class Traits>
void Clipper<Traits>::append_ring(Edge* e1, Edge* e2) {
    Ring* r1 = &m_rings[size_t(e1->ring_index)];
    Ring* r2 = &m_rings[size_t(e2->ring_index)];
    Ring* hole_state;
    if (rings::on_enclosing_chain(r1, r2))
        hole_state = r2;
    else if (rings::on_enclosing_chain(r2, r1))
        hole_state = r1;
    else
        hole_state = lower_ring(r1, r2);

    RPoint* p1 = r1->points;
    RPoint* p1l = p1->prev;
    RPoint* p2 = r2->points;
    RPoint* p2l = p2->prev;
    const EdgeSide side = e1->side;
    if (e1->side == EdgeSide::Left) {
        if (e2->side == EdgeSide::Left) {
            rings::reverse_ring(p2);
            p2->next = p1;
            p1->prev = p2;
            p1l->next = p2l;
            p2l->prev = p1l;
            r1->points = p2l;
        } else {
            p2l->next = p1;
            p1->prev = p2l;
            p2->prev = p1l;
            p1l->next = p2;
            r1->points = p2;
        }
    } else if (e2->side == EdgeSide::Right) {
        rings::reverse_ring(p2);
        p1l->next = p2l;
        p2l->prev = p1l;
        p2->next = p1;
        p1->prev = p2;
    } else {
        p1l->next = p2;
        p2->prev = p1l;
        p1->prev = p2l;
        p2l->next = p1;
    }

    r1->bottom = nullptr;
    if (r1->lowest && r2->lowest) {
        if (rings::lies_lower(r2->lowest->point, r1->lowest->point)) {
            r1->lowest = r2->lowest;
            r1->lowest_count = r2->lowest_count;
        } else if (same_position(r2->lowest->point, r1->lowest->point)) {
            r1->lowest_count += r2->lowest_count;
        }
    } else {
        r1->lowest = nullptr;
    }
    r2->lowest = nullptr;
    if (hole_state == r2) {
        if (r2->enclosing != r1)
            r1->enclosing = r2->enclosing;
        r1->is_hole = r2->is_hole;
    }
    r2->points = nullptr;
    r2->bottom = nullptr;
    r2->enclosing = r1;

    const int32_t kept = e1->ring_index;
    const int32_t absorbed = e2->ring_index;
    e1->ring_index = no_ring;
    e2->ring_index = no_ring;
    for (Edge* e = this->m_active; e; e = e->next_active) {
        if (e->ring_index == absorbed) {
            e->ring_index = kept;
            e->side = side;
            break;
        }
    }
    r2->index = r1->index;
}

template <class Traits>
auto Clipper<Traits>::duplicate_ring_point(RPoint* p, bool after) -> RPoint* {
    RPoint* d = new_ring_point();
    d->point = p->point;
    d->ring_index = p->ring_index;
    if (after) {
        d->next = p->next;
        d->prev = p;
        p->next->prev = d;
        p->next = d;
    } else {
        d->prev = p->prev;
        d->next = p;
        p->prev->next = d;
        p->prev = d;
    }
    return d;
}

template <class Traits>
auto Clipper<Traits>::lower_ring(Ring* r1, Ring* r2) -> Ring* {
    if (!r1->bottom)
        r1->bottom = ring_bottom(r1);
    if (!r2->bottom)
        r2->bottom = ring_bottom(r2);
    const RPoint* b1 = r1->bottom;
    const RPoint* b2 = r2->bottom;
    if (b1->point.y != b2->point.y)
        return b1->point.y > b2->point.y ? r1 : r2;
    if (b1->point.x != b2->point.x)
        return b1->point.x < b2->point.x ? r1 : r2;
    if (b1->next == b1)
        return r2;
    if (b2->next == b2)
        return r1;
    return rings::first_is_bottom(b1, b2) ? r1 : r2;
}

// What bottom_point gives for the whole ring: a single point at the lowest
// position is the bottom whatever the walk; only a tie needs the walk.
template <class Traits>
auto Clipper<Traits>::ring_bottom(Ring* r) -> RPoint* {
    if (!r->lowest)
        rings::find_lowest(r);
    return r->lowest_count == 1 ? r->lowest : rings::bottom_point(r->points);
}

// Gives every point of the ring the ring's index.
template <class Traits>
void Clipper<Traits>::take_points(Ring* r) {
    RPoint* p = r->points;
    do {
        p->ring_index = r->index;
        p = p->prev;
    } while (p != r->points);
}

template <class Traits>
void Clipper<Traits>::repoint_enclosing(Ring* from, Ring* to) {
    if (!m_tree_output)
        return;
    for (Ring& r : m_rings)
        if (r.enclosing == from)
            r.enclosing = to;
}

template <class Traits>
void Clipper<Traits>::refit_enclosing(Ring* old_ring, Ring* new_ring) {
    std::optional<rings::RingBox<Point>> box;
    for (Ring& r : m_rings) {
        if (!r.points || !r.enclosing || rings::effective_enclosing(&r) != old_ring)
            continue;
        if (!box)
            box = rings::ring_box(new_ring->points);
        if (rings::ring_inside_ring(r.points, new_ring->points, &*box).value_or(true))
            r.enclosing = new_ring;
    }
}

// r2 was split off r: sets hole flags and enclosing links of both. With
// orient, the ring that became a hole or an outline of the other is turned
// to match its new role.
template <class Traits>
void Clipper<Traits>::place_split_ring(Ring* r, Ring* r2, bool orient) {
    auto fix_orientation = [this, orient](Ring* ring) {
        if (orient && (ring->is_hole != reverse_solution) == (rings::ring_area(ring->points) > 0))
            rings::reverse_ring(ring->points);
    };
    // The sweep leaves the fill on one side of every ring it builds, so each
    // piece keeps r's role unless it runs round against it, and the piece
    // that does lies inside the other. Rounding moves vertices by up to a
    // unit, which can turn a sliver round but not a piece whose area exceeds
    // what such moves can change: that piece's orientation decides. Counting vertices
    // inside the other piece misled there, as rounded crossings put some just
    // inside a thin part of it, and that turned outlines into clockwise holes.
    // Slivers keep the vertex count; where a's every vertex and edge lie on
    // b's outline, nothing on the outlines tells and the orientation decides.
    auto inside = [this, r](const Ring* a, const Ring* b) {
        const double area = rings::ring_area(a->points);
        if (std::fabs(area) <= rings::area_rounding_can_move(a->points))
            if (const std::optional<bool> known = rings::ring_inside_ring(a->points, b->points))
                return *known;
        return area != 0 && (area > 0) != (r->is_hole == reverse_solution);
    };
    if (inside(r2, r)) {
        r2->is_hole = !r->is_hole;
        r2->enclosing = r;
        repoint_enclosing(r2, r);
        fix_orientation(r2);
    } else if (inside(r, r2)) {
        r2->is_hole = r->is_hole;
        r->is_hole = !r2->is_hole;
        r2->enclosing = r->enclosing;
        r->enclosing = r2;
        repoint_enclosing(r, r2);
        fix_orientation(r);
    } else {
        r2->is_hole = r->is_hole;
        r2->enclosing = r->enclosing;
        if (m_tree_output)
            refit_enclosing(r, r2);
    }
}

template <class Traits>
void Clipper<Traits>::merge_joins() {
    for (Join& j : m_joins) {
        Ring* r1 = ring_of(j.first);
        Ring* r2 = ring_of(j.second);
        if (!r1->points || !r2->points || r1->is_open || r2->is_open)
            continue;
        Ring* hole_state;
        if (r1 == r2)
            hole_state = r1;
        else if (rings::on_enclosing_chain(r1, r2))
            hole_state = r2;
        else if (rings::on_enclosing_chain(r2, r1))
            hole_state = r1;
        else
            hole_state = lower_ring(r1, r2);
        if (!apply_join(j, r1, r2))
            continue;
        r1->lowest = nullptr;
        r2->lowest = nullptr;

        if (r1 == r2) {
            // The join split one ring into two.
            r1->points = j.first;
            r1->bottom = nullptr;
            Ring* split = new_ring();
            split->points = j.second;
            take_points(split);
            if (m_tree_output && m_rings.size() > 1) {
                std::optional<rings::RingBox<Point>> box;
                for (Ring& r : m_rings) {
                    if (&r == split)
                        break;
                    if (!r.points || rings::effective_enclosing(&r) != r1 ||
                        r.is_hole == r1->is_hole)
                        continue;
                    if (!box)
                        box = rings::ring_box(j.second);
                    if (rings::ring_inside_ring(r.points, j.second, &*box).value_or(true))
                        r.enclosing = split;
                }
            }
            place_split_ring(r1, split, true);
        } else {
            r2->points = nullptr;
            r2->bottom = nullptr;
            r2->index = r1->index;
            r1->is_hole = hole_state->is_hole;
            if (hole_state == r2)
                r1->enclosing = r2->enclosing;
            r2->enclosing = r1;
            repoint_enclosing(r2, r1);
        }
    }
}

template <class Traits>
bool Clipper<Traits>::apply_join(Join& j, Ring* r1, Ring* r2) {
    RPoint* op1 = j.first;
    RPoint* op2 = j.second;
    RPoint* op1b;
    RPoint* op2b;
    const Point off = j.offset;
    const bool horizontal = op1->point.y == off.y;

    auto link = [&](bool reverse1) {
        if (reverse1) {
            op1b = duplicate_ring_point(op1, false);
            op2b = duplicate_ring_point(op2, true);
            op1->prev = op2;
            op2->next = op1;
            op1b->next = op2b;
            op2b->prev = op1b;
        } else {
            op1b = duplicate_ring_point(op1, true);
            op2b = duplicate_ring_point(op2, false);
            op1->next = op2;
            op2->prev = op1;
            op1b->prev = op2b;
            op2b->next = op1b;
        }
        j.first = op1;
        j.second = op1b;
    };

    if (horizontal && off == op1->point && off == op2->point) {
        // A join made where strictly simple output touches itself.
        if (r1 != r2)
            return false;
        op1b = op1->next;
        while (op1b != op1 && op1b->point == off)
            op1b = op1b->next;
        const bool reverse1 = op1b->point.y > off.y;
        op2b = op2->next;
        while (op2b != op2 && op2b->point == off)
            op2b = op2b->next;
        const bool reverse2 = op2b->point.y > off.y;
        if (reverse1 == reverse2)
            return false;
        link(reverse1);
        return true;
    }
    if (horizontal) {
        op1b = op1;
        while (op1->prev->point.y == op1->point.y && op1->prev != op1b && op1->prev != op2)
            op1 = op1->prev;
        while (op1b->next->point.y == op1b->point.y && op1b->next != op1 && op1b->next != op2)
            op1b = op1b->next;
        if (op1b->next == op1 || op1b->next == op2)
            return false; // a flat ring
        op2b = op2;
        while (op2->prev->point.y == op2->point.y && op2->prev != op2b && op2->prev != op1b)
            op2 = op2->prev;
        while (op2b->next->point.y == op2b->point.y && op2b->next != op2 && op2b->next != op1)
            op2b = op2b->next;
        if (op2b->next == op2 || op2b->next == op1)
            return false;
        const int32_t left =
            std::max(std::min(op1->point.x, op1b->point.x), std::min(op2->point.x, op2b->point.x));
        const int32_t right =
            std::min(std::max(op1->point.x, op1b->point.x), std::max(op2->point.x, op2b->point.x));
        if (left >= right)
            return false;
        auto within = [left, right](const RPoint* p) {
            return p->point.x >= left && p->point.x <= right;
        };
        Point pt;
        bool discard_left;
        if (within(op1)) {
            pt = op1->point;
            discard_left = op1->point.x > op1b->point.x;
        } else if (within(op2)) {
            pt = op2->point;
            discard_left = op2->point.x > op2b->point.x;
        } else if (within(op1b)) {
            pt = op1b->point;
            discard_left = op1b->point.x > op1->point.x;
        } else {
            pt = op2b->point;
            discard_left = op2b->point.x > op2->point.x;
        }
        j.first = op1;
        j.second = op2;
        return join_horizontal_runs(op1, op1b, op2, op2b, pt, discard_left);
    }

    auto far_end = [off](RPoint* op, bool& reverse) -> RPoint* {
        RPoint* b = op->next;
        while (b->point == op->point && b != op)
            b = b->next;
        reverse = b->point.y > op->point.y || !collinear(op->point, b->point, off);
        if (reverse) {
            b = op->prev;
            while (b->point == op->point && b != op)
                b = b->prev;
            if (b->point.y > op->point.y || !collinear(op->point, b->point, off))
                return nullptr;
        }
        return b;
    };
    bool reverse1, reverse2;
    op1b = far_end(op1, reverse1);
    if (!op1b)
        return false;
    op2b = far_end(op2, reverse2);
    if (!op2b)
        return false;
    if (op1b == op1 || op2b == op2 || op1b == op2b || (r1 == r2 && reverse1 == reverse2))
        return false;
    link(reverse1);
    return true;
}

template <class Traits>
bool Clipper<Traits>::join_horizontal_runs(RPoint* op1, RPoint* op1b, RPoint* op2, RPoint* op2b,
                                           const Point& pt, bool discard_left) {
    const bool first_ltr = !(op1->point.x > op1b->point.x);
    const bool second_ltr = !(op2->point.x > op2b->point.x);
    if (first_ltr == second_ltr)
        return false;

    auto prepare = [&](RPoint*& op, RPoint*& opb, bool ltr) {
        if (ltr) {
            while (op->next->point.x <= pt.x && op->next->point.x >= op->point.x &&
                   op->next->point.y == pt.y)
                op = op->next;
            if (discard_left && op->point.x != pt.x)
                op = op->next;
            opb = duplicate_ring_point(op, !discard_left);
            if (!(opb->point == pt)) {
                op = opb;
                op->point = pt;
                opb = duplicate_ring_point(op, !discard_left);
            }
        } else {
            while (op->next->point.x >= pt.x && op->next->point.x <= op->point.x &&
                   op->next->point.y == pt.y)
                op = op->next;
            if (!discard_left && op->point.x != pt.x)
                op = op->next;
            opb = duplicate_ring_point(op, discard_left);
            if (!(opb->point == pt)) {
                op = opb;
                op->point = pt;
                opb = duplicate_ring_point(op, discard_left);
            }
        }
    };
    prepare(op1, op1b, first_ltr);
    prepare(op2, op2b, second_ltr);

    if (first_ltr == discard_left) {
        op1->prev = op2;
        op2->next = op1;
        op1b->next = op2b;
        op2b->prev = op1b;
    } else {
        op1->next = op2;
        op2->prev = op1;
        op1b->prev = op2b;
        op2b->next = op1b;
    }
    return true;
}

template <class Traits>
void Clipper<Traits>::tidy_ring(Ring* r) {
    r->bottom = nullptr;
    const bool preserve = this->preserve_collinear || strictly_simple;
    RPoint* p = r->points;
    RPoint* last_ok = nullptr;
    // a and b, the points of p->prev and p, are carried over while p only
    // moves on: the ring then keeps its size, three or more, and cannot have
    // become degenerate. So is the step from b to a, which the collinearity
    // test (collinear()'s cross product) took as the step from c to b.
    bool carried = false;
    Point a{}, b{};
    int64_t ab_x = 0, ab_y = 0;
    for (;;) {
        if (!carried) {
            if (p->prev == p || p->prev == p->next) {
                free_ring_points(p);
                r->points = nullptr;
                return;
            }
            a = p->prev->point;
            b = p->point;
            ab_x = int64_t(a.x) - b.x;
            ab_y = int64_t(a.y) - b.y;
        }
        const Point c = p->next->point;
        const int64_t bc_x = int64_t(b.x) - c.x, bc_y = int64_t(b.y) - c.y;
        if (b == c || b == a ||
            (ab_y * bc_x == ab_x * bc_y && (!preserve || !lies_between(a, b, c)))) {
            last_ok = nullptr;
            RPoint* gone = p;
            p->prev->next = p->next;
            p->next->prev = p->prev;
            p = p->prev;
            free_point(gone);
            carried = false;
            continue;
        }
        if (p == last_ok)
            break;
        if (!last_ok)
            last_ok = p;
        p = p->next;
        a = b;
        b = c;
        ab_x = bc_x;
        ab_y = bc_y;
        carried = true;
    }
    r->points = p;
}

template <class Traits>
void Clipper<Traits>::tidy_open_ring(Ring* r) {
    RPoint* p = r->points;
    RPoint* last = p->prev;
    while (p != last) {
        p = p->next;
        if (p->point == p->prev->point) {
            if (p == last)
                last = p->prev;
            RPoint* before = p->prev;
            before->next = p->next;
            p->next->prev = before;
            free_point(p);
            p = before;
        }
    }
    if (p == p->prev) {
        free_point(p);
        r->points = nullptr;
    }
}

template <class Traits>
void Clipper<Traits>::split_self_touching() {
    for (size_t i = 0; i < m_rings.size(); ++i) {
        Ring* r = &m_rings[i];
        RPoint* op = r->points;
        if (!op || r->is_open)
            continue;
        do {
            for (RPoint* op2 = op->next; op2 != r->points; op2 = op2->next) {
                if (op2->point == op->point && op2->next != op && op2->prev != op) {
                    RPoint* op3 = op->prev;
                    RPoint* op4 = op2->prev;
                    op->prev = op4;
                    op4->next = op;
                    op2->prev = op3;
                    op3->next = op2;
                    r->points = op;
                    Ring* r2 = new_ring();
                    r2->points = op2;
                    take_points(r2);
                    place_split_ring(r, r2, false);
                    op2 = op;
                }
            }
            op = op->next;
        } while (op != r->points);
    }
    // A loop split off the end of a zero-width stick leaves the stick as a
    // spike (there and back along one line), which only now has a single
    // vertex at its tip to tidy away.
    for (Ring& r : m_rings)
        if (r.points && !r.is_open)
            tidy_ring(&r);
}

template <class Traits>
void Clipper<Traits>::build_path_result(Paths& out) {
    out.reserve(m_rings.size());
    for (const Ring& r : m_rings) {
        if (!r.points)
            continue;
        const size_t n = rings::point_count(r.points);
        if (n < 2)
            continue;
        Path& path = out.emplace_back();
        path.reserve(n);
        const RPoint* p = r.points->prev;
        for (size_t k = 0; k < n; ++k, p = p->prev)
            path.push_back(p->point);
    }
}

template <class Traits>
void Clipper<Traits>::build_tree_result(Tree& out) {
    out.clear();
    out.all_nodes.reserve(m_rings.size());
    for (Ring& r : m_rings) {
        const size_t n = rings::point_count(r.points);
        if ((r.is_open && n < 2) || (!r.is_open && n < 3))
            continue;
        if (r.enclosing && (r.enclosing->is_hole == r.is_hole || !r.enclosing->points)) {
            Ring* e = r.enclosing;
            while (e && (e->is_hole == r.is_hole || !e->points))
                e = e->enclosing;
            r.enclosing = e;
        }
        Node& node = out.all_nodes.emplace_back();
        r.node = &node;
        node.contour.reserve(n);
        const RPoint* p = r.points->prev;
        for (size_t k = 0; k < n; ++k, p = p->prev)
            node.contour.push_back(p->point);
    }
    out.children.reserve(m_rings.size());
    for (Ring& r : m_rings) {
        if (!r.node)
            continue;
        if (r.is_open) {
            r.node->is_open = true;
            out.add_child(*r.node);
        } else if (r.enclosing && r.enclosing->node) {
            r.enclosing->node->add_child(*r.node);
        } else {
            out.add_child(*r.node);
        }
    }
}

} // namespace Plyvex::ClipperEngine
