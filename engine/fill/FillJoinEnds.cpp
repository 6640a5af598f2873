/*
 * Connects the loose ends of infill lines along the region's boundary, so that fewer separate
 * paths remain. A graph of the boundary links the line ends to their neighbours, and Joiner works
 * on it in two passes: shortest stretches first, unless the order must be kept, then the ends left
 * over. Where no join is made, an end may get an anchor along the boundary instead. Merged lines
 * are tracked through the slots, and the surviving ones are moved to out.
 */
#include "engine/fill/BoundaryGraph.hpp"
#include "engine/fill/Fill.hpp"
#include "engine/fill/LineSlots.hpp"
#include "engine/geometry/Tolerances.hpp"

#include <algorithm>
#include <limits>

namespace Plyvex {

namespace {

struct Joiner {
    BoundaryGraph graph;
    Polylines& lines;
    LineSlots slots;
    double anchor;
    double anchor_max;
    double half_width;

    // e must be an element of graph.ends, not a copy, as the index is its offset in that vector.
    size_t end_index(const ContourEnd& e) const { return size_t(&e - graph.ends.data()); }
    // Two consecutive ends belong to one line, so ends 6 and 7 both ask for slot 3; the result is
    // the line that holds it now. Equal results for two ends mean that joining them would close a
    // loop.
    size_t line_of(const ContourEnd& e) { return slots.find(end_index(e) / 2); }

    // Joins the line ending at e to the line starting at n along the boundary.
    void join(ContourEnd& e, ContourEnd& n, bool forward) {
        join_lines_along(graph, lines, slots, e, n, forward);
    }

    void anchor_end(ContourEnd& e, ContourEnd& n, bool forward) {
        append_anchor(graph, lines[line_of(e)], e, n, forward, anchor, half_width);
    }

    // Each end offers just the stretch to its next neighbour, so a stretch between two ends is
    // listed once.
    void shortest_first() {
        struct Candidate {
            ContourEnd* end;
            double length;
        };
        std::vector<Candidate> candidates;
        for (ContourEnd& e : graph.ends) {
            if (!e.on_contour() || e.alone() || e.used || e.next->used || e.next_clipped ||
                e.next->prev_clipped)
                continue;
            candidates.push_back({&e, graph.forward_distance(e, *e.next)});
        }
        // Stable, so stretches of equal length keep the order of the ends and the result is
        // repeatable.
        std::stable_sort(
            candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.length < b.length; });
        for (const Candidate& c : candidates) {
            ContourEnd& e = *c.end;
            ContourEnd& n = *e.next;
            // Tested again, since joins made earlier in this loop may have used an end or put both
            // on one line.
            if (e.used || n.used || line_of(e) == line_of(n))
                continue;
            if (c.length < anchor_max) {
                join(e, n, true);
            } else if (anchor > scaled_geometry_epsilon) {
                anchor_end(e, n, true);
                anchor_end(n, e, false);
            }
        }
    }

    // Tries the nearer free neighbour, then the other; true when joined.
    bool join_to_neighbour(ContourEnd& e) {
        constexpr double unavailable = std::numeric_limits<double>::max();
        const bool prev_ok =
            e.prev != &e && !e.prev->used && !e.prev_clipped && !e.prev->next_clipped;
        const bool next_ok =
            e.next != &e && !e.next->used && !e.next_clipped && !e.next->prev_clipped;
        const double prev_length = prev_ok ? graph.forward_distance(*e.prev, e) : unavailable;
        const double next_length = next_ok ? graph.forward_distance(e, *e.next) : unavailable;
        for (int attempt = 0; attempt < 2; ++attempt) {
            // On a tie both attempts take the previous side.
            const bool prev =
                attempt == 0 ? prev_length <= next_length : prev_length >= next_length;
            const double length = prev ? prev_length : next_length;
            // The nearer side is tried first, so when it is out of reach the other is too; the
            // sentinel also ends the search when neither side is free.
            if (length == unavailable || length > anchor_max)
                return false;
            ContourEnd& n = prev ? *e.prev : *e.next;
            if (line_of(n) == line_of(e))
                continue;
            join(e, n, !prev);
            return true;
        }
        return false;
    }

    void per_end() {
        for (ContourEnd& e : graph.ends) {
            if (e.used || !e.on_contour())
                continue;
            if (join_to_neighbour(e))
                continue;
            if (anchor > scaled_geometry_epsilon &&
                std::max(e.free_length_prev, e.free_length_next) > scaled_geometry_epsilon) {
                // The anchor goes to the side with more free boundary; a tie goes forward.
                if (e.free_length_prev > e.free_length_next)
                    anchor_end(e, *e.prev, false);
                else
                    anchor_end(e, *e.next, true);
            }
        }
    }
};

void join_along(Polylines&& lines, const std::vector<const Polygon*>& boundary,
                const BoundingBox& box, Polylines& out, double spacing,
                const InfillParams& params) {
    const double scaled_spacing = spacing / mm_per_unit;
    // The initialisers are positional and must follow the order of Joiner's fields. Lengths change
    // from millimetres to units here, to compare with distances along the graph.
    Joiner joiner{build_boundary_graph(lines, boundary, box, scaled_spacing),
                  lines,
                  LineSlots(lines.size()),
                  double(params.anchor_length) / mm_per_unit,
                  double(params.anchor_length_max) / mm_per_unit,
                  0.5 * scaled_spacing};
    if (!params.keep_order)
        joiner.shortest_first();
    joiner.per_end();
    out.reserve(out.size() + lines.size());
    // Entries without points are skipped, so out receives only lines that still hold something.
    for (Polyline& line : lines)
        if (!line.points.empty())
            out.push_back(std::move(line));
    lines.clear();
}

} // namespace

void Fill::join_infill_ends(Polylines&& lines, const ExPolygon& region, Polylines& out,
                            double spacing, const InfillParams& params) {
    std::vector<const Polygon*> boundary;
    boundary.reserve(region.holes.size() + 1);
    boundary.push_back(&region.contour);
    for (const Polygon& hole : region.holes)
        boundary.push_back(&hole);
    join_along(std::move(lines), boundary, region.contour.extents(), out, spacing, params);
}

void Fill::join_infill_ends(Polylines&& lines, const Polygons& boundary, const BoundingBox& box,
                            Polylines& out, double spacing, const InfillParams& params) {
    std::vector<const Polygon*> refs;
    refs.reserve(boundary.size());
    for (const Polygon& polygon : boundary)
        refs.push_back(&polygon);
    join_along(std::move(lines), refs, box, out, spacing, params);
}

} // namespace Plyvex
