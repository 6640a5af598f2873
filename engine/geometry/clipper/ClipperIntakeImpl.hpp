#pragma once

// Path intake: edges, bounds and local minima. Included by the translation
// units that instantiate a build of the engine.

#include "engine/geometry/clipper/ClipperEngine.hpp"
#include "engine/geometry/clipper/SweepGeometry.hpp"

#include <algorithm>
#include <type_traits>

namespace Plyvex::ClipperEngine {

namespace intake {

template <class E>
E* remove_edge(E* e) {
    E* next = e->next;
    next->prev = e->prev;
    e->prev->next = next;
    e->prev = nullptr;
    return next;
}

// Every field the intake and the sweep read before writing it, one by one:
// assigning a value-initialised record compiles to a string store whose
// start-up cost dominated path intake. The ends, deltas, slope and role are
// left to set_ends, which writes them on every edge the intake keeps (the
// dropped ones are never read again), and probe_x and tested_next count only
// once probe_y and tested_y say so. An edge's windings, group, last test,
// index node and links in the sorted list are written when it joins the
// active list (a bound's first edge in insert_into_active and
// compute_winding, any other edge when it takes over from the one below) or
// the sorted list, and read only after that.
template <class E, class P>
void reset_edge(E& e, const P& at, E* next, E* prev, int32_t path) {
    e.current = at;
    e.side = EdgeSide::Unset;
    e.wind_delta = 0;
    e.ring_index = no_ring;
    e.next = next;
    e.prev = prev;
    e.next_in_bound = nullptr;
    e.next_active = nullptr;
    e.prev_active = nullptr;
    e.probe_y = no_height;
    e.path = path;
}

template <class E, class Traits>
void reverse_horizontal(E& e) {
    Traits::swap_horizontal_ends(e.bottom, e.top);
}

// The edge from a to the next vertex b.
template <class E, class P>
void set_ends(E& e, const P& a, const P& b, PathRole role) {
    if (a.y >= b.y) {
        e.bottom = a;
        e.top = b;
    } else {
        e.top = a;
        e.bottom = b;
    }
    e.delta_x = e.top.x - e.bottom.x;
    e.delta_y = e.top.y - e.bottom.y;
    e.inverse_slope = e.delta_y == 0 ? horizontal_slope : double(e.delta_x) / double(e.delta_y);
    e.role = role;
}

// set_ends with the step d = b - a already taken: an edge running downward
// (d.y > 0) has b at its bottom and the negated step as its deltas.
template <class E, class P>
[[gnu::always_inline]] inline void set_ends_by_step(E& e, const P& a, const P& b, int32_t dx,
                                                    int32_t dy, PathRole role) {
    if (dy <= 0) {
        e.bottom = a;
        e.top = b;
    } else {
        e.bottom = b;
        e.top = a;
        dx = -dx;
        dy = -dy;
    }
    e.delta_x = dx;
    e.delta_y = dy;
    e.inverse_slope = dy == 0 ? horizontal_slope : double(dx) / double(dy);
    e.role = role;
}

template <class E>
E* find_next_minimum(E* e) {
    for (;;) {
        while (!(e->bottom == e->prev->bottom) || e->current == e->top)
            e = e->next;
        if (!e->is_horizontal() && !e->prev->is_horizontal())
            return e;
        while (e->prev->is_horizontal())
            e = e->prev;
        E* first_flat = e;
        while (e->is_horizontal())
            e = e->next;
        if (e->top.y == e->prev->bottom.y)
            continue; // an intermediate horizontal step
        return first_flat->prev->bottom.x < e->bottom.x ? first_flat : e;
    }
}

// Stable.
template <class It, class Less>
void insertion_sort(It first, It last, Less less) {
    for (It i = first; i != last; ++i) {
        auto value = *i;
        It j = i;
        for (; j != first && less(value, *(j - 1)); --j)
            *j = *(j - 1);
        *j = value;
    }
}

template <class P>
bool in_range(const P& p) {
    return p.x >= coordinate_low && p.x <= coordinate_high && p.y >= coordinate_low &&
           p.y <= coordinate_high;
}

} // namespace intake

template <class Traits>
bool ClipperBase<Traits>::AddPath(const Path& path, PathRole role, bool closed) {
    const int32_t h = highest_kept(path, closed);
    if (h < 0)
        return false;
    EdgeBlock block = allocate_edges<Edge>(size_t(h) + 1);
    const bool accepted = add_path_edges(path, h, role, closed, block.get());
    if (accepted)
        keep_edge_block(std::move(block));
    return accepted;
}

template <class Traits>
bool ClipperBase<Traits>::add_path_edges(const Path& path, int32_t highest, PathRole role,
                                         bool closed, Edge* edges) {
    if (!closed && role == PathRole::Clip)
        throw typename Traits::Exception("AddPath: Open paths must be subject.");
    // Every sum and difference of two coordinates is formed in 32 bits. A
    // refused path leaves its records written but unreachable.
    // The edges' ends are written from the path's own neighbours with the
    // records, and whether the loop below would drop a vertex is told there
    // too, on the path's array: most paths have none to drop, and for them
    // the two walks of the linked records are skipped.
    const int32_t path_number = m_paths_added;
    const bool keep_between = preserve_collinear;
    // The points are read into registers once: the records' stores could
    // alias the path as far as the compiler knows, and it read each point
    // again after them.
    const Point* const pts = path.data();
    Edge* const last = edges + highest;
    Point a = pts[0];
    if (!intake::in_range(a))
        throw typename Traits::Exception("Coordinate outside allowed range");
    intake::reset_edge(edges[0], a, edges + 1, last, path_number);
    // Whether the loop below would drop a vertex is told here only
    // roughly: a vertex that repeats its predecessor's position, or one of a
    // closed path that lies on the line of its neighbours, sends the path
    // through that loop, which decides exactly; other paths skip it.
    bool suspect = false;
    int32_t rises = 0; // the Y steps or-ed: the path is flat when it is 0
    // The step into the previous vertex, carried to the next collinearity
    // test: the cross product below is collinear()'s (with both steps
    // negated, which leaves it the same), each step taken once. The step of
    // a vertex also gives its edge's deltas.
    int32_t step_x = pts[1].x - a.x;
    int32_t step_y = pts[1].y - a.y;
    auto take_vertex = [&](int32_t i, auto closed_path) {
        const Point p = pts[i];
        if (!intake::in_range(p))
            throw typename Traits::Exception("Coordinate outside allowed range");
        Edge* const e = edges + i;
        intake::reset_edge(*e, p, e + 1, e - 1, path_number);
        const int32_t dx = p.x - a.x;
        const int32_t dy = p.y - a.y;
        intake::set_ends_by_step(*(e - 1), a, p, dx, dy, role);
        rises |= dy;
        if constexpr (decltype(closed_path)::value)
            suspect |= int64_t(step_y) * dx == int64_t(step_x) * dy;
        else
            suspect |= (dx | dy) == 0;
        step_x = dx;
        step_y = dy;
        a = p;
    };
    if (closed) {
        take_vertex(1, std::false_type{});
        for (int32_t i = 2; i <= highest; ++i)
            take_vertex(i, std::true_type{});
    } else {
        for (int32_t i = 1; i <= highest; ++i)
            take_vertex(i, std::false_type{});
    }
    last->next = edges;
    ++m_paths_added;
    intake::set_ends(*last, a, pts[0], role);
    bool flat = rises == 0;
    auto droppable = [&](const Point& u, const Point& v, const Point& w) {
        return collinear(u, v, w) && (!keep_between || !lies_between(u, v, w));
    };
    // Exact for the paths that skip the loop below.
    bool clean = !suspect;
    if (closed)
        clean = clean && !(a == pts[0]) && !droppable(pts[highest - 1], a, pts[0]) &&
                !droppable(a, pts[0], pts[1]);

    // Drop repeated vertices, and collinear ones of closed paths; an edge
    // whose next vertex goes takes its new end.
    Edge* start = edges;
    Edge* e = start;
    if (!clean) {
        Edge* stop = start;
        for (;;) {
            if (e->current == e->next->current && (closed || e->next != start)) {
                if (e == e->next)
                    break;
                if (e == start)
                    start = e->next;
                Edge* const before = e->prev;
                e = intake::remove_edge(e);
                intake::set_ends(*before, before->current, e->current, role);
                stop = e;
                continue;
            }
            if (e->prev == e->next)
                break;
            if (closed && droppable(e->prev->current, e->current, e->next->current)) {
                if (e == start)
                    start = e->next;
                e = intake::remove_edge(e)->prev;
                intake::set_ends(*e, e->current, e->next->current, role);
                stop = e;
                continue;
            }
            e = e->next;
            if (e == stop || (!closed && e->next == start))
                break;
        }
        if ((!closed && e == e->next) || (closed && e->prev == e->next))
            return false;
        flat = true;
        e = start;
        do {
            e = e->next;
            flat = flat && e->current.y == start->current.y;
        } while (e != start);
    }

    if (!closed) {
        m_has_open_paths = true;
        start->prev->ring_index = skip_edge;
    }

    if (flat) {
        if (closed)
            return false;
        e->prev->ring_index = skip_edge;
        BoundPair<Point> pair{e->bottom.y, nullptr, e};
        e->side = EdgeSide::Right;
        e->wind_delta = 0;
        for (;;) {
            if (e->bottom.x != e->prev->top.x)
                intake::reverse_horizontal<Edge, Traits>(*e);
            if (e->next->ring_index == skip_edge)
                break;
            e->next_in_bound = e->next;
            e = e->next;
        }
        m_minima.push_back(pair);
        return true;
    }

    e = start;
    if (e->prev->bottom == e->prev->top)
        e = e->next;
    Edge* first = nullptr;
    for (;;) {
        e = intake::find_next_minimum(e);
        if (e == first)
            break;
        if (!first)
            first = e;
        BoundPair<Point> pair{e->bottom.y, nullptr, nullptr};
        bool left_forward;
        if (e->inverse_slope < e->prev->inverse_slope) {
            pair.left = e->prev;
            pair.right = e;
            left_forward = false;
        } else {
            pair.left = e;
            pair.right = e->prev;
            left_forward = true;
        }
        pair.left->side = EdgeSide::Left;
        pair.right->side = EdgeSide::Right;
        if (!closed)
            pair.left->wind_delta = 0;
        else
            pair.left->wind_delta = pair.left->next == pair.right ? -1 : 1;
        pair.right->wind_delta = -pair.left->wind_delta;

        e = walk_bound(pair.left, left_forward);
        if (e->ring_index == skip_edge)
            e = walk_bound(e, left_forward);
        Edge* e2 = walk_bound(pair.right, !left_forward);
        if (e2->ring_index == skip_edge)
            e2 = walk_bound(e2, !left_forward);

        if (pair.left->ring_index == skip_edge)
            pair.left = nullptr;
        else if (pair.right->ring_index == skip_edge)
            pair.right = nullptr;
        m_minima.push_back(pair);
        if (!left_forward)
            e = e2;
    }
    return true;
}

template <class Traits>
auto ClipperBase<Traits>::walk_bound(Edge* e, bool forward) -> Edge* {
    auto ahead = [forward](Edge* x) { return forward ? x->next : x->prev; };
    auto behind = [forward](Edge* x) { return forward ? x->prev : x->next; };

    if (e->ring_index == skip_edge) {
        // The closing edge of an open path: a bound may start right after it.
        Edge* f = ahead(e);
        if (f->bottom.y != e->top.y)
            return f;
        Edge* c = f;
        while (ahead(c)->bottom.y == c->top.y && c != e)
            c = ahead(c);
        while (c != e && c->is_horizontal())
            c = behind(c);
        if (c == e)
            return f;
        BoundPair<Point> pair{f->bottom.y, nullptr, f};
        f->wind_delta = 0;
        Edge* r = walk_bound(f, forward);
        m_minima.push_back(pair);
        return r;
    }

    Edge* const start = e;
    if (e->is_horizontal()) {
        Edge* s = behind(e);
        if (e->bottom.x != s->bottom.x && (!s->is_horizontal() || e->bottom.x != s->top.x))
            intake::reverse_horizontal<Edge, Traits>(*e);
    }
    // A bound's edges up to its first horizontal one are linked as they are
    // found: for them the walks below would only link them (no top
    // horizontal can move the bound's end before such an edge, and aligning
    // leaves them as they are).
    Edge* r = e;
    if (!e->is_horizontal()) {
        for (;;) {
            Edge* const n = ahead(r);
            if (n->bottom.y != r->top.y || n->ring_index == skip_edge)
                return n;
            if (n->is_horizontal())
                break;
            r->next_in_bound = n;
            r = n;
        }
        e = r;
    }
    while (ahead(r)->bottom.y == r->top.y && ahead(r)->ring_index != skip_edge)
        r = ahead(r);
    if (r->is_horizontal() && ahead(r)->ring_index != skip_edge) {
        // Top horizontals whose far end lies beyond the next bound's top
        // belong to the opposite bound.
        Edge* h = r;
        while (behind(h)->is_horizontal())
            h = behind(h);
        h = behind(h);
        if (forward ? h->top.x > ahead(r)->top.x : h->top.x >= ahead(r)->top.x)
            r = h;
    }
    auto align = [&](Edge* x) {
        if (x->is_horizontal() && x != start && x->bottom.x != behind(x)->top.x)
            intake::reverse_horizontal<Edge, Traits>(*x);
    };
    for (Edge* x = e; x != r; x = ahead(x)) {
        x->next_in_bound = ahead(x);
        align(x);
    }
    align(r);
    return ahead(r);
}

// The sorted minima are the sweep's list of bottom heights: a run that also
// schedules the tops of edges as heights merges them into its scanbeam itself.
template <class Traits>
void ClipperBase<Traits>::prepare_run() {
    if (!m_minima.empty()) {
        // A stable order is unique: the few minima of most clippings are put
        // in it by insertion, without the buffer stable_sort allocates.
        auto lower = [](const BoundPair<Point>& a, const BoundPair<Point>& b) { return a.y < b.y; };
        if (m_minima.size() <= 32)
            intake::insertion_sort(m_minima.begin(), m_minima.end(), lower);
        else
            std::stable_sort(m_minima.begin(), m_minima.end(), lower);
        for (BoundPair<Point>& pair : m_minima) {
            if (Edge* e = pair.left) {
                e->current = e->bottom;
                e->side = EdgeSide::Left;
                e->ring_index = no_ring;
            }
            if (Edge* e = pair.right) {
                e->current = e->bottom;
                e->side = EdgeSide::Right;
                e->ring_index = no_ring;
            }
        }
    }
    m_minima_left = m_minima.size();
    m_scanbeam.clear();
    m_maxima.clear();
    m_active = nullptr;
    m_sorted = nullptr;
}

template <class Traits>
void ClipperBase<Traits>::push_scanbeam(int32_t y) {
    m_scanbeam.push_back(y);
    std::push_heap(m_scanbeam.begin(), m_scanbeam.end());
}

template <class Traits>
int32_t ClipperBase<Traits>::pop_scanbeam() {
    const int32_t y = m_scanbeam.front();
    do {
        std::pop_heap(m_scanbeam.begin(), m_scanbeam.end());
        m_scanbeam.pop_back();
    } while (!m_scanbeam.empty() && m_scanbeam.front() == y);
    return y;
}

template <class Traits>
IntRect ClipperBase<Traits>::bounds() const {
    IntRect box;
    const Edge* seed = nullptr;
    for (const BoundPair<Point>& pair : m_minima) {
        if ((seed = pair.left ? pair.left : pair.right))
            break;
    }
    if (!seed)
        return box;
    box.left = box.right = seed->bottom.x;
    box.top = box.bottom = seed->bottom.y;
    auto widen = [&box](int32_t x) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
    };
    for (const BoundPair<Point>& pair : m_minima) {
        for (const Edge* e : {pair.left, pair.right}) {
            if (!e) // open paths may leave a pair with one bound
                continue;
            box.bottom = std::max(box.bottom, e->bottom.y);
            for (; e->next_in_bound; e = e->next_in_bound)
                widen(e->bottom.x);
            widen(e->bottom.x);
            widen(e->top.x);
            box.top = std::min(box.top, e->top.y);
        }
    }
    return box;
}

template <class Traits>
void ClipperBase<Traits>::clear() {
    m_minima.clear();
    m_minima_left = 0;
    m_edge_blocks.clear();
    m_has_open_paths = false;
}

} // namespace Plyvex::ClipperEngine
