/*
 * Turns the segment Voronoi diagram of an outline into chains of half-edges, one quad after
 * another around each cell. For a cell, the builder finds the span of edges inside the region,
 * copies them as straight skeleton pieces and closes each quad with a rib. Maps from Voronoi edges
 * and vertices to skeleton pieces and nodes let neighbouring cells share points and link twins. If
 * the diagram or the copied graph fails a check, the work is redone once on rotated input.
 * Clean-up then gives every quad its own start node before short edges are collapsed.
 */
#include "engine/walls/arachne/SkeletonConstruction.hpp"

#include "engine/walls/arachne/VoronoiAccess.hpp"
#include "engine/walls/arachne/VoronoiVertexOrder.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex::Arachne {

namespace {

using VEdge = VoronoiDiagram::edge_type;
using VCell = VoronoiDiagram::cell_type;
using VVertex = VoronoiDiagram::vertex_type;

// The edges of one cell whose skeleton pieces form its quads, and the
// outline points they start and end at.
struct CellSpan {
    // Both stay null when the walk round the cell finds no matching edge; transfer_cells then
    // skips the cell.
    const VEdge* start = nullptr;
    const VEdge* end = nullptr;
    Point start_source_point;
    Point end_source_point;
};

// A Voronoi edge that runs to infinity has a null vertex, so the pointers are tested before the
// coordinates.
bool finite_edge(const VEdge& e) {
    return e.vertex0() != nullptr && e.vertex1() != nullptr && vertex_is_finite(*e.vertex0()) &&
           vertex_is_finite(*e.vertex1());
}

// a - b scaled to length 10000, truncated; (10000, 0) for a zero vector.
std::pair<int64_t, int64_t> corner_direction(const Point& a, const Point& b) {
    // The differences are taken in 64 bits because two 32-bit coordinates can lie further apart
    // than 32 bits hold. For example, a - b = (3, 4) has length 5 and gives (6000, 8000).
    const int64_t x = int64_t(a.x) - b.x, y = int64_t(a.y) - b.y;
    const auto len = int64_t(std::sqrt(double(x * x + y * y)));
    if (len == 0)
        return {10000, 0};
    return {x * 10000 / len, y * 10000 / len};
}

// Builds one graph in one call of build. The two maps and the spans hold pointers into the current
// graph and diagram, so they must be renewed whenever either is replaced.
class SkeletonBuilder {
public:
    SkeletonBuilder(SkeletonGraph& graph, const SkeletonBuildOptions& options)
        : m_graph(graph), m_options(options) {}

    void build(const Polygons& polygons);

private:
    // Sizes both maps to the new diagram and drops the spans, whose edge pointers belong to the
    // previous one.
    void make_diagram(const Polygons& polygons) {
        m_segments = make_segment_list(polygons);
        build_voronoi(m_segments, m_diagram);
        m_edge_map.assign(m_diagram.edges().size(), nullptr);
        m_vertex_map.assign(m_diagram.vertices().size(), nullptr);
        m_spans_found = false;
    }
    void rotate_input(const Polygons& polygons);
    bool has_missing_vertex();
    CellSpan segment_span(const VCell& cell, bool finite_only) const;
    bool point_span(const VCell& cell, CellSpan& span) const;
    void transfer_cells();
    void copy_voronoi_edge(const Point& from, const Point& to, const VEdge& vd,
                           SkeletonEdge*& prev_edge, const Point& start_source_point,
                           const Point& end_source_point);
    SkeletonNode* node_for_vertex(const VVertex* vertex, const Point& point);
    // The diagram keeps its edges in one contiguous array, so the distance from its first element
    // is the index; the reference must be to an element of that array, not to a copy.
    size_t edge_index(const VEdge& e) const { return size_t(&e - m_diagram.edges().data()); }
    size_t vertex_index(const VVertex* v) const { return size_t(v - m_diagram.vertices().data()); }
    // A half-edge without a twin means that the cell on its other side was not copied to match,
    // which build takes as a degenerate diagram.
    bool all_edges_have_twins() const {
        for (const SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next)
            if (e->twin == nullptr)
                return false;
        return true;
    }
    // The maps point into the graph, so they are emptied with it; a leftover entry would make
    // copy_voronoi_edge walk erased edges.
    void reset_graph() {
        m_graph.edges.clear();
        m_graph.nodes.clear();
        std::fill(m_edge_map.begin(), m_edge_map.end(), nullptr);
        std::fill(m_vertex_map.begin(), m_vertex_map.end(), nullptr);
    }
    void rotate_nodes_back();
    void detach_shared_quad_starts();

    SkeletonGraph& m_graph;
    SkeletonBuildOptions m_options;
    VoronoiDiagram m_diagram;
    SegmentList m_segments;
    Polygons m_rotated;
    // (rotated point, unrotated point), sorted by the rotated point.
    std::vector<std::pair<Point, Point>> m_rotation_map;
    // The last skeleton half-edge made for a Voronoi edge, by edge index.
    std::vector<SkeletonEdge*> m_edge_map;
    // The node of a Voronoi vertex, by vertex index.
    std::vector<SkeletonNode*> m_vertex_map;
    // The span of each segment cell, by cell index, as has_missing_vertex
    // found them; m_spans_found once it found every vertex, all finite.
    std::vector<CellSpan> m_spans;
    bool m_spans_found = false;
    // The points of the Voronoi edge being cut into skeleton pieces.
    Points m_edge_points;
};

// Rotates a copy of the input and remembers where each point came from, so that rotate_nodes_back
// can restore outline points exactly instead of rounding them a second time.
void SkeletonBuilder::rotate_input(const Polygons& polygons) {
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    m_rotated = polygons;
    m_rotation_map.clear();
    for (size_t i = 0; i < m_rotated.size(); ++i) {
        m_rotated[i].rotate_by(c, s);
        for (size_t k = 0; k < m_rotated[i].points.size(); ++k)
            m_rotation_map.emplace_back(m_rotated[i].points[k], polygons[i].points[k]);
    }
    // The first of two coinciding rotated points keeps its entry.
    std::stable_sort(m_rotation_map.begin(), m_rotation_map.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_rotation_map.erase(
        std::unique(m_rotation_map.begin(), m_rotation_map.end(),
                    [](const auto& a, const auto& b) { return a.first == b.first; }),
        m_rotation_map.end());
    make_diagram(m_rotated);
}

// Reports true for a vertex that is not finite, or for a segment cell whose span lacks a start or
// an end or has the same edge for both. An early return leaves m_spans_found false, and
// transfer_cells then finds the spans itself.
bool SkeletonBuilder::has_missing_vertex() {
    for (const VEdge& e : m_diagram.edges())
        if (e.vertex0() != nullptr && e.vertex1() != nullptr && !finite_edge(e))
            return true;
    // Every edge with both vertices is finite: the spans are those
    // transfer_cells takes, kept so that it need not walk the cells again.
    m_spans.resize(m_diagram.cells().size());
    for (size_t i = 0; i < m_diagram.cells().size(); ++i) {
        const VCell& cell = m_diagram.cells()[i];
        if (!cell.contains_segment() || cell.incident_edge() == nullptr)
            continue;
        const CellSpan& span = m_spans[i] = segment_span(cell, true);
        if (span.start == nullptr || span.end == nullptr || span.start == span.end)
            return true;
    }
    m_spans_found = true;
    return false;
}

// Walks the cell once for the edge leaving the segment's end point and the edge arriving at its
// start point. The span therefore runs against the direction of the segment, which is why the
// source points are swapped.
CellSpan SkeletonBuilder::segment_span(const VCell& cell, bool finite_only) const {
    const SegmentRef segment = m_segments[cell.source_index()];
    CellSpan span;
    span.start_source_point = segment.to();
    span.end_source_point = segment.from();
    const Point& from = span.end_source_point;
    const Point& to = span.start_source_point;
    bool seen_start = false, after_start = false, end_before_start = false;
    const VEdge* first = cell.incident_edge();
    const VEdge* e = first;
    do {
        if (e->vertex0() != nullptr && e->vertex1() != nullptr &&
            (!finite_only || finite_edge(*e))) {
            // While consecutive edges leave the segment's end point, the last of them wins; the
            // first other edge closes this run for good.
            if (vertexPoint(*e->vertex0()) == to && !after_start) {
                span.start = e;
                seen_start = true;
            } else if (seen_start) {
                after_start = true;
            }
            // The walk may begin anywhere on the cell, so an end met before the start has been
            // passed is provisional and a later match replaces it. The first end met after the
            // start is kept.
            if (vertexPoint(*e->vertex1()) == from && (span.end == nullptr || end_before_start)) {
                span.end = e;
                end_before_start = !after_start;
            }
        }
        e = e->next();
    } while (e != first && e != nullptr);
    return span;
}

// Finds the span of a cell that belongs to a corner point, or returns false when the cell is
// unbounded, too far out or outside the region.
bool SkeletonBuilder::point_span(const VCell& cell, CellSpan& span) const {
    const VEdge* incident = cell.incident_edge();
    if (incident->vertex0() == nullptr || incident->vertex1() == nullptr)
        return false;
    // Coordinates of this size do not fit a signed 64-bit integer, so they are refused before
    // vertexPoint is called on them.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::fabs(incident->vertex0()->x()) >= limit ||
        std::fabs(incident->vertex0()->y()) >= limit || !vertex_is_finite(*incident->vertex0()))
        return false;
    const Point source = sourcePointOfCell(cell, m_segments);
    const SegmentRef corner = segmentAtSourcePoint(cell, m_segments);
    // The corner test needs a direction from the corner, which a vertex lying on the corner cannot
    // give; the other end of the edge is used then.
    VertexPoint some_point = vertexPoint(*incident->vertex0());
    if (some_point == source)
        some_point = vertexPoint(*incident->vertex1());
    const Points& ring = corner.ring().points;
    // The ring is closed, so the point before index 0 is the last one.
    const Point& before = ring[corner.point == 0 ? ring.size() - 1 : corner.point - 1];
    if (!insideCorner(before, corner.from(), corner.to(), double(some_point.x),
                      double(some_point.y)))
        return false;
    // The edge arriving at the corner ends the span and the one after it, which leaves the corner,
    // starts it. If no edge arrives there, both stay null and the caller skips the cell.
    const VEdge* e = incident;
    do {
        if (e->vertex1() != nullptr && vertexPoint(*e->vertex1()) == source) {
            span.end = e;
            span.start = e->next();
        }
        e = e->next();
    } while (e != incident && e != nullptr);
    span.start_source_point = span.end_source_point = source;
    return true;
}

// Creates the node on first use and hands out the same one afterwards, so that all cells meeting
// at a Voronoi vertex are joined there.
SkeletonNode* SkeletonBuilder::node_for_vertex(const VVertex* vertex, const Point& point) {
    SkeletonNode*& slot = m_vertex_map[vertex_index(vertex)];
    if (slot == nullptr)
        slot = m_graph.nodes.push_front(point);
    return slot;
}

// Appends the pieces of one Voronoi edge to the chain at prev_edge, which is moved on to the last
// piece made. Ribs are added between pieces only; the one after the last piece is left to the
// caller, because an edge that ends on the outline gets none.
void SkeletonBuilder::copy_voronoi_edge(const Point& from, const Point& to, const VEdge& vd,
                                        SkeletonEdge*& prev_edge, const Point& start_source_point,
                                        const Point& end_source_point) {
    // The map holds the twin's last piece. The twin runs the other way, so that piece ends where
    // this edge begins.
    if (SkeletonEdge* t = m_edge_map[edge_index(*vd.twin())]; t != nullptr) {
        // The twin's pieces exist: walk them backward so both sides share points.
        const SkeletonNode* end_node = m_vertex_map[vertex_index(vd.vertex1())];
        // The guard ends the walk if damaged links would make it circle.
        for (size_t guard = 0; guard < m_graph.edges.size() + 1; ++guard) {
            if (t == nullptr) {
                log_skeleton_anomaly("Encountered a voronoi edge without twin.");
                return;
            }
            SkeletonEdge* made =
                m_graph.edges.push_front(t->to, t->from, SkeletonEdgeKind::Skeleton);
            made->twin = t;
            t->twin = made;
            // The reversed piece leaves its start node, so it can serve as that node's entry for
            // walks around it.
            made->from->incident_edge = made;
            if (prev_edge != nullptr) {
                prev_edge->next = made;
                made->prev = prev_edge;
            }
            prev_edge = made;
            if (made->to == end_node)
                return;
            // Going back one piece takes three links: the rib that leads into t, its twin that
            // leads out to the outline, and the piece before that rib.
            if (t->prev == nullptr || t->prev->twin == nullptr || t->prev->twin->prev == nullptr) {
                log_skeleton_anomaly("Discretized segment behaves oddly!");
                return;
            }
            m_graph.addRib(prev_edge, start_source_point, end_source_point);
            t = t->prev->twin->prev;
        }
        return;
    }

    // The buffer is a member, so its memory is reused from one edge to the next.
    Points& points = m_edge_points;
    discretizeVoronoiEdge(vd, m_segments, m_options.discretization_step,
                          m_options.transitioning_angle, points);
    if (points.size() < 2) {
        log_skeleton_anomaly("Discretized Voronoi edge is degenerate.");
        return;
    }
    if (prev_edge != nullptr && prev_edge->to == nullptr) {
        log_skeleton_anomaly("Previous edge doesn't go anywhere.");
        return;
    }
    // Within a cell the new piece must start at the node where the chain stands; only the first
    // edge of a cell looks its node up by vertex.
    SkeletonNode* node_a =
        prev_edge != nullptr ? prev_edge->to : node_for_vertex(vd.vertex0(), from);
    const size_t last = points.size() - 1;
    // Four points give three pieces: two new nodes in between, each with a rib, and a last node
    // shared through the vertex map.
    for (size_t k = 1; k <= last; ++k) {
        SkeletonNode* node_b =
            k != last ? m_graph.nodes.push_front(points[k]) : node_for_vertex(vd.vertex1(), to);
        SkeletonEdge* made = m_graph.edges.push_front(node_a, node_b, SkeletonEdgeKind::Skeleton);
        node_a->incident_edge = made;
        if (prev_edge != nullptr) {
            prev_edge->next = made;
            made->prev = prev_edge;
        }
        prev_edge = made;
        if (k != last)
            m_graph.addRib(prev_edge, start_source_point, end_source_point);
        node_a = node_b;
    }
    // Stored for the neighbouring cell, which starts its backward walk at this last piece.
    m_edge_map[edge_index(vd)] = prev_edge;
}

// Copies the span of each cell as one run of quads: the first edge leaves the outline, each edge
// but the last is followed by a rib, and the last edge returns to the outline.
void SkeletonBuilder::transfer_cells() {
    for (size_t i = 0; i < m_diagram.cells().size(); ++i) {
        const VCell& cell = m_diagram.cells()[i];
        if (cell.incident_edge() == nullptr)
            continue;
        CellSpan span;
        if (cell.contains_segment())
            span = m_spans_found ? m_spans[i] : segment_span(cell, false);
        else if (!point_span(cell, span))
            continue;
        // These two vertices are dereferenced below, so a span that runs to infinity at either of
        // them is skipped.
        if (span.start == nullptr || span.end == nullptr || span.start->vertex1() == nullptr ||
            span.end->vertex0() == nullptr)
            continue;
        const Point& ssp = span.start_source_point;
        const Point& esp = span.end_source_point;
        SkeletonEdge* prev_edge = nullptr;
        copy_voronoi_edge(ssp, vertexPoint(*span.start->vertex1()).narrow(), *span.start, prev_edge,
                          ssp, esp);
        // addRib sets the distance only at the node where a piece ends, so the start node, which
        // lies on the outline, gets its zero here.
        if (span.start->vertex0() != nullptr)
            if (SkeletonNode* n = m_vertex_map[vertex_index(span.start->vertex0())])
                n->data.distance_to_boundary = 0;
        if (prev_edge == nullptr)
            continue;
        m_graph.addRib(prev_edge, ssp, esp);
        size_t guard = 0;
        // The walk also stops at an unbounded edge, and after as many steps as the diagram has
        // edges in case it never meets span.end.
        for (const VEdge* e = span.start->next(); e != span.end; e = e->next()) {
            if (e == nullptr || e->vertex0() == nullptr || e->vertex1() == nullptr ||
                ++guard > m_diagram.edges().size())
                break;
            copy_voronoi_edge(vertexPoint(*e->vertex0()).narrow(),
                              vertexPoint(*e->vertex1()).narrow(), *e, prev_edge, ssp, esp);
            m_graph.addRib(prev_edge, ssp, esp);
        }
        // If copying the last edge makes nothing, prev_edge is still the rib leading back to an
        // inner node, and a zero distance would wrongly put that node on the outline.
        const SkeletonEdge* before_end = prev_edge;
        copy_voronoi_edge(vertexPoint(*span.end->vertex0()).narrow(), esp, *span.end, prev_edge,
                          ssp, esp);
        if (prev_edge != before_end)
            prev_edge->to->data.distance_to_boundary = 0;
    }
}

// Nodes that coincide with a rotated input point take that point's original coordinates; the rest
// are rotated by the opposite angle. The binary search relies on m_rotation_map being sorted by
// rotated point.
void SkeletonBuilder::rotate_nodes_back() {
    const double c = std::cos(-std::numbers::pi / 6), s = std::sin(-std::numbers::pi / 6);
    for (SkeletonNode* n = m_graph.nodes.front(); n != nullptr; n = n->list_next) {
        const auto it = std::lower_bound(
            m_rotation_map.begin(), m_rotation_map.end(), n->p,
            [](const std::pair<Point, Point>& entry, const Point& p) { return entry.first < p; });
        if (it != m_rotation_map.end() && it->first == n->p)
            n->p = it->second;
        else
            point_rotate_cos_sin(n->p, c, s);
    }
}

// Makes sure that no two quads start at the same node. collapseShortEdges erases the start node
// along with its quad, which would leave a second quad pointing at an erased node.
void SkeletonBuilder::detach_shared_quad_starts() {
    // A copy is the start of its one quad only: no later edge leaves it.
    for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next) {
        // An edge without a predecessor is the start of a quad; edges further along the chain keep
        // their node.
        if (e->prev != nullptr)
            continue;
        if (!e->from->data.starts_quad) {
            e->from->data.starts_quad = true;
            continue;
        }
        // The first quad met keeps the shared node and later ones get a copy. The twin ends at
        // that node, so it must be moved to the copy too.
        SkeletonNode* copy = m_graph.nodes.push_back(e->from->p);
        copy->data = e->from->data;
        copy->incident_edge = e;
        e->from = copy;
        if (e->twin != nullptr)
            e->twin->to = copy;
    }
    // The mark is needed only during the loop above. Copies inherited it with their data and are
    // cleared here as well.
    for (SkeletonNode* n = m_graph.nodes.front(); n != nullptr; n = n->list_next)
        n->data.starts_quad = false;
}

// Checks the diagram, copies it into the graph and cleans up. Rotation happens at most once,
// either before the first copy or after a copy that left edges without twins.
void SkeletonBuilder::build(const Polygons& polygons) {
    make_diagram(polygons);
    bool rotated = false;
    const bool missing = has_missing_vertex();
    // The vertex order is not examined when a vertex is missing; planar is then simply true, and
    // the log names only the missing vertex.
    const bool planar = missing || hasConsistentVertexOrder(m_diagram);
    if (missing || !planar || m_options.force_rotation) {
        if (missing)
            log_skeleton_anomaly("Detected missing Voronoi vertex, input polygons will be "
                                 "rotated back and forth.");
        else if (!planar)
            log_skeleton_anomaly("Detected non-planar Voronoi diagram, input polygons will be "
                                 "rotated back and forth.");
        rotate_input(polygons);
        if (has_missing_vertex())
            log_skeleton_anomaly("Detected missing Voronoi vertex even after the rotation of "
                                 "input.");
        else if (!hasConsistentVertexOrder(m_diagram))
            log_skeleton_anomaly("Detected non-planar Voronoi diagram even after the rotation "
                                 "of input.");
        rotated = true;
    }
    // Runs at most twice: a failed first pass sets rotated, and the second pass leaves the loop
    // whatever its result.
    for (;;) {
        transfer_cells();
        if (rotated)
            break;
        if (all_edges_have_twins())
            break;
        log_skeleton_anomaly("Detected degenerated Voronoi diagram, input polygons will be "
                             "rotated back and forth.");
        rotated = true;
        // The graph and maps must be emptied before rotate_input replaces the diagram they were
        // filled from.
        reset_graph();
        rotate_input(polygons);
        if (has_missing_vertex())
            log_skeleton_anomaly("Detected missing Voronoi vertex after the rotation of input.");
    }
    if (rotated) {
        if (!all_edges_have_twins())
            log_skeleton_anomaly("Detected degenerated Voronoi diagram even after the rotation "
                                 "of input.");
        rotate_nodes_back();
    }
    // Start nodes have to be separated before the collapse, and the collapse has to be finished
    // before the entries are set: it erases edges and redirects incident_edge. Afterwards the
    // start node of each quad points at the edge that starts it.
    detach_shared_quad_starts();
    m_graph.collapseShortEdges(5);
    for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next)
        if (e->prev == nullptr)
            e->from->incident_edge = e;
}

} // namespace

// Tests on which side of the rays b-a and b-c the point q lies. For a = (0, 0), b = (10, 0), c =
// (10, 10) and q = (5, 5), pa is 50000 and pc is -50000; the signs differ and pa is positive, so q
// is inside.
bool insideCorner(const Point& a, const Point& b, const Point& c, double qx, double qy) {
    const auto [bax, bay] = corner_direction(a, b);
    const auto [bcx, bcy] = corner_direction(c, b);
    const double bqx = qx - double(b.x), bqy = qy - double(b.y);
    const double pa = double(bay) * bqx - double(bax) * bqy;
    const double pc = double(bcy) * bqx - double(bcx) * bqy;
    if ((pa > 0) != (pc > 0))
        return pa > 0;
    // With q on the same side of both rays, the angles decide. Both directions are scaled to the
    // same length, so the larger dot product belongs to the nearer ray. For q = (15, 5) in the
    // example above, dot_c is 50000 and dot_a is -50000, which gives outside.
    const double dot_c = double(bcx) * bqx + double(bcy) * bqy;
    const double dot_a = double(bax) * bqx + double(bay) * bqy;
    return (dot_c < dot_a) == (pa > 0);
}

void buildFromPolygons(const Polygons& polygons, const SkeletonBuildOptions& options,
                       SkeletonGraph& graph) {
    // The builder is a temporary: its diagram, maps and rotated copy are gone once the graph is
    // filled.
    SkeletonBuilder(graph, options).build(polygons);
}

} // namespace Plyvex::Arachne
