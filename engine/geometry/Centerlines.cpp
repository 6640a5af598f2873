/*
 * Turns the outline of a region into centre lines that carry a width at both ends of each segment.
 * build() constructs the Voronoi diagram of the outline, marks the edges that pass validate_edge()
 * as active and then consumes them, walking each chain outward in both directions; the active
 * flags in edge_data keep a pair from being used twice. thick_centerlines() takes these raw
 * chains, lengthens free ends towards the contour, drops short stubs and, if it dropped one, joins
 * chains that now meet. centerlines() runs the same path and keeps only the points.
 */
#include "engine/geometry/CenterlineBuilder.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/VoronoiInsideOutside.hpp"
#include "engine/geometry/clipper/ClipperEnums.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex {

namespace {

using Edge = VoronoiDiagram::edge_type;
using Cell = VoronoiDiagram::cell_type;
using Vertex = VoronoiDiagram::vertex_type;

// Far Voronoi vertices and long end extensions may leave the coordinate
// range; they are held at its border so later sums stay in 32 bits.
double clamped(double v) {
    return std::clamp<double>(v, ClipperEngine::coordinate_low, ClipperEngine::coordinate_high);
}

Point rounded(const Vertex& v) {
    return {round_half_away(clamped(v.x())), round_half_away(clamped(v.y()))};
}

Point truncated(const Vec2d& v) {
    return {round_toward_zero(clamped(v.x())), round_toward_zero(clamped(v.y()))};
}

Lines proper_segments(const ExPolygon& region) {
    // The diagram is built from this filtered list and width_to_source() indexes the same list, so
    // segments must not be removed or reordered later.
    Lines lines = region.lines();
    // A zero-length segment adds nothing to the diagram but a degenerate site
    // the Voronoi construction does not expect.
    std::erase_if(lines, [](const Line& l) { return l.a == l.b; });
    return lines;
}

} // namespace

CenterlineBuilder::CenterlineBuilder(double min_width, double max_width, const ExPolygon& region)
    : region(region), lines(proper_segments(this->region)), min_width(min_width),
      max_width(max_width) {
    // A NaN bound would make the width comparisons in validate_edge() false and let every width
    // through.
    if (!std::isfinite(min_width) || !std::isfinite(max_width))
        throw InvalidArgument("Centre line width bounds must be finite");
}

size_t CenterlineBuilder::pair_index(const Edge& edge) const {
    // Twin half-edges are neighbours in the diagram's edge list, so edges 6 and 7 both map to pair
    // 3.
    return size_t(&edge - diagram.edges().data()) / 2;
}

bool CenterlineBuilder::is_even(const Edge& edge) const {
    return (&edge - diagram.edges().data()) % 2 == 0;
}

double CenterlineBuilder::width_to_source(const Cell& cell, const Point& p) const {
    const Line& segment = lines[cell.source_index()];
    if (cell.contains_segment())
        return 2 * segment.distance_to(p);
    // A point cell names a segment by index and the category tells which of its two ends is the
    // source.
    const Point& source =
        cell.source_category() == boost::polygon::SOURCE_CATEGORY_SEGMENT_START_POINT ? segment.a
                                                                                      : segment.b;
    return 2 * distance(p, source);
}

void CenterlineBuilder::build(ThickPolylines& out) {
    // The order matters: the vertex categories read by inside() exist only after classification,
    // and edge_data needs the final edge count.
    construct_segment_voronoi(lines.begin(), lines.end(), &diagram);
    classify_voronoi_inside_outside(diagram, lines);
    edge_data.assign(diagram.edges().size() / 2, CenterlineEdgeData{});

    const auto& edges = diagram.edges();
    const auto inside = [](const Vertex* v) {
        return voronoi_category(*v) == VoronoiCategory::Inside;
    };
    for (size_t i = 0; i < edges.size(); i += 2) {
        const Edge& e = edges[i];
        const Vertex* v0 = e.vertex0();
        const Vertex* v1 = e.vertex1();
        // Both vertices must be finite before inside() and validate_edge() dereference them. One
        // inside vertex is enough.
        if (e.is_primary() && v0 && v1 && (inside(v0) || inside(v1)) && validate_edge(e))
            edge_data[i / 2].active = true;
    }

    for (size_t i = 0; i < edges.size(); i += 2) {
        CenterlineEdgeData& data = edge_data[i / 2];
        if (!data.active)
            continue;
        // Cleared before walking, so that neither walk can pick up the starting edge again.
        data.active = false;
        const Edge& e = edges[i];
        ThickPolyline chain;
        chain.points = {rounded(*e.vertex0()), rounded(*e.vertex1())};
        chain.width = {data.width_start, data.width_end};
        walk_neighbours(e, chain);

        ThickPolyline backward;
        // Walking from the twin collects what lies before the first point, nearest first. For a
        // start edge B-C preceded by A, backward holds A with the widths at B and A; reversed,
        // they go in front as A and the widths at A and B.
        walk_neighbours(*e.twin(), backward);
        chain.points.insert(chain.points.begin(), backward.points.rbegin(), backward.points.rend());
        chain.width.insert(chain.width.begin(), backward.width.rbegin(), backward.width.rend());
        chain.endpoints.first = backward.endpoints.second;
        // A closed loop has no free end, whatever the walks reported.
        if (chain.points.front() == chain.points.back())
            chain.endpoints = {false, false};
        out.push_back(std::move(chain));
    }
}

void CenterlineBuilder::walk_neighbours(const Edge& edge, ThickPolyline& chain) {
    for (const Edge* e = &edge;;) {
        const Edge* t = e->twin();
        // Nothing continues an edge into infinity.
        if (!t->vertex0()) {
            chain.endpoints.second = true;
            return;
        }
        const Edge* next = nullptr;
        size_t count = 0;
        // Visits the other half-edges that leave the vertex where e ends; t is skipped because it
        // is the way back.
        for (const Edge* r = t->rot_next(); r != t; r = r->rot_next()) {
            if (edge_data[pair_index(*r)].active) {
                if (!next)
                    next = r;
                ++count;
            }
        }
        if (count == 0) {
            chain.endpoints.second = true;
            return;
        }
        // A junction: the chains meeting here stay separate.
        if (count > 1)
            return;
        // Consuming the edge here also ends the walk on a loop, where the next step finds no
        // active edge.
        CenterlineEdgeData& data = edge_data[pair_index(*next)];
        data.active = false;
        chain.points.push_back(rounded(*next->vertex1()));
        if (is_even(*next))
            chain.width.insert(chain.width.end(), {data.width_start, data.width_end});
        else
            chain.width.insert(chain.width.end(), {data.width_end, data.width_start});
        e = next;
    }
}

bool CenterlineBuilder::validate_edge(const Edge& edge) {
    const Point start = rounded(*edge.vertex0());
    const Point end = rounded(*edge.vertex1());
    const Cell& twin_cell = *edge.twin()->cell();
    const Cell& own_cell = *edge.cell();
    // Points on a Voronoi edge are equally far from both neighbouring sites, so one cell is enough
    // to measure each end.
    const double w0 = width_to_source(twin_cell, start);
    const double w1 = width_to_source(own_cell, end);

    if (twin_cell.contains_segment() && own_cell.contains_segment()) {
        // The difference is folded into 0 to pi: 1.5 pi becomes 0.5 pi. Segments running in
        // opposite directions give pi, hence 0 in the test below, while a right angle leaves pi /
        // 2, well above the pi / 8 limit.
        double a = std::abs(lines[twin_cell.source_index()].orientation_angle() -
                            lines[own_cell.source_index()].orientation_angle());
        if (a > std::numbers::pi)
            a = 2 * std::numbers::pi - a;
        // Between segments that do not face each other the edge is a corner
        // bisector: kept only where it is short and away from the outline.
        if (std::numbers::pi - a > std::numbers::pi / 8 &&
            (w0 < scaled_geometry_epsilon || w1 < scaled_geometry_epsilon ||
             distance(start, end) >= min_width))
            return false;
    } else if (w0 < scaled_geometry_epsilon || w1 < scaled_geometry_epsilon) {
        return false;
    }
    // Only edges with both ends on the same side of the range are dropped. With bounds 2 and 10,
    // widths 1 and 1.5 fail but 1 and 3 pass.
    if (w0 < min_width && w1 < min_width)
        return false;
    if (w0 > max_width && w1 > max_width)
        return false;

    CenterlineEdgeData& data = edge_data[pair_index(edge)];
    // Stored along the even half-edge whichever twin was passed in, because walk_neighbours()
    // swaps the widths for odd ones.
    if (is_even(edge)) {
        data.width_start = w0;
        data.width_end = w1;
    } else {
        data.width_start = w1;
        data.width_end = w0;
    }
    return true;
}

namespace {

// Where a free end meets the contour: the crossing of the chain's end segment
// lengthened by `reach` beyond the tip (measured from the middle of the
// segment when the chain has only that one); `result` stays when none.
void extend_free_end(const Polygon& contour, const Point& tip, const Point& inner,
                     bool single_segment, double reach, bool at_front, Point& result) {
    const Vec2d end = tip.to_vec2d();
    Vec2d from = inner.to_vec2d();
    if (single_segment)
        from = (end + from) / 2;
    Vec2d d = end - from;
    const double length = d.norm();
    // Coinciding points leave d at zero instead of dividing by zero.
    if (length > 0)
        d /= length;
    const Point far = truncated(end + reach * d);
    const Point near = truncated(from);
    // The line follows the chain's own direction at either end.
    contour.intersection_with_line(at_front ? Line(far, near) : Line(near, far), result);
}

} // namespace

void join_chains_at_common_ends(ThickPolylines& chains) {
    for (size_t i = 0; i < chains.size(); ++i) {
        if (chains[i].endpoints.first && chains[i].endpoints.second)
            continue;
        for (size_t j = i + 1; j < chains.size();) {
            ThickPolyline& p = chains[i];
            ThickPolyline& o = chains[j];
            // Each case turns the chains so that the end of p meets the start of o, which the
            // append below relies on.
            if (p.points.back() == o.points.back()) {
                o.reverse();
            } else if (p.points.front() == o.points.back()) {
                p.reverse();
                o.reverse();
            } else if (p.points.front() == o.points.front()) {
                p.reverse();
            } else if (p.points.back() != o.points.front()) {
                ++j;
                continue;
            }
            // The shared point is kept once but all widths stay, two per segment: chains of 3 and
            // 2 points join into 4 points with 4 + 2 = 6 widths.
            p.points.insert(p.points.end(), o.points.begin() + 1, o.points.end());
            p.width.insert(p.width.end(), o.width.begin(), o.width.end());
            p.endpoints.second = o.endpoints.second;
            chains.erase(chains.begin() + std::ptrdiff_t(j));
            // The longer chain may now meet one passed over before.
            j = i + 1;
        }
    }
}

void ExPolygon::thick_centerlines(double min_width, double max_width, ThickPolylines& out) const {
    ThickPolylines chains;
    CenterlineBuilder(min_width, max_width, *this).build(chains);

    float widest = 0;
    for (const ThickPolyline& chain : chains)
        widest = std::max(widest, float(*std::max_element(chain.width.begin(), chain.width.end())));
    // With a widest width of 3, free-ended chains shorter than 6 are dropped.
    const double shortest_kept = 2 * double(widest);

    bool removed = false;
    for (size_t i = 0; i < chains.size();) {
        ThickPolyline& chain = chains[i];
        Points& pts = chain.points;
        // The new ends are held in copies until both are known: in a two-point chain each end is
        // the inner point of the other, and both extensions must start from the original segment.
        Point front = pts.front();
        Point back = pts.back();
        const bool single_segment = pts.size() == 2;
        if (chain.endpoints.first && !is_on_boundary(pts.front(), scaled_geometry_epsilon))
            extend_free_end(contour, pts.front(), pts[1], single_segment, max_width, true, front);
        if (chain.endpoints.second && !is_on_boundary(pts.back(), scaled_geometry_epsilon))
            extend_free_end(contour, pts.back(), pts[pts.size() - 2], single_segment, max_width,
                            false, back);
        pts.front() = front;
        pts.back() = back;
        // A short branch with a free end is a stub of the outline, not a
        // part to fill.
        if ((chain.endpoints.first || chain.endpoints.second) &&
            chain.total_length() < shortest_kept) {
            chains.erase(chains.begin() + std::ptrdiff_t(i));
            removed = true;
            continue;
        }
        ++i;
    }

    // Removing a stub leaves the chains it separated meeting end to end.
    if (removed)
        join_chains_at_common_ends(chains);
    append_thick_polylines_moving(out, std::move(chains));
}

void ExPolygon::centerlines(double min_width, double max_width, Polylines& out) const {
    // Collected separately so that chains already in out are neither joined nor altered.
    ThickPolylines chains;
    thick_centerlines(min_width, max_width, chains);
    out.reserve(out.size() + chains.size());
    for (ThickPolyline& chain : chains)
        out.emplace_back(std::move(chain.points));
}

} // namespace Plyvex
