/*
 * Turns coloured contours into one set of areas per colour. The graph built from the contours is
 * thinned to at most one inner arc at the start of each colour run, pruned, and then walked face
 * by face. A walk starts on an unused border arc and turns as sharply left as it can until it
 * closes, with a shared visited list keeping arcs from being used twice. Faces that do not come
 * out counter-clockwise are shortened and closed by a straight line.
 */
#include "engine/multimaterial/ColourRegions.hpp"

#include "engine/multimaterial/ContourColouring.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Plyvex {
namespace {

// In radians, as it is compared with acos results: about 15 degrees off a straight line.
constexpr double straight_turn_tolerance = 0.2617993877991494;
// Arc index of the straight line that closes a shortened path, which has no arc in the graph.
constexpr size_t closing_entry = std::numeric_limits<size_t>::max();

// A step of a walk. The arc index is kept so that a step taken back can be marked unvisited.
struct PathEntry {
    size_t arc = closing_entry;
    Vec2d start = Vec2d::Zero();
    Vec2d end = Vec2d::Zero();
};

Vec2d regions_unit(const Vec2d& v) {
    const double n = v.norm();
    return n > 0 ? Vec2d(v / n) : Vec2d(Vec2d::Zero());
}

// Rounding can push the dot product of two unit vectors just past 1, where acos would return NaN.
double clamped_acos(double dot) {
    return std::acos(std::clamp(dot, -1., 1.));
}

// The sharpest left turn at the end of `current` that stays in the colour's
// face; `current` itself when there is none.
size_t choose_next_arc(const ColourGraph& graph, const std::vector<bool>& visited, size_t current,
                       int32_t colour) {
    const GraphArc& arc = graph.arcs[current];
    if (arc.kind == GraphArc::border && arc.colour != colour)
        return current;
    const Vec2d& from = graph.nodes[arc.from].position;
    const Vec2d& at = graph.nodes[arc.to].position;
    // Points back to where the walk came from; the angles below are measured from it.
    const Vec2d g = regions_unit(from - at);
    size_t best = current;
    double best_angle = std::numeric_limits<double>::infinity();
    for (size_t candidate : graph.nodes[arc.to].arcs) {
        const GraphArc& c = graph.arcs[candidate];
        const Vec2d& end = graph.nodes[c.to].position;
        // Compared by position, this bars the arc leading straight back.
        if (end == from || visited[candidate] || (c.kind == GraphArc::border && c.colour != colour))
            continue;
        const Vec2d d = regions_unit(end - at);
        double angle = clamped_acos(d.dot(g));
        // Extends the angle to a full turn. Arriving along +x, g is (-1,0): a candidate going up
        // gets 90 degrees, straight on 180 and down 270, so the smallest is the sharpest left
        // turn.
        if (g.y() * d.x() - d.y() * g.x() < 0)
            angle = 2 * std::numbers::pi - angle;
        // Of equal angles the arc registered first wins.
        if (angle < best_angle) {
            best_angle = angle;
            best = candidate;
        }
    }
    return best;
}

// Takes only the start of each step, so the path has to end where it began for the last edge to be
// right.
Polygon polygon_from_path(const std::vector<PathEntry>& path) {
    Polygon polygon;
    polygon.points.reserve(path.size());
    for (const PathEntry& entry : path)
        polygon.points.emplace_back(int32_t(std::lround(entry.start.x())),
                                    int32_t(std::lround(entry.start.y())));
    return polygon;
}

// Negative area means a clockwise outline. An area of exactly 0 passes.
bool is_usable_face(const Polygon& polygon) {
    return polygon.points.size() >= 3 && polygon.signed_area() >= 0;
}

} // namespace

// Where several inner arcs meet the start of a colour run, the one whose straight chain is
// shortest stays. `contours` must be those the graph was built from, as run positions are added to
// first_node.
void keep_one_arc_per_colour_change(ColourGraph& graph,
                                    const std::vector<ColouredContour>& contours) {
    for (size_t c = 0; c < contours.size() && c < graph.first_node.size(); ++c) {
        for (const auto& run : colour_runs(contours[c])) {
            const size_t b = graph.first_node[c] + run.first;
            // A border node registers one border arc, so two arcs mean at most one inner arc and
            // nothing to choose.
            if (graph.nodes[b].arcs.size() <= 2)
                continue;
            // All chains are measured before any arc is removed, since a removal changes the arc
            // counts the measuring depends on.
            std::vector<std::pair<double, size_t>> keyed;
            for (size_t arc : graph.nodes[b].arcs)
                if (graph.arcs[arc].kind == GraphArc::inner)
                    keyed.emplace_back(straight_chain_length(graph, b, arc), arc);
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& l, const auto& r) { return l.first < r.first; });
            // Removes from the long end: of chains 5, 9 and 12, first 12 and then 9 go.
            while (keyed.size() >= 2) {
                const size_t to = graph.arcs[keyed.back().second].to;
                graph.unlink(b, to);
                graph.unlink(to, b);
                keyed.pop_back();
            }
        }
    }
}

// Adds up arcs from `node` onwards as long as the nodes have exactly two arcs and the line runs on
// nearly straight. Lengths 3 and 4 in line give 7; if the second turns off by 30 degrees the
// result is 3.
double straight_chain_length(const ColourGraph& graph, size_t node, size_t arc) {
    std::vector<size_t> visited{arc};
    size_t prev = node;
    size_t cur = graph.arcs[arc].to;
    double length = (graph.nodes[cur].position - graph.nodes[prev].position).norm();
    while (graph.nodes[cur].arcs.size() == 2) {
        const Vec2d& at = graph.nodes[cur].position;
        const Vec2d u = regions_unit(graph.nodes[prev].position - at);
        size_t found = std::numeric_limits<size_t>::max();
        for (size_t candidate : graph.nodes[cur].arcs) {
            const GraphArc& c = graph.arcs[candidate];
            // The visited check ends the walk on a closed ring of nodes with two arcs, which could
            // otherwise go round for ever.
            if (c.kind != GraphArc::inner || c.to == prev ||
                std::find(visited.begin(), visited.end(), candidate) != visited.end())
                continue;
            const Vec2d w = regions_unit(graph.nodes[c.to].position - at);
            if (std::abs(clamped_acos(u.dot(w)) - std::numbers::pi) < straight_turn_tolerance) {
                found = candidate;
                break;
            }
        }
        if (found == std::numeric_limits<size_t>::max())
            break;
        visited.push_back(found);
        const size_t next = graph.arcs[found].to;
        length += (graph.nodes[next].position - at).norm();
        prev = cur;
        cur = next;
    }
    return length;
}

std::vector<ExPolygons> extract_colour_regions(const ColourGraph& graph, size_t colours) {
    // One more than `colours`, because colour 0 has a slot as well.
    std::vector<ExPolygons> result(colours + 1);
    std::vector<bool> visited(graph.arcs.size(), false);
    const auto entry_of = [&](size_t arc) {
        return PathEntry{arc, graph.nodes[graph.arcs[arc].from].position,
                         graph.nodes[graph.arcs[arc].to].position};
    };
    for (size_t b = 0; b < graph.border_nodes; ++b) {
        for (size_t first : graph.nodes[b].arcs) {
            // Walks begin on border arcs only, as they carry the colour of the face.
            if (graph.arcs[first].kind == GraphArc::inner || visited[first])
                continue;
            const int32_t colour = graph.arcs[first].colour;
            visited[first] = true;
            std::vector<PathEntry> path{entry_of(first)};
            size_t current = first;
            for (;;) {
                const size_t next = choose_next_arc(graph, visited, current, colour);
                // choose_next_arc returns the current arc, already visited, when there is no way
                // on.
                if (visited[next])
                    break;
                visited[next] = true;
                path.push_back(entry_of(next));
                current = next;
                const size_t end = graph.arcs[next].to;
                // Being back at the start is not enough: while its node has unused arcs the walk
                // may pass through it and go on.
                if (path.back().end == path.front().start &&
                    std::all_of(graph.nodes[end].arcs.begin(), graph.nodes[end].arcs.end(),
                                [&](size_t arc) { return bool(visited[arc]); }))
                    break;
            }
            // The face is dropped, but its arcs stay visited and are not walked again.
            if (colour < 0 || size_t(colour) > colours)
                continue;
            Polygon polygon = polygon_from_path(path);
            if (is_usable_face(polygon)) {
                result[size_t(colour)].emplace_back(std::move(polygon));
                continue;
            }
            // A face that does not close counter-clockwise is shortened from
            // its end until it does.
            while (path.size() > 1) {
                // Frees the last arc for a later walk and closes the path from that arc's start to
                // the first point. The first arc is not given back.
                visited[path.back().arc] = false;
                path.pop_back();
                path.push_back({closing_entry, path.back().end, path.front().start});
                polygon = polygon_from_path(path);
                if (!has_self_intersection(polygon) && is_usable_face(polygon)) {
                    result[size_t(colour)].emplace_back(std::move(polygon));
                    break;
                }
                // Takes the closing line off again so that the next round removes a real arc.
                path.pop_back();
            }
        }
    }
    return result;
}

// Tests pairs of lines that are not neighbours, at a cost that grows with the square of their
// number. Neighbours share a point and would count as crossing; the check for 0 and n - 1 covers
// the pair that meets where the polygon closes.
bool has_self_intersection(const Polygon& polygon) {
    const Lines lines = polygon.to_lines();
    const size_t n = lines.size();
    Point crossing;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j + 1 == n)
                continue;
            if (lines[i].segment_intersection_point(lines[j], crossing))
                return true;
        }
    return false;
}

// Building comes first because it drops pieces and so settles the indices the thinning relies on.
// Thinning can leave inner nodes with a single arc, hence the second pruning before the faces are
// walked.
std::vector<ExPolygons> colour_regions_of_contours(std::vector<ColouredContour>& contours,
                                                   size_t colours) {
    ColourGraph graph = build_colour_graph(contours);
    keep_one_arc_per_colour_change(graph, contours);
    graph.prune_dangling_nodes();
    return extract_colour_regions(graph, colours);
}

} // namespace Plyvex
