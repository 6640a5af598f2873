/*
 * Builds the colour graph of one layer from its coloured contours. The contour pieces become
 * border nodes and arcs first; a Voronoi diagram of the same pieces then supplies candidate inner
 * arcs, once its vertices have been mapped to graph nodes. A first pass decides the edges that
 * touch or cross a contour, a second joins the ends of finite edges left over, and loose ends are
 * pruned last. One index ties it together: piece i, border node i and Voronoi source index i are
 * the same thing, so the pieces must not be reordered once flattened.
 */
#include "engine/multimaterial/ColourGraph.hpp"

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/Line.hpp"
#include "engine/geometry/VoronoiDiagram.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_map>
#include <utility>

namespace Plyvex {
namespace {

// Doubles as "nothing found" in a lookup and "no node" for a Voronoi vertex outside the contours'
// box.
constexpr size_t graph_no_node = std::numeric_limits<size_t>::max();
// A Voronoi vertex this close (squared, units) to a contour point is that point.
constexpr double graph_contour_snap_sq = 90000.;
// The snap radius is 300 (300 * 300 = 90000). A lookup reaches one cell beyond the query's own, so
// the cell must be at least as wide as the radius or points in range would be missed.
constexpr int64_t graph_contour_cell = 600;
// Vertices whose rounded positions are this close (squared) may be one node.
constexpr double graph_vertex_near_sq = 10000.;
// First gate on rounded positions: without a stored node nearer than about 10 units the exact
// comparison is not tried.
constexpr double graph_vertex_same_sq = 100.00000000000004;
// Second gate, on unrounded positions: a distance below 0.0001 makes two vertices one node.
constexpr double graph_vertex_exact_sq = 1e-8;
// Must stay at least 100, the root of graph_vertex_near_sq, for the same reason as the contour
// cell.
constexpr int64_t graph_vertex_cell = 200;
// Growth of the contours' box, outside which a Voronoi vertex gets no node.
constexpr double graph_box_margin = 100.;
constexpr double graph_far_margin = 10000000.;
// Pieces are lengthened by this much before a crossing is looked for.
constexpr double graph_piece_extension = 1500.0000000000002;
// Largest gap, in representable doubles, at which a Voronoi coordinate still counts as equal to an
// integer one.
constexpr int64_t graph_ulps = 128;

// Stored points in square cells; a lookup scans the cells around the query.
class GraphPointLookup {
public:
    explicit GraphPointLookup(int64_t cell) : m_cell(cell) {}

    void insert(const Point& p, size_t index) {
        m_cells[key(cell_of(p.x), cell_of(p.y))].push_back({p, index});
    }

    // The nearest stored point closer than the limit (squared), lowest index on
    // a tie; graph_no_node when there is none.
    std::pair<size_t, double> nearest(const Point& q, double limit_sq) const {
        // Starting from the limit itself, with the strict comparison below, leaves a point exactly
        // at the limit unfound. The tie rule makes the result independent of the order in which
        // cells are scanned.
        std::pair<size_t, double> best{graph_no_node, limit_sq};
        visit(q, [&](const Point& p, size_t index) {
            const double d = squared_distance(p, q);
            if (d < limit_sq && (best.first == graph_no_node || d < best.second ||
                                 (d == best.second && index < best.first)))
                best = {index, d};
        });
        return best;
    }

    // Every stored point within the limit (squared, inclusive), by index.
    std::vector<size_t> within(const Point& q, double limit_sq) const {
        std::vector<size_t> found;
        visit(q, [&](const Point& p, size_t index) {
            if (squared_distance(p, q) <= limit_sq)
                found.push_back(index);
        });
        // The caller takes the first candidate that fits, so sorting makes the lowest node index
        // win whatever the cell order.
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    // Division rounding down. With a cell of 600, 599 gives 0, -1 gives -1, -600 gives -1 and -601
    // gives -2; plain division would put -599 to 599 into one cell of double width.
    int64_t cell_of(int64_t v) const { return v >= 0 ? v / m_cell : -((-v + m_cell - 1) / m_cell); }
    static uint64_t key(int64_t cx, int64_t cy) {
        // The mask keeps the sign bits of a negative cy out of the upper half, which holds cx.
        return (uint64_t(cx) << 32) ^ (uint64_t(cy) & 0xffffffffu);
    }

    // Calls fn for the points in the 3 by 3 block of cells around q. This includes points farther
    // away than one cell, so callers check the distance themselves.
    template <typename Visit>
    void visit(const Point& q, Visit&& fn) const {
        const int64_t cx = cell_of(q.x), cy = cell_of(q.y);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = m_cells.find(key(cx + dx, cy + dy));
                if (it != m_cells.end())
                    for (const auto& [p, index] : it->second)
                        fn(p, index);
            }
    }

    int64_t m_cell;
    std::unordered_map<uint64_t, std::vector<std::pair<Point, size_t>>> m_cells;
};

// Doubles compared by their distance in representable values.
int64_t graph_ordered_bits(double v) {
    // Negative doubles are stored as sign and magnitude, so their raw bits run backwards. Negating
    // the magnitude gives integers that rise with the value, and maps both -0.0 and 0.0 to 0.
    int64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits < 0 ? -(bits & std::numeric_limits<int64_t>::max()) : bits;
}

bool graph_ulps_equal(double a, double b) {
    const int64_t x = graph_ordered_bits(a), y = graph_ordered_bits(b);
    // Subtracting as unsigned, larger minus smaller, because the difference of two far apart
    // values of opposite sign would overflow int64_t.
    const uint64_t diff = x > y ? uint64_t(x) - uint64_t(y) : uint64_t(y) - uint64_t(x);
    return diff <= uint64_t(graph_ulps);
}

// Clamped before the cast, since converting a double outside the range of int32_t is undefined.
// Rounds towards zero: 2.9 gives 2 and -2.9 gives -2.
int32_t graph_truncate(double v) {
    return int32_t(std::clamp(std::trunc(v), double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

Point graph_truncate(const Vec2d& v) {
    return {graph_truncate(v.x()), graph_truncate(v.y())};
}

// A zero vector stays zero instead of dividing by zero, so later dot products with it are 0 and
// tests for "> 0" fail.
Vec2d graph_unit(const Vec2d& v) {
    const double n = v.norm();
    return n > 0 ? Vec2d(v / n) : Vec2d(Vec2d::Zero());
}

// A point equally far from both ends counts as nearer to the end.
bool is_closer_to_start(const Line& line, const Point& p) {
    return squared_distance(p, line.a) < squared_distance(p, line.b);
}

// Whether the point lies on the inner side of the corner where line1 meets
// line2 (the contours run counter-clockwise around material).
bool is_on_material_side(const Line& line1, const Line& line2, const Point& p) {
    // Sums the left normals of both lines and tests the point against that bisector. For
    // (0,0)-(10,0) followed by (10,0)-(10,10) the normals are (0,1) and (-1,0), so the bisector
    // points up and left: (5,5) is inside, (15,-5) is not. The corner point itself, or a contour
    // that doubles straight back, gives 0 and so false.
    const Vec2d d1 = (line1.b - line1.a).to_vec2d();
    const Vec2d d2 = (line2.b - line1.b).to_vec2d();
    const Vec2d bisector =
        graph_unit(graph_unit(Vec2d(-d1.y(), d1.x())) + graph_unit(Vec2d(-d2.y(), d2.x())));
    return bisector.dot(graph_unit((p - line1.b).to_vec2d())) > 0;
}

// Only the first line is lengthened, so a Voronoi edge ending just short of a piece's end still
// meets it, while `other` has to reach the line on its own.
bool extended_intersection(const Line& line, const Line& other, Point& out) {
    Line longer = line;
    longer.lengthen_both_ends(graph_piece_extension);
    return longer.segment_intersection_point(other, out);
}

// Points on the box's border count as inside.
bool graph_inside(const Vec2d& p, const Vec2d& min, const Vec2d& max) {
    return p.x() >= min.x() && p.x() <= max.x() && p.y() >= min.y() && p.y() <= max.y();
}

// Works on the caller's contours by reference and changes them. One builder makes one graph,
// because build() moves the result out.
class ColourGraphBuilder {
public:
    ColourGraphBuilder(std::vector<ColouredContour>& contours) : m_contours(contours) {}

    // The steps depend on each other: flatten() fixes the piece indices and the box, the vertex
    // mapping needs the diagram and that box, and the passes need the mapping, the far box and a
    // cleared m_processed.
    ColourGraph build() {
        flatten();
        // With no piece left the graph has no nodes, but first_node and piece_count still hold an
        // entry per contour.
        if (m_pieces.empty())
            return std::move(m_graph);
        std::vector<Line> segments;
        segments.reserve(m_pieces.size());
        for (const ContourPiece& piece : m_pieces)
            segments.push_back(piece.line);
        // The diagram reports a cell's source as the position in this input, which is why the
        // segments are pushed in piece order.
        construct_segment_voronoi(segments.begin(), segments.end(), &m_diagram);
        map_voronoi_vertices();
        // m_box already contains graph_box_margin, so taking it off leaves the far box
        // graph_far_margin away from the contour points.
        BoundingBox far = m_box;
        far.inflate(graph_far_margin - graph_box_margin);
        m_far_min = far.min.to_vec2d();
        m_far_max = far.max.to_vec2d();
        m_length = double(std::max(far.max.x - far.min.x, far.max.y - far.min.y));
        m_processed.assign(m_diagram.edges().size(), false);
        // The order matters: the second pass joins the ends of whatever finite edges the first one
        // left unmarked.
        first_pass();
        second_pass();
        m_graph.prune_dangling_nodes();
        return std::move(m_graph);
    }

private:
    using Edge = VoronoiDiagram::edge_type;
    using Cell = VoronoiDiagram::cell_type;
    using Vertex = VoronoiDiagram::vertex_type;

    // Cleans the contours, then numbers their pieces through in one list and creates a border node
    // per piece start and a border arc per piece.
    void flatten() {
        for (ColouredContour& contour : m_contours) {
            // The ends of a dropped piece are the same point, so its neighbours still meet there.
            // Left in, it would give two border nodes at one position.
            std::erase_if(contour, [](const ContourPiece& p) { return p.line.a == p.line.b; });
            // Fewer than three pieces enclose nothing.
            if (contour.size() < 3)
                contour.clear();
        }
        for (size_t c = 0; c < m_contours.size(); ++c) {
            ColouredContour& contour = m_contours[c];
            // A contour of one colour has no colour change that could link it to the inner arcs.
            // The flag lets finite_edge accept an edge there in spite of equal colours. An emptied
            // contour also gets true, without front() being read.
            m_force.push_back(
                std::all_of(contour.begin(), contour.end(), [&](const ContourPiece& p) {
                    return p.color == contour.front().color;
                }));
            // Emptied contours are recorded too, with a count of 0, so both vectors stay indexed
            // by contour.
            m_graph.first_node.push_back(m_pieces.size());
            m_graph.piece_count.push_back(contour.size());
            for (size_t k = 0; k < contour.size(); ++k) {
                contour[k].contour_idx = int32_t(c);
                contour[k].line_idx = int32_t(k);
                m_pieces.push_back(contour[k]);
                // The starts are enough for the box, as each piece of a closed contour ends where
                // another starts.
                m_box.include(contour[k].line.a);
            }
        }
        // These nodes have to come before any Voronoi node, since is_border() only compares an
        // index with border_nodes.
        for (const ContourPiece& piece : m_pieces)
            m_graph.nodes.push_back({piece.line.a.to_vec2d(), {}});
        m_graph.border_nodes = m_pieces.size();
        for (size_t c = 0; c < m_contours.size(); ++c) {
            const size_t first = m_graph.first_node[c], n = m_graph.piece_count[c];
            // The modulo closes the contour: with first 4 and n 3 the arcs run 4 to 5, 5 to 6 and
            // 6 to 4.
            for (size_t k = 0; k < n; ++k)
                m_graph.append_arc(first + k, first + (k + 1) % n, m_contours[c][k].color,
                                   GraphArc::border);
        }
        m_box.inflate(graph_box_margin);
    }

    size_t start_node(size_t piece) const { return piece; }
    // The node of the following piece, wrapping within the contour: for pieces 4 to 6, piece 6
    // ends at node 4 + (2 + 1) % 3 = 4.
    size_t end_node(size_t piece) const {
        const size_t c = size_t(m_pieces[piece].contour_idx);
        const size_t first = m_graph.first_node[c];
        return first + (piece - first + 1) % m_graph.piece_count[c];
    }
    // Adding n before subtracting 1 keeps the unsigned value from wrapping: for pieces 4 to 6, the
    // one before 4 is 4 + (0 + 3 - 1) % 3 = 6.
    const ContourPiece& prev_piece(size_t piece) const {
        const size_t c = size_t(m_pieces[piece].contour_idx);
        const size_t first = m_graph.first_node[c], n = m_graph.piece_count[c];
        return m_pieces[first + (piece - first + n - 1) % n];
    }
    const ContourPiece& next_piece(size_t piece) const { return m_pieces[end_node(piece)]; }

    // Pointer arithmetic into the diagram's own vector, so v must belong to m_diagram; the same
    // goes for edges below.
    size_t vertex_index(const Vertex* v) const { return size_t(v - m_diagram.vertices().data()); }
    size_t edge_index(const Edge& e) const { return size_t(&e - m_diagram.edges().data()); }
    // An infinite edge has a null vertex, which reads as having no node.
    size_t node_of(const Vertex* v) const {
        return v == nullptr ? graph_no_node : m_vertex_node[vertex_index(v)];
    }
    // An edge is stored as two halves, and settling one settles the other.
    void mark(const Edge& e) {
        m_processed[edge_index(e)] = true;
        m_processed[edge_index(*e.twin())] = true;
    }
    // Picks the half whose cell has the lower source index, so an edge is handled once. When both
    // cells stem from the same piece both halves qualify until mark() covers the pair.
    bool examined(const Edge& e) const {
        return e.cell()->source_index() <= e.twin()->cell()->source_index() &&
               !m_processed[edge_index(e)];
    }

    // Compares by representable steps, because the diagram computes a vertex in floating point
    // even where it coincides with an integer contour point.
    bool vertex_at_piece_start(const Vertex& v, const Cell& cell) const {
        const Point& s = m_pieces[cell.source_index()].line.a;
        return graph_ulps_equal(v.x(), double(s.x)) && graph_ulps_equal(v.y(), double(s.y));
    }

    // Gives each Voronoi vertex a node by the first rule that fits: the start of a piece beside
    // it, no node outside the box, a contour point within the snap distance, an existing inner
    // node at practically the same position, or a new node.
    void map_voronoi_vertices() {
        GraphPointLookup contour_points(graph_contour_cell);
        for (size_t i = 0; i < m_graph.border_nodes; ++i)
            contour_points.insert(m_pieces[i].line.a, i);
        GraphPointLookup vertex_nodes(graph_vertex_cell);
        m_vertex_node.assign(m_diagram.vertices().size(), graph_no_node);
        for (size_t i = 0; i < m_diagram.vertices().size(); ++i) {
            const Vertex& v = m_diagram.vertices()[i];
            const Edge* e = v.incident_edge();
            if (vertex_at_piece_start(v, *e->cell())) {
                m_vertex_node[i] = e->cell()->source_index();
                continue;
            }
            if (vertex_at_piece_start(v, *e->twin()->cell())) {
                m_vertex_node[i] = e->twin()->cell()->source_index();
                continue;
            }
            const Vec2d exact(v.x(), v.y());
            const Point p = graph_truncate(exact);
            // The entry keeps graph_no_node, which the passes read as an edge running out of the
            // area.
            if (p.x < m_box.min.x || p.x > m_box.max.x || p.y < m_box.min.y || p.y > m_box.max.y)
                continue;
            // Several vertices may land on the same border node; an edge between two of them then
            // has equal ends and adds no arc.
            if (const auto near = contour_points.nearest(p, graph_contour_snap_sq);
                near.first != graph_no_node) {
                m_vertex_node[i] = near.first;
                continue;
            }
            size_t node = graph_no_node;
            const auto near = vertex_nodes.nearest(p, graph_vertex_near_sq);
            if (near.first != graph_no_node && near.second < graph_vertex_same_sq)
                for (size_t candidate : vertex_nodes.within(p, graph_vertex_near_sq))
                    if ((m_graph.nodes[candidate].position - exact).squaredNorm() <
                        graph_vertex_exact_sq) {
                        node = candidate;
                        break;
                    }
            // The node keeps the exact position for the comparison above, while the lookup stores
            // the rounded one for its integer cells.
            if (node == graph_no_node) {
                node = m_graph.nodes.size();
                m_graph.nodes.push_back({exact, {}});
                vertex_nodes.insert(
                    Point(int32_t(std::lround(exact.x())), int32_t(std::lround(exact.y()))), node);
            }
            m_vertex_node[i] = node;
        }
    }

    // The finite edge with an end outside the far box pulled in along it.
    Line limit_edge_to_box(const Edge& e) const {
        // With exactly one end inside the far box, the other is moved along the edge to one box
        // diagonal from it, which keeps the direction and still reaches at least to the box's
        // border. With both ends inside or both outside they are only truncated.
        Vec2d a(e.vertex0()->x(), e.vertex0()->y());
        Vec2d b(e.vertex1()->x(), e.vertex1()->y());
        const bool in_a = graph_inside(a, m_far_min, m_far_max);
        const bool in_b = graph_inside(b, m_far_min, m_far_max);
        const double diagonal = (m_far_max - m_far_min).norm();
        if (in_a && !in_b)
            b = a + graph_unit(b - a) * diagonal;
        else if (in_b && !in_a)
            a = b + graph_unit(a - b) * diagonal;
        return {graph_truncate(a), graph_truncate(b)};
    }

    // Meant for cells of a point source: any category other than the segment's start point yields
    // the piece's end.
    Point cell_point(const Cell& cell) const {
        const Line& s = m_pieces[cell.source_index()].line;
        return cell.source_category() == boost::polygon::SOURCE_CATEGORY_SEGMENT_START_POINT ? s.a
                                                                                             : s.b;
    }

    // The infinite edge as a segment from its finite vertex far outward;
    // false when it separates two segments.
    bool clip_infinite_edge(const Edge& e, Line& out) const {
        const Cell& cell = *e.cell();
        const Cell& twin = *e.twin()->cell();
        Vec2d direction;
        if (cell.contains_segment() && twin.contains_segment()) {
            scrivo::KVLog::Instance().warn(
                "Error! clip_infinite_edge - infinite edge separates two segment cells");
            return false;
        }
        // Between a segment and a point the edge is perpendicular to the segment. The vector
        // chosen points right of the piece, away from the material: for (0,0) to (10,0) it is
        // (0,-10).
        if (cell.contains_segment() || twin.contains_segment()) {
            const Line& s = m_pieces[(cell.contains_segment() ? cell : twin).source_index()].line;
            direction = Vec2d(double(s.b.y) - double(s.a.y), double(s.a.x) - double(s.b.x));
        } else {
            // Between two points the edge lies on their perpendicular bisector. The vector follows
            // the edge's own direction, so it is reversed when the finite vertex is the second one
            // and the edge comes in from infinity.
            const Point p1 = cell_point(cell), p2 = cell_point(twin);
            direction = Vec2d(double(p1.y) - double(p2.y), double(p2.x) - double(p1.x));
            if (e.vertex0() == nullptr)
                direction = -direction;
        }
        // Scaling by the larger component moves the far end m_length along the dominant axis, the
        // longer side of the far box.
        const double largest = std::max(std::abs(direction.x()), std::abs(direction.y()));
        if (!(largest > 0))
            return false;
        const Vertex* finite = e.vertex0() != nullptr ? e.vertex0() : e.vertex1();
        const Vec2d from(finite->x(), finite->y());
        const Vec2d far = from + direction * (m_length / largest);
        // The result keeps the edge's orientation, so the far end comes first when vertex0 is
        // missing.
        out = e.vertex0() != nullptr ? Line(graph_truncate(from), graph_truncate(far))
                                     : Line(graph_truncate(far), graph_truncate(from));
        return true;
    }

    // The end node of the piece's border arc nearer to the crossing.
    size_t nearer_end(size_t piece, const Point& x) const {
        return is_closer_to_start(m_pieces[piece].line, x) ? start_node(piece) : end_node(piece);
    }

    // Drops edges that collapsed to one node and edges with an unmapped end, so callers need not
    // test for them.
    void connect(size_t a, size_t b) {
        if (a != b && a != graph_no_node && b != graph_no_node)
            m_graph.append_arc(a, b, -1, GraphArc::inner);
    }

    // Links the finite vertex to the nearer end of the piece the edge crosses. An edge that is not
    // linked stays unmarked, and second_pass then marks it without adding an arc.
    void infinite_edge(const Edge& e) {
        Line line;
        if (!clip_infinite_edge(e, line))
            return;
        const size_t piece = e.cell()->source_index();
        Point x;
        if (!extended_intersection(m_pieces[piece].line, line, x))
            return;
        const size_t k = node_of(e.vertex0() != nullptr ? e.vertex0() : e.vertex1());
        const size_t n = nearer_end(piece, x);
        if (k != n && k != graph_no_node) {
            connect(k, n);
            mark(e);
        }
    }

    // Returning before mark() leaves the edge to second_pass, which joins its two nodes directly;
    // returning after mark() settles it for good.
    void finite_edge(const Edge& e) {
        const size_t a = node_of(e.vertex0()), b = node_of(e.vertex1());
        const bool a_border = a != graph_no_node && m_graph.is_border(a);
        const bool b_border = b != graph_no_node && m_graph.is_border(b);
        // Two border nodes are joined by second_pass. If a equals b, connect() drops the edge
        // there.
        if ((a_border && b_border) || a == b)
            return;
        const Line line = limit_edge_to_box(e);
        const size_t piece = e.cell()->source_index();
        const ContourPiece& p = m_pieces[piece];
        const ContourPiece& prev = prev_piece(piece);
        const ContourPiece& next = next_piece(piece);
        const size_t contour = size_t(p.contour_idx);
        Point x;
        if (a == graph_no_node || b == graph_no_node) {
            // One end lies outside the box, so the inner end is linked to the contour where the
            // edge crosses it. The piece on the twin's side is tried first, then this one; with no
            // crossing the edge is dropped.
            const size_t mapped = a == graph_no_node ? b : a;
            if (m_graph.is_border(mapped))
                return;
            const size_t other = e.twin()->cell()->source_index();
            if (extended_intersection(m_pieces[other].line, line, x))
                connect(mapped, nearer_end(other, x));
            else if (extended_intersection(p.line, line, x))
                connect(mapped, nearer_end(piece, x));
            mark(e);
            return;
        }
        // One end is on a contour. Marking first means an edge turned down below is not added by
        // second_pass.
        if (a_border != b_border) {
            mark(e);
            const Point& c = a_border ? line.a : line.b;
            const Point& o = a_border ? line.b : line.a;
            bool passes = false;
            if (is_closer_to_start(p.line, c)) {
                // The same colour on both sides of the corner needs no dividing arc, unless a
                // one-coloured contour still lacks its link.
                if (prev.color == p.color && !m_force[contour])
                    return;
                passes = is_on_material_side(prev.line, p.line, o);
            } else {
                if (next.color == p.color && !m_force[contour])
                    return;
                passes = is_on_material_side(p.line, next.line, o);
            }
            if (passes) {
                connect(a, b);
                // One accepted edge is enough to link a one-coloured contour, so further ones are
                // judged by colour again.
                m_force[contour] = false;
            }
            return;
        }
        // Both ends are inner nodes. Without a crossing the edge stays unmarked and second_pass
        // joins a and b.
        if (!extended_intersection(p.line, line, x))
            return;
        mark(e);
        const Point pa = graph_truncate(m_graph.nodes[a].position);
        const Point pb = graph_truncate(m_graph.nodes[b].position);
        if (is_closer_to_start(p.line, x)) {
            if (prev.color == p.color)
                return;
            // The edge runs across the contour, so a and b are not joined to each other. Each end
            // on the material side is linked to the corner instead, which may give two arcs, one
            // or none.
            for (const auto& [node, pos] : {std::pair{a, pa}, std::pair{b, pb}})
                if (is_on_material_side(prev.line, p.line, pos))
                    connect(node, start_node(piece));
        } else {
            if (next.color == p.color)
                return;
            for (const auto& [node, pos] : {std::pair{a, pa}, std::pair{b, pb}})
                if (is_on_material_side(p.line, next.line, pos))
                    connect(node, end_node(piece));
        }
    }

    // Settles edges that end at, cross or leave a contour. Edges without any finite vertex are
    // passed over.
    void first_pass() {
        for (const Edge& e : m_diagram.edges()) {
            if (!examined(e))
                continue;
            const bool has0 = e.vertex0() != nullptr, has1 = e.vertex1() != nullptr;
            if (has0 != has1)
                infinite_edge(e);
            else if (has0)
                finite_edge(e);
        }
    }

    // Joins the ends of finite edges still unmarked; infinite ones are only marked.
    void second_pass() {
        for (const Edge& e : m_diagram.edges()) {
            if (!examined(e))
                continue;
            if (e.vertex0() != nullptr && e.vertex1() != nullptr)
                connect(node_of(e.vertex0()), node_of(e.vertex1()));
            mark(e);
        }
    }

    std::vector<ColouredContour>& m_contours;
    ColourGraph m_graph;
    // Pieces of all contours in one run, in the order of the border nodes.
    std::vector<ContourPiece> m_pieces;
    // Per contour: one colour throughout and not yet linked by finite_edge.
    std::vector<bool> m_force;
    BoundingBox m_box;
    VoronoiDiagram m_diagram;
    // Node of each Voronoi vertex, or graph_no_node.
    std::vector<size_t> m_vertex_node;
    // Per half-edge, set in pairs by mark().
    std::vector<bool> m_processed;
    Vec2d m_far_min = Vec2d::Zero();
    Vec2d m_far_max = Vec2d::Zero();
    double m_length = 0;
};

} // namespace

void ColourGraph::append_arc(size_t from, size_t to, int32_t colour, GraphArc::Kind kind) {
    // Both directions are checked because a border arc is registered only at its start. Without
    // that, an inner arc could be laid along a contour piece against its direction.
    const auto leads_to = [&](size_t node, size_t target) {
        return std::any_of(nodes[node].arcs.begin(), nodes[node].arcs.end(),
                           [&](size_t arc) { return arcs[arc].to == target; });
    };
    if (leads_to(from, to) || leads_to(to, from))
        return;
    // The size before the push is the index the new arc is about to get.
    nodes[from].arcs.push_back(arcs.size());
    arcs.push_back({from, to, colour, kind});
    if (kind == GraphArc::inner) {
        nodes[to].arcs.push_back(arcs.size());
        arcs.push_back({to, from, colour, kind});
    }
}

// Takes out one direction only, so an inner arc needs a second call with the nodes swapped. The
// arc stays in `arcs`, which keeps other arc indices valid.
void ColourGraph::unlink(size_t from, size_t to) {
    std::vector<size_t>& list = nodes[from].arcs;
    const auto it =
        std::find_if(list.begin(), list.end(), [&](size_t arc) { return arcs[arc].to == to; });
    if (it != list.end())
        list.erase(it);
}

// Works inwards from the loose ends. In a chain border - X - Y, Y goes first, which leaves X with
// one arc and queues it; X then goes too and the chain ends at the border node.
void ColourGraph::prune_dangling_nodes() {
    std::deque<size_t> queue;
    for (size_t n = border_nodes; n < nodes.size(); ++n)
        if (nodes[n].arcs.size() == 1)
            queue.push_back(n);
    while (!queue.empty()) {
        const size_t c = queue.front();
        queue.pop_front();
        // Two nodes joined only to each other are both queued, and handling the first empties the
        // second.
        if (nodes[c].arcs.empty())
            continue;
        const size_t e = arcs[nodes[c].arcs.front()].to;
        unlink(c, e);
        unlink(e, c);
        // Border nodes are not queued, so the contour itself is left intact.
        if (!is_border(e) && nodes[e].arcs.size() == 1)
            queue.push_back(e);
    }
}

ColourGraph build_colour_graph(std::vector<ColouredContour>& contours) {
    return ColourGraphBuilder(contours).build();
}

} // namespace Plyvex
