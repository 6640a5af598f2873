#pragma once

// The scanbeam sweep and the two executions. The translation unit that
// instantiates a build of the engine includes this header.

#include "engine/geometry/clipper/ClipperEngine.hpp"
#include "engine/geometry/clipper/ClipperIntakeImpl.hpp"
#include "engine/geometry/clipper/ClipperRingsImpl.hpp"
#include "engine/geometry/clipper/ClipperScratchImpl.hpp"
#include "engine/geometry/clipper/SweepGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace Plyvex::ClipperEngine {

namespace sweep {

inline int counted_winding(int32_t count, FillRule rule) {
    switch (rule) {
    case FillRule::Positive:
        return count;
    case FillRule::Negative:
        return -count;
    default:
        return std::abs(count);
    }
}

// n / d rounded half away from zero, d > 0.
inline __int128 divide_rounded(__int128 n, __int128 d) {
    return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
}

// The crossing of the lines through two edges, exact and then rounded; false
// when they are parallel. Deltas fit in 32 bits and their products in 64, so
// the numerators stay below 2^96.
template <class P>
bool exact_crossing(const SweepEdge<P>& e1, const SweepEdge<P>& e2, int64_t& x, int64_t& y) {
    const __int128 den = __int128(e1.delta_x) * e2.delta_y - __int128(e1.delta_y) * e2.delta_x;
    if (den == 0)
        return false;
    const int64_t qx = int64_t(e2.bottom.x) - e1.bottom.x, qy = int64_t(e2.bottom.y) - e1.bottom.y;
    __int128 t = __int128(qx) * e2.delta_y - __int128(qy) * e2.delta_x;
    __int128 d = den;
    if (d < 0) {
        d = -d;
        t = -t;
    }
    const __int128 dx = divide_rounded(t * e1.delta_x, d), dy = divide_rounded(t * e1.delta_y, d);
    constexpr __int128 far = __int128(1) << 62;
    x = int64_t(std::clamp<__int128>(e1.bottom.x + dx, -far, far));
    y = int64_t(std::clamp<__int128>(e1.bottom.y + dy, -far, far));
    return true;
}

// The height at which the lines through two crossing edges meet, to about
// 2^-64 of it: it orders crossings whose rounded heights agree.
template <class P>
long double fine_crossing_y(const SweepEdge<P>& e1, const SweepEdge<P>& e2) {
    const __int128 den = __int128(e1.delta_x) * e2.delta_y - __int128(e1.delta_y) * e2.delta_x;
    if (den == 0)
        return e1.bottom.y;
    const int64_t qx = int64_t(e2.bottom.x) - e1.bottom.x, qy = int64_t(e2.bottom.y) - e1.bottom.y;
    const __int128 t = __int128(qx) * e2.delta_y - __int128(qy) * e2.delta_x;
    return (long double)e1.bottom.y + (long double)t * e1.delta_y / (long double)den;
}

// Where two edges that change order inside the scanbeam from bottom_y up to
// top_y cross.
template <class P>
P crossing_point(const SweepEdge<P>& e1, const SweepEdge<P>& e2, int32_t bottom_y, int32_t top_y) {
    const double s1 = e1.inverse_slope, s2 = e2.inverse_slope;
    P ip{};
    int64_t x, y;
    // Nearly parallel edges: the slopes' difference loses the digits that
    // place the crossing, which can then land millions of units along the
    // edges from where they meet, so such crossings are computed exactly.
    bool exact = false;
    if (s1 == s2) {
        if (!exact_crossing(e1, e2, x, y)) {
            ip.y = bottom_y;
            ip.x = x_at(e1, ip.y);
            return ip;
        }
        exact = true;
    } else if (e1.delta_x == 0) {
        x = e1.bottom.x;
        y = e2.is_horizontal()
                ? e2.bottom.y
                : round_wide(double(e2.bottom.y) - double(e2.bottom.x) / s2 + double(x) / s2);
    } else if (e2.delta_x == 0) {
        x = e2.bottom.x;
        y = e1.is_horizontal()
                ? e1.bottom.y
                : round_wide(double(e1.bottom.y) - double(e1.bottom.x) / s1 + double(x) / s1);
    } else {
        const double b1 = double(e1.bottom.x) - double(e1.bottom.y) * s1;
        const double b2 = double(e2.bottom.x) - double(e2.bottom.y) * s2;
        const double q = (b2 - b1) / (s1 - s2);
        // Rounding errors of the terms, carried through the division.
        const double error =
            4.5e-16 *
            (std::fabs(b1) + std::fabs(b2) + std::fabs(q) * (std::fabs(s1) + std::fabs(s2))) /
            std::fabs(s1 - s2);
        if (error * (1 + std::fabs(s1) + std::fabs(s2)) > 1.0 / 16) {
            exact = exact_crossing(e1, e2, x, y);
        }
        if (!exact) {
            y = round_wide(q);
            x = std::fabs(s1) < std::fabs(s2) ? round_wide(s1 * q + b1) : round_wide(s2 * q + b2);
        }
    }
    if (y < e1.top.y || y < e2.top.y) {
        y = std::max(e1.top.y, e2.top.y);
        x = std::fabs(s1) < std::fabs(s2) ? x_at(e1, int32_t(y)) : x_at(e2, int32_t(y));
    }
    if (y > bottom_y) {
        y = bottom_y;
        x = std::fabs(s1) > std::fabs(s2) ? x_at(e2, int32_t(y)) : x_at(e1, int32_t(y));
    }
    // Rounding can put the crossing of long, nearly parallel edges above the
    // scanbeam, far along the edges from where they cross.
    if (y < top_y) {
        y = top_y;
        x = x_at(e1, top_y);
    }
    ip.x = int32_t(x);
    ip.y = int32_t(y);
    return ip;
}

// Which side of the line through a non-horizontal edge p lies on: negative
// left (smaller X), positive right, 0 on it. Exact.
template <class P>
int side_of_line(const SweepEdge<P>& e, const P& p) {
    const __int128 v = __int128(int64_t(p.x) - e.bottom.x) * e.delta_y -
                       __int128(int64_t(p.y) - e.bottom.y) * e.delta_x;
    // delta_y < 0: an edge runs from its bottom toward smaller Y.
    return v < 0 ? 1 : v > 0 ? -1 : 0;
}

// Whether e2, standing at its bottom, belongs before e1, now at x1, in the
// active list. Edges that start at one X are ordered by where the lower of
// their tops lies against the other's line, exactly: a top within half a
// unit of the other line rounds onto it, and nearly coincident edges then
// took the order they were inserted in, which left a zero-width sliver of
// the wrong fill between them along their whole length. A top exactly on the
// other's line is where the two meet (a vertex on another edge, of another
// path or of the same one): below it that edge runs on the side its bottom
// lies on. Other edges of one path keep the rounded order, except edges that
// start at one point (a ring through a vertex again): they take the exact one.
// With rounded_within_path (an offset's raw outlines) edges of one path that
// do not start at one point keep the rounded order even where they meet.
template <class P>
bool edge_goes_before(const SweepEdge<P>& e1, int32_t x1, const SweepEdge<P>& e2,
                      bool rounded_within_path) {
    if (e2.current.x != x1)
        return e2.current.x < x1;
    const bool rounded =
        rounded_within_path && e1.path == e2.path && !same_position(e1.bottom, e2.bottom);
    if (e2.top.y > e1.top.y) {
        const int32_t x = x_at(e1, e2.top.y);
        if (e2.top.x != x || e1.is_horizontal() || rounded)
            return e2.top.x < x;
        const int side = side_of_line(e1, e2.top);
        if (side == 0)
            return side_of_line(e1, e2.bottom) < 0;
        return (e1.path != e2.path || same_position(e1.bottom, e2.bottom)) && side < 0;
    }
    const int32_t x = x_at(e2, e1.top.y);
    if (e1.top.x != x || e2.is_horizontal() || rounded)
        return e1.top.x > x;
    const int side = side_of_line(e2, e1.top);
    if (side == 0)
        return side_of_line(e2, e1.bottom) > 0;
    return (e1.path != e2.path || same_position(e1.bottom, e2.bottom)) && side > 0;
}

template <class P>
bool is_active(const SweepEdge<P>* e, const SweepEdge<P>* head) {
    return e->prev_active ? e->prev_active->next_active == e : head == e;
}

template <class P>
SweepEdge<P>* maxima_partner(SweepEdge<P>* e) {
    SweepEdge<P>* m = nullptr;
    if (e->next->top == e->top && !e->next->next_in_bound)
        m = e->next;
    else if (e->prev->top == e->top && !e->prev->next_in_bound)
        m = e->prev;
    if (m &&
        (m->ring_index == skip_edge || (m->next_active == m->prev_active && !m->is_horizontal())))
        return nullptr;
    return m;
}

// The tree over the active list is built only once a look-up walked past
// walk_length edges without finding its place, and then kept until the list
// empties: its upkeep cost more than the short walks it saved, and most
// clippings (each offset's outline among them) keep a handful of edges
// active. The list is ordered by current X wherever a place is looked up, so
// the walk and the tree find the same edge. Either every edge of the list has
// a node or none has; an edge without one has index_node -1.
inline constexpr int32_t walk_length = 64;

template <class E>
bool indexed(const E* e) {
    return e->index_node >= 0;
}

// e joins the list right after pred.
template <class E>
void index_after(ActiveListIndex<E>& index, E* pred, E* e) {
    if (indexed(pred))
        index.insert_after(pred, e);
    else
        e->index_node = -1;
}

// e joins the list before head (null for an empty list).
template <class E>
void index_front(ActiveListIndex<E>& index, E* e, const E* head) {
    if (head && indexed(head))
        index.insert_front(e);
    else
        e->index_node = -1;
}

// Nodes for every edge of the list from head, in its order.
template <class E>
void index_list(ActiveListIndex<E>& index, E* head) {
    index.insert_front(head);
    for (E* e = head; e->next_active; e = e->next_active)
        index.insert_after(e, e->next_active);
}

} // namespace sweep

template <class Traits>
bool Clipper<Traits>::execute_to_paths(ClipType clip_type, Paths& out, FillRule subject_fill,
                                       FillRule clip_fill) {
    if (this->m_has_open_paths)
        throw
            typename Traits::Exception("Error: PolyTree struct is needed for open path clipping.");
    out.clear();
    try {
        const bool ok = execute(clip_type, subject_fill, clip_fill, false);
        if (ok)
            build_path_result(out);
        dispose_rings();
        return ok;
    } catch (...) {
        out.clear();
        dispose_rings();
        throw;
    }
}

template <class Traits>
bool Clipper<Traits>::execute_to_tree(ClipType clip_type, Tree& out, FillRule subject_fill,
                                      FillRule clip_fill) {
    try {
        const bool ok = execute(clip_type, subject_fill, clip_fill, true);
        if (ok)
            build_tree_result(out);
        dispose_rings();
        return ok;
    } catch (...) {
        dispose_rings();
        throw;
    }
}

template <class Traits>
bool Clipper<Traits>::execute(ClipType clip_type, FillRule subject_fill, FillRule clip_fill,
                              bool tree) {
    m_clip_type = clip_type;
    m_subject_fill = subject_fill;
    m_clip_fill = clip_fill;
    m_tree_output = tree;
    return run_sweep();
}

template <class Traits>
bool Clipper<Traits>::run_sweep() {
    bool ok = true;
    try {
        sweep();
    } catch (const std::bad_alloc&) {
        // Running out of memory is not a clipping failure: the caller sees it.
        reset_after_run();
        throw;
    } catch (...) {
        ok = false;
    }
    if (ok)
        finish_rings();
    reset_after_run();
    return ok;
}

// Leaves no state of a run behind, whether it succeeded or failed, so that a
// failed run cannot leak stale crossings or edges into a later one.
template <class Traits>
void Clipper<Traits>::reset_after_run() {
    m_joins.clear();
    m_pending_joins.clear();
    m_crossings.clear();
    this->m_scanbeam.clear();
    this->m_maxima.clear();
    this->m_minima_left = 0;
    m_tops.clear();
    m_ending.clear();
    m_checks.clear();
    m_due_checks.clear();
    m_taken_checks.clear();
    m_index.clear();
    for (Edge* e : m_grouped)
        e->group = -1;
    m_grouped.clear();
    this->m_active = nullptr;
    this->m_sorted = nullptr;
}

// Throws the engine's exception when the run fails.
template <class Traits>
void Clipper<Traits>::sweep() {
    this->prepare_run();
    if (this->m_minima_left == 0)
        return;
    if (strictly_simple)
        for (auto it = this->m_minima.rbegin(); it != this->m_minima.rend(); ++it)
            this->push_scanbeam(it->y);
    int32_t bottom_y =
        strictly_simple ? this->pop_scanbeam() : this->m_minima[this->m_minima_left - 1].y;
    m_sweep_y = bottom_y;
    // Read once: a member is read again after every store through an edge.
    const bool lone_handovers = !strictly_simple;
    // Most scanbeams start no bound and have no pair due for a test, hence no
    // crossing (and the horizontals' list is already empty there): both are
    // told here, without a call.
    for (;;) {
        if (this->m_minima_left != 0 && this->m_minima[this->m_minima_left - 1].y == bottom_y)
            insert_local_minima(bottom_y);
        sweep_horizontals();
        m_pending_joins.clear();
        // The minima of this height are in: any left lie above it.
        if (this->m_scanbeam.empty() && m_tops.empty() && this->m_minima_left == 0)
            break;
        // Most scanbeams end one edge whose bound goes on upwards. Of the
        // passes of finish_scanbeam only its hand-over applies to it, their
        // walks along the edges at its X cost more than the hand-over, and the
        // next edge's top can take the place of this one's in the heap. Such a
        // scanbeam leaves no horizontal nor pending join and keeps a top
        // scheduled, so unless a bound starts at its top the next scanbeam
        // follows at once.
        // Where the next bound starts: only insert_local_minima takes minima.
        const int32_t next_bottom =
            this->m_minima_left != 0 ? this->m_minima[this->m_minima_left - 1].y : no_height;
        int32_t top_y;
        for (;;) {
            top_y = next_scanbeam_top();
            if (this->m_active &&
                (!m_due_checks.empty() || (!m_checks.empty() && m_checks.front().y >= top_y)) &&
                !ProcessIntersections(top_y))
                throw typename Traits::Exception("ProcessIntersections error");
            Edge* e = lone_handovers ? lone_intermediate_top(top_y) : nullptr;
            if (!e) {
                finish_scanbeam(top_y);
                break;
            }
            m_sweep_y = top_y;
            pass_intermediate_vertex(e, true);
            if (top_y == next_bottom)
                break;
        }
        bottom_y = top_y;
    }
}

// The tops of active edges wait only in m_tops (a second heap of the same
// heights cost as much as the rest of the scheduling), the bottoms of bounds
// in the sorted minima, which a heap of their heights only repeated. A top is
// left in m_tops: collect_ending_edges takes it at the end of this scanbeam,
// and nothing is scheduled before that; a minimum is left for
// insert_local_minima. The strictly simple mode schedules every height in
// the scanbeam.
template <class Traits>
int32_t Clipper<Traits>::next_scanbeam_top() {
    if (strictly_simple)
        return this->pop_scanbeam();
    if (this->m_minima_left != 0) {
        const int32_t y = this->m_minima[this->m_minima_left - 1].y;
        if (m_tops.empty() || y >= m_tops.front().first)
            return y;
    }
    return m_tops.front().first;
}

template <class Traits>
void Clipper<Traits>::finish_rings() {
    for (Ring& r : m_rings) {
        if (!r.points || r.is_open)
            continue;
        if ((r.is_hole != reverse_solution) == (rings::ring_area(r.points) > 0))
            rings::reverse_ring(r.points);
    }
    merge_joins();
    for (Ring& r : m_rings) {
        if (!r.points)
            continue;
        if (r.is_open)
            tidy_open_ring(&r);
        else
            tidy_ring(&r);
    }
    if (strictly_simple)
        split_self_touching();
}

template <class Traits>
FillRule Clipper<Traits>::fill_rule(const Edge& e) const {
    return e.role == PathRole::Subject ? m_subject_fill : m_clip_fill;
}

template <class Traits>
FillRule Clipper<Traits>::other_fill_rule(const Edge& e) const {
    return e.role == PathRole::Subject ? m_clip_fill : m_subject_fill;
}

// The sweep's small hot members are marked always_inline where the class
// declares them: on these out-of-class definitions of a class template's
// members GCC took the attribute for a plain inline hint and, once the unit
// had grown past its limit, left calls of them in the sweep.
template <class Traits>
[[gnu::always_inline]] inline int32_t Clipper<Traits>::current_x(Edge* e) {
    if (e->current.y != m_sweep_y && !e->is_horizontal()) {
        e->current.x = x_at(*e, m_sweep_y);
        e->current.y = m_sweep_y;
    }
    return e->current.x;
}

template <class Traits>
void Clipper<Traits>::insert_local_minima(int32_t y) {
    while (this->m_minima_left != 0 && this->m_minima[this->m_minima_left - 1].y == y) {
        const BoundPair<Point> pair = this->m_minima[--this->m_minima_left];
        Edge* lb = pair.left;
        Edge* rb = pair.right;
        RPoint* op1 = nullptr;
        if (!rb) {
            insert_into_active(lb, nullptr);
            compute_winding(*lb);
            if (edge_contributes(*lb))
                add_ring_point(lb, lb->bottom);
            schedule_top(lb);
            continue;
        }
        if (!lb) {
            insert_into_active(rb, nullptr);
            compute_winding(*rb);
            if (edge_contributes(*rb))
                op1 = add_ring_point(rb, rb->bottom);
        } else {
            insert_into_active(lb, nullptr);
            insert_into_active(rb, lb);
            compute_winding(*lb);
            rb->wind_count = lb->wind_count;
            rb->wind_count_other = lb->wind_count_other;
            if (edge_contributes(*lb))
                op1 = open_ring_pair(lb, rb, lb->bottom);
            schedule_top(lb);
        }
        if (rb->is_horizontal())
            push_front_sorted(rb);
        else
            schedule_top(rb);
        if (!lb)
            continue;

        if (op1 && rb->is_horizontal() && !m_pending_joins.empty() && rb->wind_delta != 0) {
            for (const Join& j : m_pending_joins) {
                if (spans_overlap(j.first->point.x, j.offset.x, rb->bottom.x, rb->top.x))
                    m_joins.push_back({j.first, op1, j.offset});
            }
        }
        Edge* p = lb->prev_active;
        if (lb->contributing() && p && current_x(p) == lb->bottom.x && p->contributing() &&
            slopes_equal(*p, *lb) && lb->wind_delta != 0 && p->wind_delta != 0) {
            RPoint* op2 = add_ring_point(p, lb->bottom);
            m_joins.push_back({op1, op2, lb->top});
        }
        if (lb->next_active != rb) {
            p = rb->prev_active;
            if (rb->contributing() && p->contributing() && slopes_equal(*p, *rb) &&
                rb->wind_delta != 0 && p->wind_delta != 0) {
                RPoint* op2 = add_ring_point(p, rb->bottom);
                m_joins.push_back({op1, op2, rb->top});
            }
            // The right bound starts beside the left one and crosses the edges
            // between them one by one, as a crossing in a scanbeam does: a ring
            // it opens on the way must count only the edges it has passed as
            // lying to its left, or it gets the wrong hole state.
            Edge* const after = rb->next_active;
            remove_from_active(rb);
            rb->prev_active = lb;
            rb->next_active = lb->next_active;
            lb->next_active->prev_active = rb;
            lb->next_active = rb;
            sweep::index_after(m_index, lb, rb);
            watch_around(rb);
            while (rb->next_active != after) {
                Edge* e = rb->next_active;
                cross_edges(rb, e, lb->current);
                swap_in_active(rb, e);
            }
        }
    }
}

// The list is ordered by current X, so the edges left of e's X are passed
// in the index; among those at its X the walk decides as before.
template <class Traits>
void Clipper<Traits>::insert_into_active(Edge* e, Edge* start) {
    e->group = -1;
    e->tested_y = no_height;
    if (!this->m_active) {
        e->prev_active = e->next_active = nullptr;
        this->m_active = e;
        e->index_node = -1;
        return;
    }
    if (!start) {
        const int32_t x = e->current.x;
        // An edge that spans the sweep line rounds its X there to a value
        // between its ends' X, so one whose ends both lie left of x is told
        // without the rounding; current_x only brings an edge's position to
        // the sweep line, so leaving that to a later read changes no answer.
        // (An edge can stay in the list past its top, where the rounding
        // goes on beyond its ends: a path that repeats a position with
        // another z leaves such edges.)
        const int32_t y = m_sweep_y;
        auto before = [&](Edge* g) {
            return (g->top.y < y && g->bottom.y >= y && std::max(g->bottom.x, g->top.x) < x) ||
                   current_x(g) < x;
        };
        Edge* f = this->m_active;
        Edge* last = nullptr;
        bool use_tree = sweep::indexed(f);
        if (!use_tree) {
            int32_t walked = 0;
            for (; f && before(f); f = f->next_active) {
                last = f;
                if (++walked == sweep::walk_length) {
                    sweep::index_list(m_index, this->m_active);
                    use_tree = true;
                    break;
                }
            }
        }
        if (use_tree) {
            f = m_index.first_not(before);
            last = f ? nullptr : m_index.last();
        }
        if (f && f != this->m_active)
            start = f->prev_active;
        else if (!f)
            start = last;
    }
    if (!start &&
        sweep::edge_goes_before(*this->m_active, current_x(this->m_active), *e, offset_outlines)) {
        sweep::index_front(m_index, e, this->m_active);
        e->prev_active = nullptr;
        e->next_active = this->m_active;
        this->m_active->prev_active = e;
        this->m_active = e;
        watch_around(e);
        return;
    }
    if (!start)
        start = this->m_active;
    while (start->next_active &&
           !sweep::edge_goes_before(*start->next_active, current_x(start->next_active), *e,
                                    offset_outlines))
        start = start->next_active;
    e->next_active = start->next_active;
    if (start->next_active)
        start->next_active->prev_active = e;
    e->prev_active = start;
    start->next_active = e;
    sweep::index_after(m_index, start, e);
    watch_around(e);
}

template <class Traits>
void Clipper<Traits>::compute_winding(Edge& e) {
    Edge* p = e.prev_active;
    while (p && (p->role != e.role || p->wind_delta == 0))
        p = p->prev_active;
    Edge* scan;
    if (!p) {
        // An open edge must be able to count as inside under the negative
        // rule too, or open paths would never survive it.
        if (e.wind_delta == 0)
            e.wind_count = fill_rule(e) == FillRule::Negative ? -1 : 1;
        else
            e.wind_count = e.wind_delta;
        e.wind_count_other = 0;
        scan = this->m_active;
    } else {
        if (e.wind_delta == 0 && m_clip_type != ClipType::Union) {
            e.wind_count = 1;
        } else if (fill_rule(e) == FillRule::EvenOdd) {
            if (e.wind_delta == 0) {
                bool even = true;
                for (Edge* q = p->prev_active; q; q = q->prev_active)
                    if (q->role == p->role && q->wind_delta != 0)
                        even = !even;
                e.wind_count = even ? 0 : 1;
            } else {
                e.wind_count = e.wind_delta;
            }
        } else {
            const int32_t c = p->wind_count, d = p->wind_delta, w = e.wind_delta;
            if (c * d < 0) {
                if (std::abs(c) > 1)
                    e.wind_count = d * w < 0 ? c : c + w;
                else
                    e.wind_count = w == 0 ? 1 : w;
            } else if (w == 0) {
                e.wind_count = c < 0 ? c - 1 : c + 1;
            } else {
                e.wind_count = d * w < 0 ? c : c + w;
            }
        }
        e.wind_count_other = p->wind_count_other;
        scan = p->next_active;
    }
    if (other_fill_rule(e) == FillRule::EvenOdd) {
        for (; scan != &e; scan = scan->next_active)
            if (scan->wind_delta != 0)
                e.wind_count_other = e.wind_count_other == 0 ? 1 : 0;
    } else {
        for (; scan != &e; scan = scan->next_active)
            e.wind_count_other += scan->wind_delta;
    }
}

template <class Traits>
bool Clipper<Traits>::edge_contributes(const Edge& e) const {
    switch (fill_rule(e)) {
    case FillRule::EvenOdd:
        if (e.wind_delta == 0 && e.wind_count != 1)
            return false;
        break;
    case FillRule::NonZero:
        if (std::abs(e.wind_count) != 1)
            return false;
        break;
    case FillRule::Positive:
        if (e.wind_count != 1)
            return false;
        break;
    case FillRule::Negative:
        if (e.wind_count != -1)
            return false;
        break;
    }
    const int32_t o = e.wind_count_other;
    const FillRule other = other_fill_rule(e);
    auto inside_other = [o, other] {
        switch (other) {
        case FillRule::Positive:
            return o > 0;
        case FillRule::Negative:
            return o < 0;
        default:
            return o != 0;
        }
    };
    auto outside_other = [o, other] {
        switch (other) {
        case FillRule::Positive:
            return o <= 0;
        case FillRule::Negative:
            return o >= 0;
        default:
            return o == 0;
        }
    };
    switch (m_clip_type) {
    case ClipType::Intersection:
        return inside_other();
    case ClipType::Union:
        return outside_other();
    case ClipType::Difference:
        return e.role == PathRole::Subject ? outside_other() : inside_other();
    case ClipType::Xor:
        return e.wind_delta == 0 ? outside_other() : true;
    }
    return false;
}

template <class Traits>
void Clipper<Traits>::cross_edges(Edge* e1, Edge* e2, Point pt) {
    Traits::assign_crossing_z(crossing_callback, pt, e1->bottom, e1->top, e2->bottom, e2->top);
    const bool e1_contributing = e1->contributing();
    const bool e2_contributing = e2->contributing();

    if (e1->wind_delta == 0 || e2->wind_delta == 0) {
        // An open path is involved: it toggles its output where it enters or
        // leaves the closed region.
        if (e1->wind_delta == 0 && e2->wind_delta == 0)
            return;
        if (e1->role == e2->role && e1->wind_delta != e2->wind_delta &&
            m_clip_type == ClipType::Union) {
            if (e1->wind_delta == 0) {
                if (e2_contributing) {
                    add_ring_point(e1, pt);
                    if (e1_contributing)
                        e1->ring_index = no_ring;
                }
            } else if (e1_contributing) {
                add_ring_point(e2, pt);
                if (e2_contributing)
                    e2->ring_index = no_ring;
            }
        } else if (e1->role != e2->role) {
            if (e1->wind_delta == 0 && std::abs(e2->wind_count) == 1 &&
                (m_clip_type != ClipType::Union || e2->wind_count_other == 0)) {
                add_ring_point(e1, pt);
                if (e1_contributing)
                    e1->ring_index = no_ring;
            } else if (e2->wind_delta == 0 && std::abs(e1->wind_count) == 1 &&
                       (m_clip_type != ClipType::Union || e1->wind_count_other == 0)) {
                add_ring_point(e2, pt);
                if (e2_contributing)
                    e2->ring_index = no_ring;
            }
        }
        return;
    }

    if (e1->role == e2->role) {
        if (fill_rule(*e1) == FillRule::EvenOdd) {
            std::swap(e1->wind_count, e2->wind_count);
        } else {
            e1->wind_count = e1->wind_count + e2->wind_delta == 0 ? -e1->wind_count
                                                                  : e1->wind_count + e2->wind_delta;
            e2->wind_count = e2->wind_count - e1->wind_delta == 0 ? -e2->wind_count
                                                                  : e2->wind_count - e1->wind_delta;
        }
    } else {
        if (fill_rule(*e2) == FillRule::EvenOdd)
            e1->wind_count_other = e1->wind_count_other == 0 ? 1 : 0;
        else
            e1->wind_count_other += e2->wind_delta;
        if (fill_rule(*e1) == FillRule::EvenOdd)
            e2->wind_count_other = e2->wind_count_other == 0 ? 1 : 0;
        else
            e2->wind_count_other -= e1->wind_delta;
    }

    const int w1 = sweep::counted_winding(e1->wind_count, fill_rule(*e1));
    const int w2 = sweep::counted_winding(e2->wind_count, fill_rule(*e2));
    const bool w1_in = w1 == 0 || w1 == 1;
    const bool w2_in = w2 == 0 || w2 == 1;
    auto exchange = [e1, e2] {
        std::swap(e1->side, e2->side);
        std::swap(e1->ring_index, e2->ring_index);
    };
    auto bend_neighbours = [&] {
        if (strictly_simple)
            bend_coincident_neighbours(e1, e2, pt);
    };

    if (e1_contributing && e2_contributing) {
        if (!w1_in || !w2_in || (e1->role != e2->role && m_clip_type != ClipType::Xor)) {
            close_ring_pair(e1, e2, pt);
        } else {
            add_ring_point(e1, pt);
            add_ring_point(e2, pt);
            exchange();
        }
        bend_neighbours();
    } else if (e1_contributing) {
        if (w2_in) {
            add_ring_point(e1, pt);
            exchange();
            bend_neighbours();
        }
    } else if (e2_contributing) {
        if (w1_in) {
            add_ring_point(e2, pt);
            exchange();
            bend_neighbours();
        }
    } else if (w1_in && w2_in) {
        const int o1 = sweep::counted_winding(e1->wind_count_other, other_fill_rule(*e1));
        const int o2 = sweep::counted_winding(e2->wind_count_other, other_fill_rule(*e2));
        if (e1->role != e2->role) {
            open_ring_pair(e1, e2, pt);
            bend_neighbours();
        } else if (w1 == 1 && w2 == 1) {
            bool open = false;
            switch (m_clip_type) {
            case ClipType::Intersection:
                open = o1 > 0 && o2 > 0;
                break;
            case ClipType::Union:
                open = o1 <= 0 && o2 <= 0;
                break;
            case ClipType::Difference:
                open = (e1->role == PathRole::Clip && o1 > 0 && o2 > 0) ||
                       (e1->role == PathRole::Subject && o1 <= 0 && o2 <= 0);
                break;
            case ClipType::Xor:
                open = true;
                break;
            }
            if (open) {
                open_ring_pair(e1, e2, pt);
                bend_neighbours();
            }
        } else {
            std::swap(e1->side, e2->side);
        }
    }
}

// A crossing bends the rings of e1 and e2 at the rounded point pt. An edge
// beside the pair that runs along the line of either (a coincident edge of
// the other path, or of a self-overlapping one) and carries a ring of its own
// would pass straight by: the two sides of a zero-width channel then part by
// up to a unit and cross each other once a join or a split makes them one
// ring. Bent at the same point, they stay one line and tidy away as a spike.
template <class Traits>
void Clipper<Traits>::bend_coincident_neighbours(const Edge* e1, const Edge* e2, const Point& pt) {
    const Edge* left = e1->next_active == e2 ? e1 : e2;
    const Edge* right = left == e1 ? e2 : e1;
    auto coincident = [](const Edge& a, const Edge& b) {
        return slopes_equal(a, b) && collinear(a.bottom, b.bottom, b.top);
    };
    for (Edge* n : {left->prev_active, right->next_active}) {
        if (n && n->contributing() && n->wind_delta != 0 &&
            (coincident(*n, *e1) || coincident(*n, *e2)))
            add_ring_point(n, pt);
    }
}

// Called when a check of the active list is due at top_y.
template <class Traits>
bool Clipper<Traits>::ProcessIntersections(int32_t top_y) {
    auto clear = [this] {
        m_crossings.clear();
        this->m_sorted = nullptr;
        for (Edge* e : m_grouped)
            e->group = -1;
        m_grouped.clear();
        m_groups.clear();
    };
    bool ok = true;
    try {
        build_crossings(top_y);
        if (m_crossings.size() > 1)
            ok = fix_crossing_order();
        if (ok) {
            for (const CrossingRecord<Point>& c : m_crossings) {
                cross_edges(c.first, c.second, c.point);
                swap_in_active(c.first, c.second);
            }
        }
    } catch (const std::bad_alloc&) {
        clear();
        throw;
    } catch (...) {
        clear();
        throw typename Traits::Exception("ProcessIntersections error");
    }
    clear();
    return ok;
}

template <class Traits>
int32_t Clipper<Traits>::x_at_top(Edge* e, int32_t top_y) {
    if (e->probe_y != top_y) {
        e->probe_x = x_at(*e, top_y);
        e->probe_y = top_y;
    }
    return e->probe_x;
}

namespace sweep {

// The keys of the max-heaps of pair checks and of tops.
inline constexpr auto check_height = [](const auto& check) { return check.y; };
inline constexpr auto top_height = [](const auto& top) { return top.first; };

// std::push_heap's sift: entry moves up from the hole to its place.
template <class Entry, class Key>
[[gnu::always_inline]] inline void sift_up(Entry* h, size_t hole, const Entry& entry, Key key) {
    while (hole > 0) {
        const size_t parent = (hole - 1) / 2;
        if (!(key(h[parent]) < key(entry)))
            break;
        h[hole] = h[parent];
        hole = parent;
    }
    h[hole] = entry;
}

// std::push_heap of an entry the caller builds in registers, with the same
// sift and so the same heap. std::push_heap reads the new entry back from
// the vector whole, right after its fields were stored one by one, and that
// load waited for the stores to leave the store buffer on every push.
template <class Entry, class Key>
[[gnu::always_inline]] inline void push_heap_entry(std::vector<Entry>& heap, const Entry& entry,
                                                   Key key) {
    const size_t hole = heap.size();
    heap.emplace_back();
    sift_up(heap.data(), hole, entry, key);
}

// std::pop_heap followed by pop_back, with the same moves and so the same
// heap, for heaps ordered by a key field. The larger child is chosen without
// a branch: which child wins is a coin toss, and the mispredicted branch cost
// more than the rest of each level of the sift.
template <class Entry, class Key>
[[gnu::always_inline]] inline void pop_heap_entry(std::vector<Entry>& heap, Key key) {
    const size_t n = heap.size();
    if (n > 1) {
        Entry* const h = heap.data();
        const Entry value = h[n - 1];
        const size_t len = n - 1;
        // The holes before pairs_end have two children, found from the
        // hole's pointer (see sink_root).
        Entry* hole = h;
        Entry* const pairs_end = h + (len - 1) / 2;
        while (hole < pairs_end) {
            Entry* c = hole + (hole - h) + 2; // the right child
            c -= size_t(key(c[0]) < key(c[-1]));
            *hole = *c;
            hole = c;
        }
        if ((len & 1) == 0 && hole == h + (len - 2) / 2) {
            Entry* const c = hole + (hole - h) + 1;
            *hole = *c;
            hole = c;
        }
        sift_up(h, size_t(hole - h), value, key);
    }
    heap.pop_back();
}

// Replaces the root of a heap ordered by a key field with entry and sinks it
// to its place; of two children with one key the left one rises. The holes
// before pairs_end have two children, and with an even count the hole at
// (n - 2) / 2 has a last lone one: one test of the end per level instead of
// two. The children are found from the hole's pointer: indexing each of them
// again cost about a fifth of a level. The heap holds at least the root.
template <class Entry, class Key>
[[gnu::always_inline]] inline void sink_root(std::vector<Entry>& heap, const Entry& entry,
                                             Key key) {
    Entry* const h = heap.data();
    const size_t n = heap.size();
    Entry* hole = h;
    Entry* const pairs_end = h + (n - 1) / 2;
    while (hole < pairs_end) {
        Entry* c = hole + (hole - h) + 1;
        c += size_t(key(c[0]) < key(c[1])); // no branch: see pop_heap_entry
        if (!(key(entry) < key(*c))) {
            *hole = entry;
            return;
        }
        *hole = *c;
        hole = c;
    }
    if (n % 2 == 0 && hole == h + (n - 2) / 2 && key(entry) < key(h[n - 1])) {
        *hole = h[n - 1];
        hole = h + (n - 1);
    }
    *hole = entry;
}

// Whether the X spans of a and of b, right of it, lie two units or more
// apart, told from their ends alone: a rounded X lies within half a unit of
// the exact line, so such edges never round out of order, and a test of them
// could find nothing.
template <class P>
[[gnu::always_inline]] inline bool spans_apart(const SweepEdge<P>& a, const SweepEdge<P>& b) {
    return std::min(b.bottom.x, b.top.x) - std::max(a.bottom.x, a.top.x) >= 2;
}

// The highest height at or below from_y where the X of b, right of a, can
// round to less than a's while both edges last. A rounded X lies within half
// a unit of the computed one, so b can round below a only where b's computed
// X is at or left of a's; computed X's stay within about 1e-6 of the exact
// lines (coordinates below 2^31), so the exact lines must come within a small
// margin of each other there. A margin of whole units made the two edges of
// every thin spike (an offset's corners) a pair to test at each scanbeam along
// their whole length. False when the lines do not come that close; the
// caller has passed over edges whose X spans lie apart (spans_apart).
template <class P>
[[gnu::always_inline]] inline bool closing_height(const SweepEdge<P>& a, const SweepEdge<P>& b,
                                                  int32_t from_y, int32_t& due) {
    const int32_t last = std::max(a.top.y, b.top.y);
    if (from_y < last)
        return false;
    constexpr double margin = 1.0 / 64;
    const double y = from_y;
    const double gap = double(b.bottom.x) + b.inverse_slope * (y - double(b.bottom.y)) -
                       (double(a.bottom.x) + a.inverse_slope * (y - double(a.bottom.y))) - margin;
    if (!(gap > 0)) {
        due = from_y;
        return true;
    }
    // Going down by t, the gap shrinks by (b's slope - a's slope) t.
    const double rate = b.inverse_slope - a.inverse_slope;
    if (!(rate > 0))
        return false;
    const double descent = gap / rate;
    if (!(descent <= double(from_y) - double(last)))
        return false;
    due = from_y - int32_t(descent);
    return true;
}

// Nearly parallel edges whose X at a height round to the same value can
// have crossed already: they meet at a shallow angle, and waiting until the
// rounded values part would put their crossing far along them from where it
// is (a zero-width needle of the wrong fill between them). For them the
// exact X at the height decides; at steeper angles the rounded values part
// within a unit or two of the crossing and decide as before.
template <class P>
bool nearly_parallel(const SweepEdge<P>& a, const SweepEdge<P>& b) {
    const double sa = a.inverse_slope, sb = b.inverse_slope;
    return std::fabs(sa - sb) < 0.5 * (1 + std::max(std::fabs(sa), std::fabs(sb)));
}

// Whether b lies exactly left of a at height y, both edges spanning it (not
// horizontal). X = bottom.x + delta_x (y - bottom.y) / delta_y with delta_y < 0;
// both sides are multiplied by the positive a.delta_y b.delta_y.
template <class P>
bool exactly_left_at(const SweepEdge<P>& b, const SweepEdge<P>& a, int32_t y) {
    const __int128 nb =
        __int128(b.bottom.x) * b.delta_y + __int128(b.delta_x) * (int64_t(y) - b.bottom.y);
    const __int128 na =
        __int128(a.bottom.x) * a.delta_y + __int128(a.delta_x) * (int64_t(y) - a.bottom.y);
    return nb * a.delta_y < na * b.delta_y;
}

// Whether e ends at top_y and the next edge of its bound ends where other does:
// the two never part again after this scanbeam.
template <class P>
bool meets_at_top(const SweepEdge<P>& e, const SweepEdge<P>& other, int32_t top_y) {
    return e.top.y == top_y && e.next_in_bound && same_position(e.next_in_bound->top, other.top);
}

// Whether b, right of a in the active list, belongs left of it at the top of
// the scanbeam, given their rounded X there. Edges of one path take the exact
// order too (exact_within_path), except between neighbours: where their
// rounded X agreed at a scanbeam's top, their crossing was found only in the
// next scanbeam and put at that scanbeam's bottom, as far along the edges from
// where they meet as the scanbeam was tall (a self-crossing ring lost the
// corner of a lobe). An offset's raw outlines, each one path whose consecutive
// edges overlap at slightly convex corners, keep the rounded order in plain
// runs instead, as Clipper 6 keeps it, so that offsets stay its results. There
// too edges of one path that leave one vertex (a ring passing it several
// times) take the exact order: their order there is that of the edges that
// came in, and they cross at the vertex itself, which no rounding moves. So
// does a pair where one edge ends at the top, a vertex within half a unit of
// the other's line, and the next edge of its bound ends where the other does:
// their rounded X never part, so the crossing was never made and the winding
// between them stayed wrong above it.
template <class P>
bool out_of_order(const SweepEdge<P>& a, int32_t xa, const SweepEdge<P>& b, int32_t xb,
                  int32_t top_y, bool exact_within_path) {
    if (xb != xa)
        return xb < xa;
    if (a.path == b.path && (a.next == &b || a.prev == &b ||
                             !(exact_within_path || same_position(a.bottom, b.bottom) ||
                               meets_at_top(a, b, top_y) || meets_at_top(b, a, top_y))))
        return false;
    return nearly_parallel(a, b) && exactly_left_at(b, a, top_y);
}

} // namespace sweep

// Inlined in its callers: a call for each of its tens of millions of tests
// cost about a sixth of the test.
template <class Traits>
[[gnu::always_inline]] inline void Clipper<Traits>::watch_pair(Edge* left, Edge* right,
                                                               int32_t from_y) {
    // Most neighbours lie apart, which their ends tell before anything else
    // of them is read.
    if (!left || !right || sweep::spans_apart(*left, *right) || left->is_horizontal() ||
        right->is_horizontal())
        return;
    int32_t due;
    if (sweep::closing_height(*left, *right, from_y, due))
        push_check(due, from_y, left, right);
}

namespace sweep {

// The pushes that grow a list or a heap, each in a frame of its own: where a
// list's growth shared the frame of push_check, every push (most of them a
// few stores) saved and restored a full set of registers. Callers come here
// only when the list is full and push themselves otherwise: with room left,
// the compiler drops their own growth.
template <class Entry>
[[gnu::noinline]] void push_back_growing(std::vector<Entry>& list, const Entry& entry) {
    list.push_back(entry);
}

template <class Entry, class Key>
[[gnu::noinline]] void push_heap_growing(std::vector<Entry>& heap, const Entry& entry, Key key) {
    push_heap_entry(heap, entry, key);
}

} // namespace sweep

// Kept out of watch_pair: most pairs are never due, and the heap's code made
// every call save and restore a full set of registers.
template <class Traits>
void Clipper<Traits>::push_check(int32_t y, int32_t from_y, Edge* left, Edge* right) {
    if (y == from_y) {
        if (m_due_checks.size() == m_due_checks.capacity())
            sweep::push_back_growing(m_due_checks, PairCheck{y, left, right});
        else
            m_due_checks.push_back({y, left, right});
        return;
    }
    const size_t hole = m_checks.size();
    if (hole == m_checks.capacity()) {
        sweep::push_heap_growing(m_checks, PairCheck{y, left, right}, sweep::check_height);
        return;
    }
    m_checks.emplace_back();
    sweep::sift_up(m_checks.data(), hole, PairCheck{y, left, right}, sweep::check_height);
}

// After e took a new place in the active list; later scanbeams test it.
template <class Traits>
[[gnu::always_inline]] inline void Clipper<Traits>::watch_around(Edge* e) {
    watch_pair(e->prev_active, e, m_sweep_y - 1);
    watch_pair(e, e->next_active, m_sweep_y - 1);
}

// The crossings of the scanbeam up to top_y, in the order a bubble sort of
// the whole active list on X at top_y finds them (every exchange is a
// crossing). Only neighbours whose test is due are compared; the runs around
// those found out of order are sorted on their own, pass by pass, and the
// passes merged as one sort of the whole list would make them.
template <class Traits>
void Clipper<Traits>::build_crossings(int32_t top_y) {
    const bool exact_within_path = strictly_simple || !offset_outlines;
    m_inverted.clear();
    // The tests below give the same pairs out of order whatever order they
    // run in (each edge has one right neighbour to be tested against, and the
    // runs grown around those pairs do not depend on which comes first).
    auto test = [&](const PairCheck& c) {
        Edge* a = c.left;
        Edge* b = c.right;
        if (a->next_active != b || b->prev_active != a ||
            (a->tested_y == top_y && a->tested_next == b))
            return;
        a->tested_y = top_y;
        a->tested_next = b;
        if (sweep::out_of_order(*a, x_at_top(a, top_y), *b, x_at_top(b, top_y), top_y,
                                exact_within_path))
            m_inverted.push_back(a);
        else
            watch_pair(a, b, top_y - 1);
    };
    // The tests push new checks: those due now go to the list just emptied.
    m_taken_checks.swap(m_due_checks);
    for (const PairCheck& c : m_taken_checks) {
        if (c.y >= top_y)
            test(c);
        else
            sweep::push_heap_entry(m_checks, c, sweep::check_height);
    }
    m_taken_checks.clear();
    while (!m_checks.empty() && m_checks.front().y >= top_y) {
        const PairCheck c = m_checks.front();
        sweep::pop_heap_entry(m_checks, sweep::check_height);
        test(c);
    }
    if (m_inverted.empty())
        return;

    for (Edge* a : m_inverted) {
        Edge* b = a->next_active;
        if (a->group >= 0 || b->group >= 0)
            continue; // already inside a grown group
        const auto g = int32_t(m_groups.size());
        const int32_t xa = x_at_top(a, top_y), xb = x_at_top(b, top_y);
        m_groups.push_back({a, b, std::min(xa, xb), std::max(xa, xb), false});
        a->group = b->group = g;
        m_grouped.push_back(a);
        m_grouped.push_back(b);
        grow_group(g, top_y);
    }
    // Most often two neighbours alone change places: the sort below would
    // find just their crossing, in its first pass.
    if (m_groups.size() == 1 && m_groups.front().first->next_active == m_groups.front().last) {
        Edge* a = m_groups.front().first;
        Edge* b = m_groups.front().last;
        m_crossings.push_back({a, b, sweep::crossing_point(*a, *b, m_sweep_y, top_y)});
        return;
    }
    order_groups();

    const int32_t bottom_y = m_sweep_y;
    m_pass_crossings.clear();
    for (const CrossingGroup& group : m_groups) {
        if (group.merged)
            continue;
        m_run.clear();
        m_run_x.clear();
        for (Edge* e = group.first;; e = e->next_active) {
            m_run.push_back(e);
            m_run_x.push_back(x_at_top(e, top_y));
            if (e == group.last)
                break;
        }
        size_t end = m_run.size();
        for (int32_t pass = 0;; ++pass) {
            bool changed = false;
            for (size_t i = 0; i + 1 < end; ++i) {
                if (sweep::out_of_order(*m_run[i], m_run_x[i], *m_run[i + 1], m_run_x[i + 1], top_y,
                                        exact_within_path)) {
                    Edge* e = m_run[i];
                    Edge* n = m_run[i + 1];
                    m_pass_crossings.push_back(
                        {pass, {e, n, sweep::crossing_point(*e, *n, bottom_y, top_y)}});
                    std::swap(m_run[i], m_run[i + 1]);
                    std::swap(m_run_x[i], m_run_x[i + 1]);
                    changed = true;
                }
            }
            if (end <= 1)
                break;
            --end;
            if (!changed)
                break;
        }
    }
    // A single group yields its passes in order; stable_sort would still
    // allocate a buffer on every call.
    auto by_pass = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(m_pass_crossings.begin(), m_pass_crossings.end(), by_pass))
        std::stable_sort(m_pass_crossings.begin(), m_pass_crossings.end(), by_pass);
    for (const auto& pc : m_pass_crossings)
        m_crossings.push_back(pc.second);
}

// Widens group g until its neighbours keep their places: the edge after it
// lies right of its highest X and the one before it left of its lowest; a
// group met on the way is taken in. A neighbour at the highest X is taken
// too: it may belong left of whichever member at that X the sort puts last,
// and that need not be the member beside it now (an edge that crosses the
// whole group from far off is not nearly parallel to it).
template <class Traits>
void Clipper<Traits>::grow_group(int32_t g, int32_t top_y) {
    auto take = [&](Edge* e) {
        e->group = g;
        m_grouped.push_back(e);
    };
    auto absorb = [&](int32_t h) {
        CrossingGroup& other = m_groups[size_t(h)];
        CrossingGroup& group = m_groups[size_t(g)];
        for (Edge* e = other.first;; e = e->next_active) {
            e->group = g;
            if (e == other.last)
                break;
        }
        group.low = std::min(group.low, other.low);
        group.high = std::max(group.high, other.high);
        other.merged = true;
    };
    for (;;) {
        bool grown = false;
        while (Edge* n = m_groups[size_t(g)].last->next_active) {
            CrossingGroup& group = m_groups[size_t(g)];
            if (n->group >= 0) {
                const int32_t h = n->group;
                group.last = m_groups[size_t(h)].last;
                absorb(h);
                grown = true;
                continue;
            }
            const int32_t x = x_at_top(n, top_y);
            if (x > group.high)
                break;
            take(n);
            group.last = n;
            group.low = std::min(group.low, x);
            grown = true;
        }
        while (Edge* p = m_groups[size_t(g)].first->prev_active) {
            CrossingGroup& group = m_groups[size_t(g)];
            if (p->group >= 0) {
                const int32_t h = p->group;
                group.first = m_groups[size_t(h)].first;
                absorb(h);
                grown = true;
                continue;
            }
            const int32_t x = x_at_top(p, top_y);
            if (x < group.low)
                break;
            take(p);
            group.first = p;
            group.high = std::max(group.high, x);
            grown = true;
        }
        if (!grown)
            break;
    }
}

// Puts the groups in the order of the active list. Once sorted, the list
// is ordered by X at the top, so a group before another ends at or left of
// where the other begins; as a group holds two edges out of order, its
// lowest X is below its highest, and the lowest X alone gives the order.
template <class Traits>
void Clipper<Traits>::order_groups() {
    // Most scanbeams with a crossing have one group, never merged (a group
    // is merged only into another one): already in order.
    if (m_groups.size() == 1)
        return;
    std::erase_if(m_groups, [](const CrossingGroup& g) { return g.merged; });
    std::sort(m_groups.begin(), m_groups.end(),
              [](const CrossingGroup& a, const CrossingGroup& b) { return a.low < b.low; });
}

// Orders the crossings so that each one exchanges two neighbouring edges.
template <class Traits>
bool Clipper<Traits>::fix_crossing_order() {
    this->m_sorted = m_groups.front().first;
    for (const CrossingGroup& group : m_groups) {
        for (Edge* e = group.first;; e = e->next_active) {
            e->prev_sorted = e == group.first ? nullptr : e->prev_active;
            e->next_sorted = e == group.last ? nullptr : e->next_active;
            if (e == group.last)
                break;
        }
    }
    // Under StrictlySimple, crossings that round to one height keep the order
    // of their true heights: taken out of it, three crossings close together
    // join the wrong pieces of the edges and leave two of them crossing in the
    // result. Other runs keep the rounded order their results have always had.
    const bool fine = strictly_simple;
    auto lower = [fine](const CrossingRecord<Point>& a, const CrossingRecord<Point>& b) {
        if (a.point.y != b.point.y || !fine)
            return a.point.y > b.point.y;
        return sweep::fine_crossing_y(*a.first, *a.second) >
               sweep::fine_crossing_y(*b.first, *b.second);
    };
    if (!std::is_sorted(m_crossings.begin(), m_crossings.end(), lower))
        std::stable_sort(m_crossings.begin(), m_crossings.end(), lower);
    auto adjacent = [](const CrossingRecord<Point>& c) {
        return c.first->next_sorted == c.second || c.first->prev_sorted == c.second;
    };
    const size_t n = m_crossings.size();
    for (size_t i = 0; i < n; ++i) {
        if (!adjacent(m_crossings[i])) {
            size_t j = i + 1;
            while (j < n && !adjacent(m_crossings[j]))
                ++j;
            if (j == n)
                return false;
            std::swap(m_crossings[i], m_crossings[j]);
        }
        swap_in_sorted(m_crossings[i].first, m_crossings[i].second);
    }
    return true;
}

// The push is written in each caller: in a function of its own, the sinking
// made every push save and restore a full set of registers. A top at the root
// is that of a lone hand-over, which the strictly simple mode never makes.
template <class Traits>
[[gnu::always_inline]] inline void Clipper<Traits>::schedule_top(Edge* e, bool at_root) {
    if (at_root) {
        sink_top(e);
        return;
    }
    if (strictly_simple) {
        this->push_scanbeam(e->top.y);
        return;
    }
    sweep::push_heap_entry(m_tops, std::pair<int32_t, Edge*>(e->top.y, e), sweep::top_height);
}

// e's top replaces the root of m_tops and sinks to its place.
template <class Traits>
void Clipper<Traits>::sink_top(Edge* e) {
    sweep::sink_root(m_tops, std::pair<int32_t, Edge*>(e->top.y, e), sweep::top_height);
}

// The edge at the root of m_tops when it is the only one to end at top_y and
// its bound goes on with an edge that is not horizontal; else null.
template <class Traits>
[[gnu::always_inline]] inline auto Clipper<Traits>::lone_intermediate_top(int32_t top_y) const
    -> Edge* {
    const size_t n = m_tops.size();
    if (n == 0 || m_tops[0].first != top_y || (n > 1 && m_tops[1].first >= top_y) ||
        (n > 2 && m_tops[2].first >= top_y))
        return nullptr;
    // An entry's height is its edge's top, which the sweep never moves.
    Edge* e = m_tops[0].second;
    if (!e->next_in_bound || e->next_in_bound->is_horizontal() ||
        !sweep::is_active(e, this->m_active))
        return nullptr;
    return e;
}

// m_ending: the active edges whose top lies at top_y, by the X of their top.
template <class Traits>
void Clipper<Traits>::collect_ending_edges(int32_t top_y) {
    m_ending.clear();
    while (!m_tops.empty() && m_tops.front().first >= top_y) {
        Edge* e = m_tops.front().second;
        sweep::pop_heap_entry(m_tops, sweep::top_height);
        if (sweep::is_active(e, this->m_active) && e->top.y == top_y)
            m_ending.push_back(e);
    }
    // Up to 16 edges std::sort sorts by insertion, stably: the same order
    // without the call into its introsort loop.
    auto left_of = [](const Edge* a, const Edge* b) { return a->top.x < b->top.x; };
    if (m_ending.size() <= 16)
        intake::insertion_sort(m_ending.begin(), m_ending.end(), left_of);
    else
        std::sort(m_ending.begin(), m_ending.end(), left_of);
}

// Calls visit(first, x) for each X that a still active member of m_ending
// has, from left to right, with the leftmost active edge standing at that X.
// The active list is ordered by X, so the edges at one X form a run; the end
// of a scanbeam acts only on edges that end there, each within its run.
template <class Traits>
template <class Visit>
void Clipper<Traits>::visit_blocks(Visit visit) {
    const size_t n = m_ending.size();
    for (size_t i = 0; i < n;) {
        const int32_t x = m_ending[i]->top.x;
        Edge* first = nullptr;
        for (; i < n && m_ending[i]->top.x == x; ++i)
            if (!first && sweep::is_active(m_ending[i], this->m_active))
                first = m_ending[i];
        if (!first)
            continue;
        while (first->prev_active && current_x(first->prev_active) == x)
            first = first->prev_active;
        visit(first, x);
    }
}

template <class Traits>
[[gnu::always_inline]] inline void Clipper<Traits>::finish_scanbeam(int32_t top_y) {
    m_sweep_y = top_y;
    if (strictly_simple) {
        finish_scanbeam_scanning(top_y);
        return;
    }
    // A lone hand-over at the root of m_tops is made by the sweep's loop.
    collect_ending_edges(top_y);
    // Often every edge that ends here hands over to a next edge that is not
    // horizontal, each at an X of its own (a ring of many small loops, such
    // as an offset's raw outline, passes two or four such vertices at one
    // height): the passes below then come down to those hand-overs from left
    // to right, without their walks.
    bool handovers_only = true;
    for (size_t i = 0; i < m_ending.size() && handovers_only; ++i) {
        const Edge* e = m_ending[i];
        handovers_only = e->next_in_bound && !e->next_in_bound->is_horizontal() &&
                         (i == 0 || m_ending[i - 1]->top.x < e->top.x);
    }
    if (handovers_only) {
        sweep_horizontals();
        for (Edge* e : m_ending)
            pass_intermediate_vertex(e);
        return;
    }
    visit_blocks([&](Edge* e, int32_t x) {
        while (e && current_x(e) == x) {
            if (e->top.y != top_y) {
                e = e->next_active;
                continue;
            }
            bool is_maximum = !e->next_in_bound;
            if (is_maximum) {
                Edge* m = sweep::maxima_partner(e);
                is_maximum = !m || !m->is_horizontal();
            }
            if (is_maximum) {
                Edge* p = e->prev_active;
                DoMaxima(e);
                e = p ? p->next_active : this->m_active;
                continue;
            }
            if (e->next_in_bound && e->next_in_bound->is_horizontal()) {
                UpdateEdgeIntoAEL(e);
                if (e->contributing())
                    add_ring_point(e, e->bottom);
                push_front_sorted(e);
            }
            e = e->next_active;
        }
    });
    sweep_horizontals();
    visit_blocks([&](Edge* e, int32_t x) {
        for (; e && current_x(e) == x; e = e->next_active) {
            if (e->top.y == top_y && e->next_in_bound)
                pass_intermediate_vertex(e);
        }
    });
}

// The strictly simple mode also looks at every pair of neighbours that meet.
template <class Traits>
void Clipper<Traits>::finish_scanbeam_scanning(int32_t top_y) {
    bool has_intermediate = false; // vertices where a bound goes on
    Edge* e = this->m_active;
    while (e) {
        bool is_maximum = e->top.y == top_y && !e->next_in_bound;
        if (is_maximum) {
            Edge* m = sweep::maxima_partner(e);
            is_maximum = !m || !m->is_horizontal();
        }
        if (is_maximum) {
            if (strictly_simple)
                this->m_maxima.push_back(e->top.x);
            Edge* p = e->prev_active;
            DoMaxima(e);
            e = p ? p->next_active : this->m_active;
            continue;
        }
        has_intermediate |= e->top.y == top_y && e->next_in_bound;
        if (e->top.y == top_y && e->next_in_bound && e->next_in_bound->is_horizontal()) {
            UpdateEdgeIntoAEL(e);
            if (e->contributing())
                add_ring_point(e, e->bottom);
            push_front_sorted(e);
        } else {
            e->current.x = x_at(*e, top_y);
            e->current.y = top_y;
        }
        if (strictly_simple) {
            Edge* p = e->prev_active;
            if (e->contributing() && e->wind_delta != 0 && p && p->contributing() &&
                p->wind_delta != 0 && p->current.x == e->current.x &&
                near_exact_line(*p, e->current) && near_exact_line(*e, e->current)) {
                Point pt = e->current;
                Traits::assign_crossing_z(crossing_callback, pt, p->bottom, p->top, e->bottom,
                                          e->top);
                RPoint* op = add_ring_point(p, pt);
                RPoint* op2 = add_ring_point(e, pt);
                m_joins.push_back({op, op2, pt});
            }
        }
        e = e->next_active;
    }

    std::sort(this->m_maxima.begin(), this->m_maxima.end());
    sweep_horizontals();
    this->m_maxima.clear();
    if (!has_intermediate)
        return;

    for (e = this->m_active; e; e = e->next_active) {
        if (e->top.y == top_y && e->next_in_bound)
            pass_intermediate_vertex(e);
    }
}

template <class Traits>
[[gnu::always_inline]] inline void Clipper<Traits>::take_next_edge(Edge*& e, bool top_at_root) {
    if (!e->next_in_bound)
        throw typename Traits::Exception("UpdateEdgeIntoAEL: invalid call");
    Edge* n = e->next_in_bound;
    n->ring_index = e->ring_index;
    n->side = e->side;
    n->wind_delta = e->wind_delta;
    n->wind_count = e->wind_count;
    n->wind_count_other = e->wind_count_other;
    n->prev_active = e->prev_active;
    n->next_active = e->next_active;
    if (e->prev_active)
        e->prev_active->next_active = n;
    else
        this->m_active = n;
    if (e->next_active)
        e->next_active->prev_active = n;
    if (sweep::indexed(e))
        m_index.replace(e, n);
    else
        n->index_node = -1;
    n->current = n->bottom;
    n->group = -1;
    n->tested_y = no_height;
    watch_around(n);
    if (!n->is_horizontal())
        schedule_top(n, top_at_root);
    e = n;
}

// An edge that reached a vertex where its bound goes on hands over to the next
// edge of the bound (e becomes that edge).
template <class Traits>
[[gnu::always_inline]] inline void Clipper<Traits>::pass_intermediate_vertex(Edge*& e,
                                                                             bool top_at_root) {
    RPoint* op = e->contributing() ? add_ring_point(e, e->top) : nullptr;
    if (top_at_root)
        take_next_edge(e, true);
    else
        UpdateEdgeIntoAEL(e);
    if (!op || e->wind_delta == 0)
        return;
    // What join_with_neighbour asks of a neighbour before it compares lines,
    // told without the call: most hand-overs have no neighbour at their
    // vertex. current_x only brings an edge's position to the sweep line, so
    // asking it here or not leaves every later answer as it was. An edge
    // that goes on past the sweep line rounds its X there to a value between
    // its ends' X, so one whose ends lie both left or both right of the
    // vertex is told apart without the rounding, and first: most neighbours
    // are contributing closed edges that only this tells apart.
    const Point& at = e->bottom;
    auto may_join = [&](Edge* n) {
        return n && std::min(n->bottom.x, n->top.x) <= at.x &&
               std::max(n->bottom.x, n->top.x) >= at.x && n->wind_delta != 0 && n->contributing() &&
               m_sweep_y == at.y && m_sweep_y > n->top.y && current_x(n) == at.x;
    };
    if (may_join(e->prev_active) || may_join(e->next_active))
        join_with_neighbour(e, op, at, e->top, false);
}

// After an edge moved on to the next edge of its bound: when a neighbour runs
// along the same line through the same point, the two rings will be joined.
// After an intermediate vertex the neighbour's line is taken from where it
// stands now (a rounded point) to its top, not along its whole edge: edges
// that only nearly coincide but meet at a shared top are joined too, or a
// zero-width needle stays in the result. Only where the two edges leave the
// point at a real angle (the neighbour's exact line passes off the point by
// more than 1/4096 of the way to its top) do they stay apart: the join would
// cut off a sliver of real area (a short thin triangle's whole area, where the
// edges share their ends). After a horizontal the whole edges are compared.
template <class Traits>
void Clipper<Traits>::join_with_neighbour(Edge* e, RPoint* op, const Point& at, const Point& offset,
                                          bool whole_edges) {
    for (Edge* n : {e->prev_active, e->next_active}) {
        if (n && current_x(n) == at.x && m_sweep_y == at.y && n->wind_delta != 0 &&
            n->contributing() && m_sweep_y > n->top.y &&
            (whole_edges
                 ? slopes_equal(*n, *e)
                 : collinear(n->top, at, e->top) && near_exact_line_seen_from(*n, at, n->top)) &&
            e->wind_delta != 0) {
            RPoint* op2 = add_ring_point(n, at);
            m_joins.push_back({op, op2, offset});
            return;
        }
    }
}

template <class Traits>
void Clipper<Traits>::DoMaxima(Edge* e) {
    Edge* m = sweep::maxima_partner(e);
    if (!m) {
        if (e->contributing())
            add_ring_point(e, e->top);
        remove_from_active(e);
        return;
    }
    for (Edge* n = e->next_active; n && n != m; n = e->next_active) {
        cross_edges(e, n, e->top);
        swap_in_active(e, n);
    }
    if (e->ring_index == no_ring && m->ring_index == no_ring) {
        remove_from_active(e);
        remove_from_active(m);
    } else if (e->contributing() && m->contributing()) {
        close_ring_pair(e, m, e->top);
        remove_from_active(e);
        remove_from_active(m);
    } else if (e->wind_delta == 0) {
        if (e->contributing()) {
            add_ring_point(e, e->top);
            e->ring_index = no_ring;
        }
        remove_from_active(e);
        if (m->contributing()) {
            add_ring_point(m, e->top);
            m->ring_index = no_ring;
        }
        remove_from_active(m);
    } else {
        throw typename Traits::Exception("DoMaxima error");
    }
}

template <class Traits>
void Clipper<Traits>::sweep_horizontals() {
    while (Edge* h = this->m_sorted) {
        this->m_sorted = h->next_sorted;
        if (this->m_sorted)
            this->m_sorted->prev_sorted = nullptr;
        h->next_sorted = h->prev_sorted = nullptr;
        sweep_horizontal(h);
    }
}

template <class Traits>
void Clipper<Traits>::join_overlapping_horizontals(Edge* h, RPoint* op) {
    for (Edge* s = this->m_sorted; s; s = s->next_sorted) {
        if (s->contributing() && spans_overlap(h->bottom.x, h->top.x, s->bottom.x, s->top.x))
            m_joins.push_back({last_ring_point(s), op, s->top});
    }
}

template <class Traits>
void Clipper<Traits>::sweep_horizontal(Edge* h) {
    const bool open = h->contributing() && m_rings[size_t(h->ring_index)].is_open;
    bool left_to_right = h->bottom.x < h->top.x;
    int32_t left = std::min(h->bottom.x, h->top.x), right = std::max(h->bottom.x, h->top.x);

    Edge* last = h;
    while (last->next_in_bound && last->next_in_bound->is_horizontal())
        last = last->next_in_bound;
    Edge* partner = last->next_in_bound ? nullptr : sweep::maxima_partner(last);

    // Cursor over the maxima met in this scanbeam (strictly simple mode).
    const std::vector<int32_t>& maxima = this->m_maxima;
    const auto maxima_count = int64_t(maxima.size());
    int64_t cursor = -1;
    if (!maxima.empty()) {
        if (left_to_right) {
            cursor = 0;
            while (cursor < maxima_count && maxima[size_t(cursor)] <= h->bottom.x)
                ++cursor;
            if (cursor < maxima_count && maxima[size_t(cursor)] >= last->top.x)
                cursor = maxima_count;
        } else {
            cursor = maxima_count - 1;
            while (cursor >= 0 && maxima[size_t(cursor)] > h->bottom.x)
                --cursor;
            if (cursor >= 0 && maxima[size_t(cursor)] <= last->top.x)
                cursor = -1;
        }
    }
    auto cursor_valid = [&] { return cursor >= 0 && cursor < maxima_count; };

    RPoint* op1 = nullptr;
    for (;;) {
        const bool is_last = h == last;
        Edge* e = left_to_right ? h->next_active : h->prev_active;
        while (e) {
            const int32_t ex = current_x(e);
            while (cursor_valid() &&
                   (left_to_right ? maxima[size_t(cursor)] < ex : maxima[size_t(cursor)] > ex)) {
                if (h->contributing() && !open) {
                    Point pt{};
                    pt.x = maxima[size_t(cursor)];
                    pt.y = h->bottom.y;
                    add_ring_point(h, pt);
                }
                cursor += left_to_right ? 1 : -1;
            }
            if (left_to_right ? ex > right : ex < left)
                break;
            // An edge of the same path at the horizontal's end that leaves upward
            // on the far side of the bound's next edge stays beyond it; which side
            // is far depends on the direction the horizontal runs in.
            if (ex == h->top.x && h->next_in_bound &&
                (left_to_right || e->path != h->path
                     ? e->inverse_slope < h->next_in_bound->inverse_slope
                     : e->inverse_slope > h->next_in_bound->inverse_slope))
                break;
            if (h->contributing() && !open) {
                Point at = e->current;
                op1 = add_ring_point(h, at);
                join_overlapping_horizontals(h, op1);
                m_pending_joins.push_back({op1, nullptr, h->bottom});
            }
            if (e == partner && is_last) {
                if (h->contributing())
                    close_ring_pair(h, partner, h->top);
                remove_from_active(h);
                remove_from_active(partner);
                return;
            }
            Point pt{};
            pt.x = ex;
            pt.y = h->current.y;
            Edge* next;
            if (left_to_right) {
                cross_edges(h, e, pt);
                next = e->next_active;
            } else {
                cross_edges(e, h, pt);
                next = e->prev_active;
            }
            swap_in_active(h, e);
            e = next;
        }
        if (!h->next_in_bound || !h->next_in_bound->is_horizontal())
            break;
        UpdateEdgeIntoAEL(h);
        if (h->contributing())
            add_ring_point(h, h->bottom);
        left_to_right = h->bottom.x < h->top.x;
        left = std::min(h->bottom.x, h->top.x);
        right = std::max(h->bottom.x, h->top.x);
    }

    if (h->contributing() && !op1) {
        op1 = last_ring_point(h);
        join_overlapping_horizontals(h, op1);
        m_pending_joins.push_back({op1, nullptr, h->top});
    }
    if (!h->next_in_bound) {
        if (h->contributing())
            add_ring_point(h, h->top);
        remove_from_active(h);
        return;
    }
    if (!h->contributing()) {
        UpdateEdgeIntoAEL(h);
        return;
    }
    op1 = add_ring_point(h, h->top);
    UpdateEdgeIntoAEL(h);
    if (h->wind_delta == 0)
        return;
    join_with_neighbour(h, op1, h->bottom, h->top, true);
}

template <class Traits>
void Clipper<Traits>::UpdateEdgeIntoAEL(Edge*& e) {
    take_next_edge(e, false);
}

template <class Traits>
void Clipper<Traits>::remove_from_active(Edge* e) {
    Edge* p = e->prev_active;
    Edge* n = e->next_active;
    if (!p && !n && e != this->m_active)
        return;
    if (p)
        p->next_active = n;
    else
        this->m_active = n;
    if (n)
        n->prev_active = p;
    e->next_active = e->prev_active = nullptr;
    if (sweep::indexed(e))
        m_index.remove(e);
    watch_pair(p, n, m_sweep_y - 1);
}

namespace sweep {

// Exchanges two members of a doubly linked list given by the link members.
template <class E, E* E::*Next, E* E::*Prev>
void swap_positions(E* a, E* b, E*& head) {
    if (a->*Next == a->*Prev || b->*Next == b->*Prev)
        return;
    if (a->*Next == b) {
        E* n = b->*Next;
        E* p = a->*Prev;
        if (n)
            n->*Prev = a;
        if (p)
            p->*Next = b;
        b->*Prev = p;
        b->*Next = a;
        a->*Prev = b;
        a->*Next = n;
    } else if (b->*Next == a) {
        E* n = a->*Next;
        E* p = b->*Prev;
        if (n)
            n->*Prev = b;
        if (p)
            p->*Next = a;
        a->*Prev = p;
        a->*Next = b;
        b->*Prev = a;
        b->*Next = n;
    } else {
        E* n = a->*Next;
        E* p = a->*Prev;
        a->*Next = b->*Next;
        if (a->*Next)
            (a->*Next)->*Prev = a;
        a->*Prev = b->*Prev;
        if (a->*Prev)
            (a->*Prev)->*Next = a;
        b->*Next = n;
        if (n)
            n->*Prev = b;
        b->*Prev = p;
        if (p)
            p->*Next = b;
    }
    if (!(a->*Prev))
        head = a;
    else if (!(b->*Prev))
        head = b;
}

} // namespace sweep

template <class Traits>
void Clipper<Traits>::swap_in_active(Edge* a, Edge* b) {
    // Else one is not in the list and nothing moves, or the list has no tree.
    if (a->next_active != a->prev_active && b->next_active != b->prev_active && sweep::indexed(a))
        m_index.exchange(a, b);
    sweep::swap_positions<Edge, &Edge::next_active, &Edge::prev_active>(a, b, this->m_active);
    // Neighbours share a pair, watched once: both watches would schedule the
    // same test, and the second would only be skipped when it came due.
    Edge* left = a;
    Edge* right = b;
    if (b->next_active == a)
        std::swap(left, right);
    else if (a->next_active != b) {
        watch_around(a);
        watch_around(b);
        return;
    }
    const int32_t from_y = m_sweep_y - 1;
    watch_pair(left->prev_active, left, from_y);
    watch_pair(left, right, from_y);
    watch_pair(right, right->next_active, from_y);
}

template <class Traits>
void Clipper<Traits>::swap_in_sorted(Edge* a, Edge* b) {
    if ((!a->next_sorted && !a->prev_sorted) || (!b->next_sorted && !b->prev_sorted))
        return;
    sweep::swap_positions<Edge, &Edge::next_sorted, &Edge::prev_sorted>(a, b, this->m_sorted);
}

template <class Traits>
void Clipper<Traits>::push_front_sorted(Edge* e) {
    e->prev_sorted = nullptr;
    e->next_sorted = this->m_sorted;
    if (this->m_sorted)
        this->m_sorted->prev_sorted = e;
    this->m_sorted = e;
}

} // namespace Plyvex::ClipperEngine
