#pragma once

// The scanbeam sweep and the two executions. The translation unit that
// instantiates a build of the engine includes this header.

#include "engine/geometry/clipper/ClipperEngine.hpp"
#include "engine/geometry/clipper/ClipperIntakeImpl.hpp"
#include "engine/geometry/clipper/ClipperRingsImpl.hpp"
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

// Where two edges that change order inside the scanbeam up to top_y cross.
template <class P>
P crossing_point(const SweepEdge<P>& e1, const SweepEdge<P>& e2, int32_t top_y) {
    const double s1 = e1.inverse_slope, s2 = e2.inverse_slope;
    P ip{};
    if (s1 == s2) {
        ip.y = e1.current.y;
        ip.x = x_at(e1, ip.y);
        return ip;
    }
    int64_t x, y;
    if (e1.delta_x == 0) {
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
        y = round_wide(q);
        x = std::fabs(s1) < std::fabs(s2) ? round_wide(s1 * q + b1) : round_wide(s2 * q + b2);
    }
    if (y < e1.top.y || y < e2.top.y) {
        y = std::max(e1.top.y, e2.top.y);
        x = std::fabs(s1) < std::fabs(s2) ? x_at(e1, int32_t(y)) : x_at(e2, int32_t(y));
    }
    if (y > e1.current.y) {
        y = e1.current.y;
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

// Whether e2 belongs before e1 in the active list.
template <class P>
bool edge_goes_before(const SweepEdge<P>& e1, const SweepEdge<P>& e2) {
    if (e2.current.x != e1.current.x)
        return e2.current.x < e1.current.x;
    if (e2.top.y > e1.top.y)
        return e2.top.x < x_at(e1, e2.top.y);
    return e1.top.x > x_at(e2, e1.top.y);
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
    this->m_active = nullptr;
    this->m_sorted = nullptr;
}

// Throws the engine's exception when the run fails.
template <class Traits>
void Clipper<Traits>::sweep() {
    this->prepare_run();
    if (this->m_minima_left == 0)
        return;
    int32_t bottom_y = this->pop_scanbeam();
    do {
        insert_local_minima(bottom_y);
        sweep_horizontals();
        m_pending_joins.clear();
        if (this->m_scanbeam.empty())
            break;
        const int32_t top_y = this->pop_scanbeam();
        if (!ProcessIntersections(top_y))
            throw typename Traits::Exception("ProcessIntersections error");
        finish_scanbeam(top_y);
        bottom_y = top_y;
    } while (!this->m_scanbeam.empty() || this->m_minima_left != 0);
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
            this->push_scanbeam(lb->top.y);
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
            this->push_scanbeam(lb->top.y);
        }
        if (rb->is_horizontal())
            push_front_sorted(rb);
        else
            this->push_scanbeam(rb->top.y);
        if (!lb)
            continue;

        if (op1 && rb->is_horizontal() && !m_pending_joins.empty() && rb->wind_delta != 0) {
            for (const Join& j : m_pending_joins) {
                if (spans_overlap(j.first->point.x, j.offset.x, rb->bottom.x, rb->top.x))
                    m_joins.push_back({j.first, op1, j.offset});
            }
        }
        Edge* p = lb->prev_active;
        if (lb->contributing() && p && p->current.x == lb->bottom.x && p->contributing() &&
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
            while (rb->next_active != after) {
                Edge* e = rb->next_active;
                cross_edges(rb, e, lb->current);
                swap_in_active(rb, e);
            }
        }
    }
}

template <class Traits>
void Clipper<Traits>::insert_into_active(Edge* e, Edge* start) {
    if (!this->m_active) {
        e->prev_active = e->next_active = nullptr;
        this->m_active = e;
        return;
    }
    if (!start && sweep::edge_goes_before(*this->m_active, *e)) {
        e->prev_active = nullptr;
        e->next_active = this->m_active;
        this->m_active->prev_active = e;
        this->m_active = e;
        return;
    }
    if (!start)
        start = this->m_active;
    while (start->next_active && !sweep::edge_goes_before(*start->next_active, *e))
        start = start->next_active;
    e->next_active = start->next_active;
    if (start->next_active)
        start->next_active->prev_active = e;
    e->prev_active = start;
    start->next_active = e;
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

    if (e1_contributing && e2_contributing) {
        if (!w1_in || !w2_in || (e1->role != e2->role && m_clip_type != ClipType::Xor)) {
            close_ring_pair(e1, e2, pt);
        } else {
            add_ring_point(e1, pt);
            add_ring_point(e2, pt);
            exchange();
        }
    } else if (e1_contributing) {
        if (w2_in) {
            add_ring_point(e1, pt);
            exchange();
        }
    } else if (e2_contributing) {
        if (w1_in) {
            add_ring_point(e2, pt);
            exchange();
        }
    } else if (w1_in && w2_in) {
        const int o1 = sweep::counted_winding(e1->wind_count_other, other_fill_rule(*e1));
        const int o2 = sweep::counted_winding(e2->wind_count_other, other_fill_rule(*e2));
        if (e1->role != e2->role) {
            open_ring_pair(e1, e2, pt);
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
            if (open)
                open_ring_pair(e1, e2, pt);
        } else {
            std::swap(e1->side, e2->side);
        }
    }
}

template <class Traits>
bool Clipper<Traits>::ProcessIntersections(int32_t top_y) {
    if (!this->m_active)
        return true;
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
        m_crossings.clear();
        this->m_sorted = nullptr;
        throw;
    } catch (...) {
        m_crossings.clear();
        this->m_sorted = nullptr;
        throw typename Traits::Exception("ProcessIntersections error");
    }
    m_crossings.clear();
    this->m_sorted = nullptr;
    return ok;
}

// Bubble sort of the active edges on their X at the top of the scanbeam;
// every exchange is a crossing inside the scanbeam.
template <class Traits>
void Clipper<Traits>::build_crossings(int32_t top_y) {
    // Most scanbeams have no crossing: one pass moves every edge to the top
    // and finds out whether their order changed at all.
    bool in_order = true;
    for (Edge* e = this->m_active; e; e = e->next_active) {
        e->current.x = x_at(*e, top_y);
        if (e->prev_active && e->current.x < e->prev_active->current.x)
            in_order = false;
    }
    if (in_order)
        return;
    this->m_sorted = this->m_active;
    for (Edge* e = this->m_active; e; e = e->next_active) {
        e->prev_sorted = e->prev_active;
        e->next_sorted = e->next_active;
    }
    for (;;) {
        bool changed = false;
        Edge* e = this->m_sorted;
        while (e->next_sorted) {
            Edge* n = e->next_sorted;
            if (n->current.x < e->current.x) {
                m_crossings.push_back({e, n, sweep::crossing_point(*e, *n, top_y)});
                swap_in_sorted(e, n);
                changed = true;
            } else {
                e = n;
            }
        }
        if (!e->prev_sorted)
            break;
        e->prev_sorted->next_sorted = nullptr;
        if (!changed)
            break;
    }
    this->m_sorted = nullptr;
}

// Orders the crossings so that each one exchanges two neighbouring edges.
template <class Traits>
bool Clipper<Traits>::fix_crossing_order() {
    this->m_sorted = this->m_active;
    for (Edge* e = this->m_active; e; e = e->next_active) {
        e->prev_sorted = e->prev_active;
        e->next_sorted = e->next_active;
    }
    std::stable_sort(m_crossings.begin(), m_crossings.end(),
                     [](const CrossingRecord<Point>& a, const CrossingRecord<Point>& b) {
                         return a.point.y > b.point.y;
                     });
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

template <class Traits>
void Clipper<Traits>::finish_scanbeam(int32_t top_y) {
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
                p->wind_delta != 0 && p->current.x == e->current.x) {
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
        if (e->top.y != top_y || !e->next_in_bound)
            continue;
        RPoint* op = e->contributing() ? add_ring_point(e, e->top) : nullptr;
        UpdateEdgeIntoAEL(e);
        if (op)
            join_with_neighbour(e, op, e->bottom, e->top, false);
    }
}

// After an edge moved on to the next edge of its bound: when a neighbour runs
// along the same line through the same point, the two rings will be joined.
// After an intermediate vertex the neighbour's line is taken from where it
// stands now (a rounded point) to its top, not along its whole edge: edges
// that only nearly coincide but meet at a shared top are joined too, or a
// zero-width needle stays in the result. After a horizontal the whole edges
// are compared.
template <class Traits>
void Clipper<Traits>::join_with_neighbour(Edge* e, RPoint* op, const Point& at, const Point& offset,
                                          bool whole_edges) {
    for (Edge* n : {e->prev_active, e->next_active}) {
        if (n && same_position(n->current, at) && n->wind_delta != 0 && n->contributing() &&
            n->current.y > n->top.y &&
            (whole_edges ? slopes_equal(*n, *e) : collinear(n->top, at, e->top)) &&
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
            while (cursor_valid() && (left_to_right ? maxima[size_t(cursor)] < e->current.x
                                                    : maxima[size_t(cursor)] > e->current.x)) {
                if (h->contributing() && !open) {
                    Point pt{};
                    pt.x = maxima[size_t(cursor)];
                    pt.y = h->bottom.y;
                    add_ring_point(h, pt);
                }
                cursor += left_to_right ? 1 : -1;
            }
            if (left_to_right ? e->current.x > right : e->current.x < left)
                break;
            if (e->current.x == h->top.x && h->next_in_bound &&
                e->inverse_slope < h->next_in_bound->inverse_slope)
                break;
            if (h->contributing() && !open) {
                op1 = add_ring_point(h, e->current);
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
            pt.x = e->current.x;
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
    n->current = n->bottom;
    if (!n->is_horizontal())
        this->push_scanbeam(n->top.y);
    e = n;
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
    sweep::swap_positions<Edge, &Edge::next_active, &Edge::prev_active>(a, b, this->m_active);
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
