#pragma once

// Which slot of a line list holds each line after joins: a joined pair lives
// in one slot and the other slot points to it.

#include "engine/fill/BoundaryGraph.hpp"

#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace Plyvex {

class LineSlots {
public:
    explicit LineSlots(size_t count) : m_slot(count) {
        std::iota(m_slot.begin(), m_slot.end(), size_t(0));
    }
    // The slot now holding line; the lookup shortens the line's own entry.
    size_t find(size_t line) {
        size_t root = line;
        while (m_slot[root] != root)
            root = m_slot[root];
        m_slot[line] = root;
        return root;
    }
    void merge(size_t from, size_t into) { m_slot[from] = into; }

private:
    std::vector<size_t> m_slot;
};

// Joins the line holding e to the line holding n along the boundary from e
// to n, each turned so that the path runs through e and then n; the joined
// line stays in the lower slot. Ends 2i and 2i + 1 belong to line i.
inline void join_lines_along(BoundaryGraph& graph, Polylines& lines, LineSlots& slots,
                             ContourEnd& e, ContourEnd& n, bool forward) {
    const size_t i = slots.find(size_t(&e - graph.ends.data()) / 2);
    const size_t j = slots.find(size_t(&n - graph.ends.data()) / 2);
    Polyline& first = lines[i];
    Polyline& second = lines[j];
    if (!first.points.empty() && first.points.front() == graph.point_of(e))
        first.reverse_direction();
    if (!second.points.empty() && second.points.back() == graph.point_of(n))
        second.reverse_direction();
    append_contour_path(graph, first, second, e, n, forward);
    second.points.clear();
    second.fitting.clear();
    if (j < i) {
        std::swap(lines[i].points, lines[j].points);
        std::swap(lines[i].fitting, lines[j].fitting);
        slots.merge(i, j);
    } else {
        slots.merge(j, i);
    }
}

} // namespace Plyvex
