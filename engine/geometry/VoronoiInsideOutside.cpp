/*
 * Labels the parts of a Voronoi diagram of outline segments as inside, outside or on the outline.
 * The colours hold the result and are also the working state: each pass reads what earlier ones
 * stored, so their order matters. Vertices on the outlines are marked first, because the next pass
 * needs them to give infinite edges and edges beside segments a side. Edges between point cells
 * come last and inherit a side from a cell or vertex, which a flood then carries to neighbouring
 * cells.
 */
#include "engine/geometry/VoronoiInsideOutside.hpp"

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace Plyvex {

namespace {

using Cell = VoronoiDiagram::cell_type;
using Edge = VoronoiDiagram::edge_type;
using Vertex = VoronoiDiagram::vertex_type;
using Category = VoronoiCategory;

Category category(const auto& element) {
    return voronoi_category(element);
}
// Replaces the whole colour, through a const reference, so no other use of the colour survives a
// classification.
void set(const auto& element, Category c) {
    element.color(std::size_t(c));
}

bool is_point_cell(const Cell& cell) {
    return cell.source_category() < 8;
}
// The mask keeps bits 3 and 4: Boost's initial and reverse segments, 8 and 9, both give 8, while
// point sources give 0.
bool is_segment_cell(const Cell& cell) {
    return (cell.source_category() & 0x18) == 8;
}

// Doubles mapped onto a monotonic integer scale, so that neighbouring values
// differ by one.
int64_t ulp_scale(double v) {
    const int64_t bits = std::bit_cast<int64_t>(v);
    // Negative doubles order backwards as integers, so they are mirrored: -0.0 has the bits of the
    // minimum and lands on 0 like +0.0, and the next value below lands on -1.
    return bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
}

bool ulp_close(double a, double b) {
    // Unsigned subtraction gives the exact distance even across the sign.
    const uint64_t ia = uint64_t(ulp_scale(a));
    const uint64_t ib = uint64_t(ulp_scale(b));
    // The larger value must come first or the unsigned difference would wrap: scale values -1 and
    // 2 give 3. The tolerance counts representable steps, so its absolute size shrinks towards
    // zero.
    const bool a_above = ulp_scale(a) > ulp_scale(b);
    return (a_above ? ia - ib : ib - ia) <= 128;
}

bool vertex_at(const Vertex& v, const Point& p) {
    return ulp_close(v.x(), double(p.x)) && ulp_close(v.y(), double(p.y));
}

const Point& source_point(const Cell& cell, const Lines& lines) {
    // source_index counts inserted segments, so lines must keep the insertion order. Any category
    // but the start point yields line.b, so only cells of segment end points belong here.
    const Line& line = lines[cell.source_index()];
    return cell.source_category() == boost::polygon::SOURCE_CATEGORY_SEGMENT_START_POINT ? line.a
                                                                                         : line.b;
}

// Undecided takes c, Inside meeting Outside becomes Boundary, and Boundary absorbs whatever
// follows.
void merge(const Cell& cell, Category c) {
    switch (category(cell)) {
    case Category::Boundary:
        break;
    case Category::Inside:
        set(cell, c == Category::Outside ? Category::Boundary : c);
        break;
    case Category::Outside:
        set(cell, c == Category::Inside ? Category::Boundary : c);
        break;
    case Category::Undecided:
        set(cell, c);
        break;
    }
}

} // namespace

void classify_voronoi_inside_outside(const VoronoiDiagram& diagram, const Lines& lines) {
    for (const Vertex& v : diagram.vertices())
        set(v, Category::Undecided);
    for (const Edge& e : diagram.edges())
        set(e, Category::Undecided);
    for (const Cell& c : diagram.cells())
        set(c, Category::Undecided);

    // Vertices on the outlines.
    for (const Edge& e : diagram.edges()) {
        // Null when the half-edge comes from infinity. Testing this end alone is enough, since the
        // twin starts at the other one.
        const Vertex* v = e.vertex0();
        if (!v)
            continue;
        const Cell& cell = *e.cell();
        if (is_point_cell(cell)) {
            if (vertex_at(*v, source_point(cell, lines)))
                set(*v, Category::Boundary);
        } else if (is_segment_cell(cell)) {
            const Line& line = lines[cell.source_index()];
            if (vertex_at(*v, line.a) || vertex_at(*v, line.b))
                set(*v, Category::Boundary);
        }
    }

    // A secondary edge runs from a segment's end point into the shape: the
    // vertex at that point is on the outline.
    for (const Edge& e : diagram.edges()) {
        const Vertex* u = e.vertex0();
        if (!e.is_secondary() || !u)
            continue;
        // A secondary edge separates a segment's cell from the cell of one of its end points, so
        // one of the two is a point cell.
        const Cell& cell = is_point_cell(*e.cell()) ? *e.cell() : *e.twin()->cell();
        const Vertex* w = e.vertex1();
        if (!w || vertex_at(*u, source_point(cell, lines)))
            set(*u, Category::Boundary);
        else
            set(*w, Category::Boundary);
    }

    // Edges beside a segment take the side of the segment they lie on;
    // infinite edges lie outside.
    for (const Edge& e : diagram.edges()) {
        const Edge& t = *e.twin();
        const Vertex* u = e.vertex0();
        const Vertex* w = e.vertex1();
        if (!w && u) {
            // A secondary infinite edge starts on the outline, so its twin, which ends there,
            // becomes Boundary.
            const bool primary = e.is_primary();
            set(e, Category::Outside);
            set(t, primary ? Category::Outside : Category::Boundary);
            set(*u, primary ? Category::Outside : Category::Boundary);
            // A lone segment cell always ends up as q and gets Boundary, while point cells get
            // Outside.
            const Cell& p = is_segment_cell(*e.cell()) ? *t.cell() : *e.cell();
            const Cell& q = &p == e.cell() ? *t.cell() : *e.cell();
            merge(p, Category::Outside);
            merge(q, is_point_cell(q) ? Category::Outside : Category::Boundary);
        } else if (u && w && (is_segment_cell(*e.cell()) || is_segment_cell(*t.cell()))) {
            const Cell& s = is_segment_cell(*e.cell()) ? *e.cell() : *t.cell();
            const Cell& r = &s == e.cell() ? *t.cell() : *e.cell();
            const bool on =
                category(*u) == Category::Boundary || category(*w) == Category::Boundary;
            // With w on the outline the cross product could not tell a side. Only this half is
            // labelled; the loop also visits the twin, whose far end is u. Past this test, on
            // means that u is on the outline.
            if (category(*w) == Category::Boundary) {
                set(e, Category::Boundary);
                continue;
            }
            const Line& line = lines[s.source_index()];
            // Positive to the right of the line. For a = (0, 0), b = (10, 0), w = (5, 3) it is 0 *
            // 5 - 10 * 3 = -30, so w is Inside.
            const double cross = (double(line.b.y) - line.a.y) * (w->x() - line.a.x) -
                                 (double(line.b.x) - line.a.x) * (w->y() - line.a.y);
            const Category side = cross > 0 ? Category::Outside : Category::Inside;
            set(*w, side);
            set(e, side);
            set(*u, on ? Category::Boundary : side);
            set(t, on ? Category::Boundary : side);
            merge(s, on ? Category::Boundary : side);
            // A point cell takes the side even if the edge touches the outline; it becomes
            // Boundary only when both sides meet in it.
            merge(r, on && is_segment_cell(r) ? Category::Boundary : side);
        }
    }

    // The remaining edges take the side of their cells, or of their first
    // vertex; cells that change spread their side by flooding.
    std::vector<const Cell*> stack;
    for (const Edge& e : diagram.edges()) {
        const Vertex* u = e.vertex0();
        const Vertex* w = e.vertex1();
        if (category(e) != Category::Undecided || !u || !w)
            continue;
        const Edge& t = *e.twin();
        Category k =
            category(*e.cell()) != Category::Undecided ? category(*e.cell()) : category(*t.cell());
        if (k == Category::Undecided) {
            // Nothing is known around this edge yet; the flood below can still reach it.
            if (category(*u) == Category::Undecided)
                continue;
            k = category(*u) == Category::Outside ? Category::Outside : Category::Inside;
        }
        const Category c = k == Category::Outside ? Category::Outside : Category::Inside;
        set(*u, c);
        set(*w, c);
        set(e, c);
        set(t, c);
        for (const Cell* cell : {e.cell(), t.cell()}) {
            // merge may leave Boundary instead of k, so the flood reads the category afresh when
            // it pops the cell.
            if (category(*cell) != k) {
                merge(*cell, k);
                stack.push_back(cell);
            }
        }
    }
    while (!stack.empty()) {
        const Cell& cell = *stack.back();
        stack.pop_back();
        const Category k = category(cell);
        const Category c = k == Category::Outside ? Category::Outside : Category::Inside;
        const Edge* e = cell.incident_edge();
        if (!e)
            continue;
        do {
            // Both halves are decided before the neighbour is pushed, so an edge pushes at most
            // one cell and the flood ends.
            if (category(*e) == Category::Undecided) {
                set(*e, c);
                set(*e->twin(), c);
                const Cell& neighbour = *e->twin()->cell();
                if (category(neighbour) != k) {
                    merge(neighbour, k);
                    stack.push_back(&neighbour);
                }
            }
            e = e->next();
        } while (e != cell.incident_edge());
    }
}

} // namespace Plyvex
