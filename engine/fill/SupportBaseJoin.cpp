/*
 * Joins separate support base lines into longer paths that run along the region's boundary.
 * SupportBaseJoiner builds a graph of the line ends on the contours, then runs a fixed series of
 * passes that spend the free boundary length beside the ends: as a link to a neighbouring line, as
 * an anchor, or as a separate spur. The passes share the graph's free lengths, clipped flags and
 * used flags, so later ones work with what earlier ones left. Loops on untouched contours and
 * boundary pieces between clipped sides are written out before the lines change; the lines
 * themselves follow at the end.
 */
#include "engine/fill/BoundaryGraph.hpp"
#include "engine/fill/Fill.hpp"
#include "engine/fill/LineSlots.hpp"
#include "engine/geometry/SegmentDistance.hpp"
#include "engine/geometry/Tolerances.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// A free length at or below this counts as used up in the passes below.
constexpr double support_epsilon = scaled_geometry_epsilon;
// Anchors of support lines run as far as the free boundary lets them.
constexpr double unlimited_anchor = 1e10;

// How far the boundary on one side of an end strays from a straight run.
struct EndSideDepth {
    // The neighbour on this side is the other end of the same original line; spurs then asks for
    // less depth.
    bool prev_is_partner = false;
    bool prev_clipped = false;
    // Result of boundary_deviation for this side. It stays 0 when the side had no free length left
    // at the time of measuring.
    double prev_depth = 0;
    bool next_is_partner = false;
    bool next_clipped = false;
    double next_depth = 0;
};

// A side of an end, waiting to take its stretch of boundary.
struct SideNote {
    // Index into m_graph.ends.
    size_t end;
    // True for the side towards the end's prev, false for the side towards its next.
    bool previous;
    double depth;
};

// Keeps the pieces of the boundary inside a band x_min..x_max; pieces that
// never leave the band give nothing.
class BandPieces {
public:
    BandPieces(double x_min, double x_max, double min_length, Polylines& out)
        : m_x_min(x_min), m_x_max(x_max), m_min_length(min_length), m_out(out) {}

    // A start outside the band leaves the piece empty, and the first entry point then opens it.
    void start(const Point& p) {
        if (side(p) == 0)
            m_piece.points.push_back(p);
    }

    // Takes one boundary segment at a time. After an exit the points outside are still collected,
    // because enter may find that the excursion belongs to the piece; otherwise finish cuts them
    // off again.
    void step(const Point& from, const Point& to) {
        const int a = side(from), b = side(to);
        if (a == 0 && b == 0) {
            m_piece.points.push_back(to);
        } else if (a == 0) {
            leave(from, to, b);
            m_piece.points.push_back(to);
        } else if (b == 0) {
            enter(from, to, a);
            m_piece.points.push_back(to);
        } else if (a != b) {
            // The segment crosses the whole band, so it both enters and leaves in one step.
            enter(from, to, a);
            leave(from, to, b);
        } else if (m_exit_mark >= 0) {
            m_piece.points.push_back(to);
        }
    }

    // Ends the piece at its pending exit; the resize drops the exit point and all points after it.
    // With no exit pending the whole piece is dropped, even if it had left the band and come back
    // before.
    void finish() {
        if (m_exit_mark >= 0)
            m_piece.points.resize(size_t(m_exit_mark));
        else
            m_piece.points.clear();
        if (!m_piece.points.empty()) {
            Polyline* joined = nullptr;
            // Looks from the newest path back for one that ends within 10 units of the piece's
            // start. The limit is compared with a squared distance, hence about 100.
            for (auto it = m_out.rbegin(); it != m_out.rend() && joined == nullptr; ++it)
                if (!it->points.empty() &&
                    squared_distance(it->points.back(), m_piece.points.front()) <
                        100.00000000000001)
                    joined = &*it;
            // The shared first point is skipped when extending a path. The length limit applies
            // only to a piece that opens a new path; a continuation is kept however short it is.
            if (joined != nullptr)
                joined->points.insert(joined->points.end(), m_piece.points.begin() + 1,
                                      m_piece.points.end());
            else if (m_piece.total_length() > m_min_length)
                m_out.push_back(m_piece);
        }
        m_piece.points.clear();
        m_exit_mark = -1;
    }

private:
    // -1 left of the band, 0 inside, 1 right of it.
    int side(const Point& p) const {
        // Points exactly on a limit count as inside.
        return double(p.x) < m_x_min ? -1 : (double(p.x) > m_x_max ? 1 : 0);
    }

    Point crossing(const Point& a, const Point& b, int at_side) const {
        const double x = at_side < 0 ? m_x_min : m_x_max;
        // The fraction of the segment at which the limit is met: going from x 0 to x 400 with the
        // limit at 100 gives 0.25, so y moves a quarter of its way. A vertical segment would
        // divide by zero and uses 0.
        const double t = b.x == a.x ? 0. : (x - a.x) / (double(b.x) - a.x);
        return {int32_t(x), int32_t(a.y + t * (double(b.y) - a.y))};
    }

    // Marks the position of the exit point, so that the piece can later be cut there, or continued
    // by erasing just that point.
    void leave(const Point& a, const Point& b, int to_side) {
        const Point exit = crossing(a, b, to_side);
        m_exit_mark = int64_t(m_piece.points.size());
        m_piece.points.push_back(exit);
        m_exit = exit;
    }

    void enter(const Point& a, const Point& b, int from_side) {
        const Point entry = crossing(a, b, from_side);
        if (m_exit_mark >= 0) {
            // A return from the left below the exit, or from the right at or above it, continues
            // the same piece, and the points outside the band stay in it. Any other return closes
            // the piece at the exit and opens a new one at the entry.
            const bool goes_on = from_side < 0 ? entry.y < m_exit.y : entry.y >= m_exit.y;
            if (goes_on) {
                m_piece.points.erase(m_piece.points.begin() + m_exit_mark);
                m_exit_mark = -1;
            } else {
                finish();
                m_piece.points.push_back(entry);
            }
            return;
        }
        m_piece.points.push_back(entry);
    }

    double m_x_min, m_x_max, m_min_length;
    Polylines& m_out;
    Polyline m_piece;
    // Index of the exit point in m_piece while an exit is pending, otherwise -1.
    int64_t m_exit_mark = -1;
    Point m_exit;
};

// The largest distance of a point from the chord first-last, or beyond the
// chord's y range.
double boundary_deviation(const Points& path) {
    if (path.empty())
        return 0;
    const Point& a = path.front();
    const Point& b = path.back();
    const double y_low = std::min(a.y, b.y), y_high = std::max(a.y, b.y);
    double deviation = 0;
    // For a chord from (0, 0) to (0, 1000), a boundary point at (700, 500) gives a deviation of
    // 700.
    for (const Point& p : path) {
        deviation = std::max(deviation, std::sqrt(point_segment_sq_distance(p, a, b)));
        deviation = std::max(deviation, std::max(y_low - p.y, p.y - y_high));
    }
    return deviation;
}

class SupportBaseJoiner {
public:
    // A spacing of 400 at density 0.2 gives m_h 200, m_w 60, m_d 2000 and m_half_d 1000. The
    // initialisers build on one another, so these members must stay declared in this order. The
    // density must be above 0.
    SupportBaseJoiner(Polylines& lines, const std::vector<const Polygon*>& boundary,
                      const BoundingBox& box, double spacing, double density)
        : m_lines(lines), m_slots(lines.size()), m_s(spacing), m_h(0.5 * spacing), m_w(0.3 * m_h),
          m_d(spacing / density), m_half_d(0.5 * m_d),
          m_graph(build_boundary_graph(lines, boundary, box, spacing)) {
        m_chords.reserve(lines.size());
        // The chords are taken before a pass can change the lines. An empty line gets a
        // placeholder pair, so that chord i still belongs to line i.
        for (const Polyline& line : lines)
            m_chords.emplace_back(line.points.empty() ? Point() : line.points.front(),
                                  line.points.empty() ? Point() : line.points.back());
    }

    // The order matters: band_pieces needs the sides that clear_sides_along_own_line has clipped,
    // and side_depths must follow the passes that move ends or spend length early, since the later
    // passes all rely on its depths. Lines emptied on the way are skipped at the end.
    void run(Polylines& out) {
        clear_sides_along_own_line();
        untouched_contour_loops(out);
        band_pieces(out);
        extend_ends_along_boundary();
        column_pass();
        side_depths();
        deep_side_pass();
        orientation_pass();
        partner_pass();
        remaining_pass();
        spurs(out);
        for (Polyline& line : m_lines)
            if (!line.points.empty())
                out.push_back(std::move(line));
        m_lines.clear();
    }

private:
    // Works by address, so e must refer to an element of m_graph.ends and not to a copy.
    size_t index_of(const ContourEnd& e) const { return size_t(&e - m_graph.ends.data()); }
    // Line i owns ends 2i and 2i + 1, so flipping the lowest bit leads from one to the other: 6 to
    // 7 and 7 to 6.
    ContourEnd& partner(const ContourEnd& e) { return m_graph.ends[index_of(e) ^ 1]; }
    bool is_first_point(const ContourEnd& e) const { return index_of(e) % 2 == 0; }
    // index / 2 is the original line number; m_slots turns it into the line's present place in
    // m_lines, which joins can change.
    size_t line_of(const ContourEnd& e) { return m_slots.find(index_of(e) / 2); }
    const Points& ring(const ContourEnd& e) const { return m_graph.contours[e.contour]; }
    size_t after(const ContourEnd& e, size_t k) const { return (k + 1) % ring(e).size(); }
    size_t before(const ContourEnd& e, size_t k) const {
        return (k + ring(e).size() - 1) % ring(e).size();
    }
    // Boundary length from e forward to point k of its contour.
    double forward_to(const ContourEnd& e, size_t k) const {
        // A negative difference means the way passes the contour's start: with length 1000, from
        // position 900 to a point at 100, -800 becomes 200.
        const double l = m_graph.positions[e.contour][k] - e.position;
        return l < 0 ? l + m_graph.contour_length(e.contour) : l;
    }
    double backward_to(const ContourEnd& e, size_t k) const {
        const double l = e.position - m_graph.positions[e.contour][k];
        return l < 0 ? l + m_graph.contour_length(e.contour) : l;
    }

    void clear_sides_along_own_line();
    bool side_runs_along_chord(const ContourEnd& e, bool forward) const;
    void untouched_contour_loops(Polylines& out) const;
    void band_pieces(Polylines& out) const;
    Point point_at_position(size_t contour, double position) const;
    void extend_ends_along_boundary();
    void column_pass();
    void side_depths();
    void deep_side_pass();
    void orientation_pass();
    void partner_pass();
    void remaining_pass();
    void take_notes(std::vector<SideNote>& notes, bool remaining);
    void spurs(Polylines& out);
    void take_boundary_stretch(ContourEnd& x, bool y_takes);

    Polylines& m_lines;
    LineSlots m_slots;
    double m_s, m_h, m_w, m_d, m_half_d;
    BoundaryGraph m_graph;
    std::vector<std::pair<Point, Point>> m_chords;
    std::vector<EndSideDepth> m_depths;
};

// True when the boundary leaves the band around the own line's chord before
// the side's free length runs out.
bool SupportBaseJoiner::side_runs_along_chord(const ContourEnd& e, bool forward) const {
    // Walks the boundary away from e and returns false once it gets g or farther from the chord at
    // a place the free length still reaches past. It returns true when the free length or the
    // neighbouring end comes first, and at once when the neighbour sits on the same point.
    const double g = (m_s + support_epsilon) * 0.5;
    const auto& [a, b] = m_chords[index_of(e) / 2];
    const double free = forward ? e.free_length_next : e.free_length_prev;
    const size_t stop = forward ? e.next->point : e.prev->point;
    size_t i = e.point;
    for (size_t guard = 0; guard < ring(e).size() && i != stop; ++guard) {
        const size_t j = forward ? after(e, i) : before(e, i);
        const Point& pi = ring(e)[i];
        const Point& pj = ring(e)[j];
        const double to_i = forward ? forward_to(e, i) : backward_to(e, i);
        if (point_segment_sq_distance(pj, a, b) >= g * g) {
            // The second value is taken as the distance from pi at which the segment leaves the
            // band; without a hit the band counts as left at pi itself.
            const auto part = segment_hits_capsule(pi, pj, a, b, g);
            if (free > to_i + (part ? part->second : 0.))
                return false;
        }
        const double to_j = to_i + distance(pi, pj);
        if (to_j >= free)
            break;
        i = j;
    }
    return true;
}

void SupportBaseJoiner::clear_sides_along_own_line() {
    for (ContourEnd& e : m_graph.ends) {
        if (!e.on_contour())
            continue;
        for (const bool forward : {true, false}) {
            double& free = forward ? e.free_length_next : e.free_length_prev;
            bool& clipped = forward ? e.next_clipped : e.prev_clipped;
            // Used or nearly spent sides are brought to exactly 0 and marked clipped, so later
            // passes find no usable remainder there.
            if (e.used || free <= support_epsilon) {
                if (free > 0) {
                    free = 0;
                    clipped = true;
                }
                continue;
            }
            if (!side_runs_along_chord(e, forward)) {
                if (forward)
                    continue;
                break;
            }
            // An unclipped stretch reaches the neighbour and is shared with it. The neighbour's
            // facing side must be cleared too, or it could still run along this end's line.
            if (!clipped) {
                ContourEnd& n = forward ? *e.next : *e.prev;
                double& facing = forward ? n.free_length_prev : n.free_length_next;
                if (facing > 0) {
                    facing = 0;
                    (forward ? n.prev_clipped : n.next_clipped) = true;
                }
            }
            if (free > 0) {
                free = 0;
                clipped = true;
            }
        }
    }
}

void SupportBaseJoiner::untouched_contour_loops(Polylines& out) const {
    for (size_t c = 0; c < m_graph.contours.size(); ++c) {
        // Only contours that no line end touches, and that are longer than m_half_d + m_w, become
        // loops of their own.
        if (!m_graph.contour_ends[c].empty() || m_graph.contour_length(c) <= m_half_d + m_w ||
            m_graph.contours[c].size() < 2)
            continue;
        Polyline loop;
        loop.points = m_graph.contours[c];
        // The first point is repeated to close the loop, then m_w is cut off so that the path does
        // not end on its own start.
        loop.points.push_back(loop.points.front());
        loop.shorten_end(m_w);
        if (loop.points.size() >= 2)
            out.push_back(std::move(loop));
    }
}

Point SupportBaseJoiner::point_at_position(size_t contour, double position) const {
    const std::vector<double>& pos = m_graph.positions[contour];
    const Points& pts = m_graph.contours[contour];
    // The last entry is left out of the search so that pos[k + 1] exists for each k found. A
    // position before the first entry falls back to k = 0, where the clamp holds it at the first
    // point.
    const auto it = std::upper_bound(pos.begin(), pos.end() - 1, position);
    const size_t k = it == pos.begin() ? 0 : size_t(it - pos.begin()) - 1;
    const Point& a = pts[k];
    const Point& b = pts[(k + 1) % pts.size()];
    const double span = pos[k + 1] - pos[k];
    const double t = span > 0 ? std::clamp((position - pos[k]) / span, 0., 1.) : 0.;
    return {int32_t(a.x + t * (double(b.x) - a.x)), int32_t(a.y + t * (double(b.y) - a.y))};
}

void SupportBaseJoiner::band_pieces(Polylines& out) const {
    for (const ContourEnd& e : m_graph.ends) {
        if (!e.on_contour() || e.alone() || !e.next_clipped || !e.next->prev_clipped)
            continue;
        const ContourEnd& n = *e.next;
        const double total = m_graph.contour_length(e.contour);
        // Nothing lies between the two free lengths.
        if (m_graph.forward_distance(e, n) <= e.free_length_next + n.free_length_prev)
            continue;
        // The uncovered part starts where e's free length ends and stops where the neighbour's
        // begins. Both positions are wrapped into the contour's length.
        double from = e.position + e.free_length_next;
        if (from >= total)
            from -= total;
        double to = n.position - n.free_length_prev;
        if (to < 0)
            to += total;
        // The band lies between this line and the place of the next one, m_h clear of both: to the
        // right of a first point, to the left of a last point. With x 10000, m_d 2000 and m_h 200
        // it is 10200 to 11800, or 8200 to 9800.
        const double x = ring(e)[e.point].x;
        const bool first = is_first_point(e);
        BandPieces band(first ? x + m_h : x - m_d + m_h, first ? x + m_d - m_h : x - m_h, m_half_d,
                        out);
        const std::vector<double>& pos = m_graph.positions[e.contour];
        const Points& pts = ring(e);
        Point previous = point_at_position(e.contour, from);
        band.start(previous);
        // The contour points strictly after `from`, up to `to`, then `to` itself.
        const double length = to >= from ? to - from : to + total - from;
        // When no contour point lies beyond from, the search gives the point count, which the
        // remainder turns into point 0.
        size_t k =
            size_t(std::upper_bound(pos.begin(), pos.end() - 1, from) - pos.begin()) % pts.size();
        for (size_t guard = 0; guard < pts.size(); ++guard, k = (k + 1) % pts.size()) {
            // Distance from the start, wrapped past the contour's beginning: with total 1000 and
            // from 900, a point at 50 is 150 ahead. Comparing it with length ends the walk
            // correctly across the wrap.
            const double ahead = pos[k] >= from ? pos[k] - from : pos[k] + total - from;
            if (ahead >= length || ahead <= 0)
                break;
            band.step(previous, pts[k]);
            previous = pts[k];
        }
        band.step(previous, point_at_position(e.contour, to));
        band.finish();
    }
}

void SupportBaseJoiner::extend_ends_along_boundary() {
    // With m_d 2000, the walk may stray 660 units sideways and must gain more than 1000 in y to be
    // worth taking.
    const auto band = double(int64_t(0.33 * m_d));
    const auto gain_threshold = double(int64_t(m_half_d));
    for (ContourEnd& e : m_graph.ends) {
        if (!e.on_contour() || e.alone())
            continue;
        const Point at = ring(e)[e.point];
        const bool first = is_first_point(e);
        // The farthest point along the boundary within the band, and whether
        // it is worth extending to.
        auto candidate = [&](bool forward, size_t& found, double& walked) {
            const ContourEnd& n = forward ? *e.next : *e.prev;
            // A neighbour at the same x is left to column_pass.
            if (ring(e)[n.point].x == at.x)
                return false;
            size_t k = e.point;
            for (size_t guard = 0; guard < ring(e).size(); ++guard) {
                const size_t j = forward ? after(e, k) : before(e, k);
                // Stops before the neighbour's own point, so an extension cannot run onto another
                // end.
                if (j == n.point || std::abs(double(ring(e)[j].x) - at.x) > band)
                    break;
                k = j;
            }
            if (k == e.point)
                return false;
            const Point& p = ring(e)[k];
            // Progress counts only outwards from the line: downwards for a first point, upwards
            // for a last point.
            const double gain = first ? double(at.y) - p.y : double(p.y) - at.y;
            walked = forward ? forward_to(e, k) : backward_to(e, k);
            found = k;
            return gain > gain_threshold &&
                   walked < (forward ? e.free_length_next : e.free_length_prev);
        };
        size_t target = 0;
        double walked = 0;
        bool forward = false;
        // The backward side is tried first, and the forward side only when that one fails, so an
        // end is extended at most once.
        if (!candidate(false, target, walked)) {
            forward = true;
            if (!candidate(true, target, walked))
                continue;
        }
        Polyline& line = m_lines[line_of(e)];
        // The boundary points are appended at the back of the line, so a line growing at its first
        // point is turned round for the append and back afterwards.
        if (first)
            line.reverse_direction();
        line.fitting.clear();
        if (forward)
            append_contour_forward(m_graph, e.contour, e.point, target, line.points);
        else
            append_contour_backward(m_graph, e.contour, e.point, target, line.points);
        if (first)
            line.reverse_direction();
        e.point = target;
        ContourEnd& n = forward ? *e.next : *e.prev;
        ContourEnd& other = forward ? *e.prev : *e.next;
        double& free = forward ? e.free_length_next : e.free_length_prev;
        // A clipped side just loses the walked length. An unclipped one is shared, so both ends
        // get the same new distance between the target and the neighbour.
        if (forward ? e.next_clipped : e.prev_clipped) {
            free -= walked;
        } else {
            const double rest = forward ? backward_to(n, target) : forward_to(n, target);
            free = rest;
            (forward ? n.free_length_prev : n.free_length_next) = rest;
        }
        // The line now turns off along one side, so the other side can no longer start at its end.
        // Its free length is dropped, and the neighbour there is marked clipped so that it does
        // not try to link across.
        double& opposite = forward ? e.free_length_prev : e.free_length_next;
        if (opposite > 0) {
            opposite = 0;
            (forward ? e.prev_clipped : e.next_clipped) = true;
        }
        (forward ? other.next_clipped : other.prev_clipped) = true;
    }
}

// Spends the boundary between x and the end after it, for y when y_takes is set and for x
// otherwise. To use the stretch before an end e, callers pass *e.prev with y_takes set, which
// relies on e.prev->next being e.
void SupportBaseJoiner::take_boundary_stretch(ContourEnd& x, bool y_takes) {
    ContourEnd& y = *x.next;
    ContourEnd& taker = y_takes ? y : x;
    ContourEnd& other = y_takes ? x : y;
    if (taker.used)
        return;
    const size_t lx = line_of(x), ly = line_of(y);
    auto anchor = [&] {
        append_anchor(m_graph, m_lines[line_of(taker)], taker, other, !y_takes, unlimited_anchor,
                      m_h);
    };
    // A clipped stretch does not reach the other end, so the taker can only be anchored on its own
    // part.
    if (y_takes ? y.prev_clipped : x.next_clipped) {
        anchor();
        return;
    }
    // Linking here would close a path on itself or attach to an end already used. The taker gets
    // an anchor that stops short instead, and the other end gives up its share of the stretch.
    if (&x == &y || lx == ly || other.used || &partner(x) == &y) {
        const double total = m_graph.contour_length(x.contour);
        const double t = &x == &y ? total : m_graph.forward_distance(x, y);
        // The gap of m_w keeps the anchor off the other end: a stretch of 1000 with m_w 60 leaves
        // just under 940. Stretches shorter than the gap leave 0.
        const double kept = std::max(t - m_w - support_epsilon, 0.);
        double& taker_free = y_takes ? y.free_length_prev : x.free_length_next;
        double& other_free = y_takes ? x.free_length_next : y.free_length_prev;
        if (other_free > 0) {
            other_free = 0;
            (y_takes ? x.next_clipped : y.prev_clipped) = true;
        }
        if (kept < taker_free) {
            taker_free = kept;
            (y_takes ? y.prev_clipped : x.next_clipped) = true;
        }
        anchor();
        return;
    }
    // The lines differ, both ends are unused and the stretch is unclipped, so the link cannot
    // close a loop.
    join_lines_along(m_graph, m_lines, m_slots, x, y, true);
}

void SupportBaseJoiner::column_pass() {
    // Handles ends whose neighbour lies on the same vertical line but is not their own partner.
    const double limit = 1.3 * m_d;
    for (ContourEnd& q : m_graph.ends) {
        if (q.used || !q.on_contour() || q.alone())
            continue;
        const Point at = m_graph.point_of(q);
        auto qualifies = [&](bool previous) {
            const double free = previous ? q.free_length_prev : q.free_length_next;
            ContourEnd& n = previous ? *q.prev : *q.next;
            return free > support_epsilon && m_graph.point_of(n).x == at.x && !n.used &&
                   &n != &partner(q);
        };
        const bool prev_ok = qualifies(true), next_ok = qualifies(false);
        if (!prev_ok && !next_ok)
            continue;
        // With both sides possible, an unclipped side wins over a clipped one. If both are alike
        // the longer one wins, and a tie goes to next.
        bool previous = prev_ok;
        if (prev_ok && next_ok)
            previous =
                (q.prev_clipped == q.next_clipped && q.free_length_prev > q.free_length_next) ||
                (!q.prev_clipped && q.next_clipped);
        // A clipped side can give only an anchor, so it is taken only above the limit, 2600 for an
        // m_d of 2000.
        if (previous) {
            if (!q.prev_clipped || q.free_length_prev > limit)
                take_boundary_stretch(*q.prev, true);
        } else if (!q.next_clipped || q.free_length_next > limit) {
            take_boundary_stretch(q, false);
        }
    }
}

// Measures the sides once, after column_pass. The depths are not refreshed as later passes spend
// length, so those passes check the used flags and, where needed, the free lengths again.
void SupportBaseJoiner::side_depths() {
    m_depths.assign(m_graph.ends.size(), EndSideDepth{});
    for (ContourEnd& e : m_graph.ends) {
        if (!e.on_contour())
            continue;
        EndSideDepth& d = m_depths[index_of(e)];
        d.prev_clipped = e.prev_clipped;
        d.next_clipped = e.next_clipped;
        d.prev_is_partner = e.prev == &partner(e);
        d.next_is_partner = e.next == &partner(e);
        for (const bool forward : {true, false}) {
            const double free = forward ? e.free_length_next : e.free_length_prev;
            if (free <= support_epsilon)
                continue;
            const ContourEnd& n = forward ? *e.next : *e.prev;
            // The path begins at the end itself, which makes that point one end of the chord
            // measured against. A clipped side is followed only as far as its free length.
            Points path{m_graph.point_of(e)};
            if (forward ? e.next_clipped : e.prev_clipped) {
                if (forward)
                    append_contour_forward_limited(m_graph, e.contour, e.point, n.point, free,
                                                   path);
                else
                    append_contour_backward_limited(m_graph, e.contour, e.point, n.point, free,
                                                    path);
            } else if (forward) {
                append_contour_forward(m_graph, e.contour, e.point, n.point, path);
            } else {
                append_contour_backward(m_graph, e.contour, e.point, n.point, path);
            }
            (forward ? d.next_depth : d.prev_depth) = boundary_deviation(path);
        }
    }
}

void SupportBaseJoiner::take_notes(std::vector<SideNote>& notes, bool remaining) {
    // Deepest sides go first; the stable sort keeps equal depths in the order of the ends, so the
    // result is repeatable.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const SideNote& a, const SideNote& b) { return a.depth > b.depth; });
    for (const SideNote& note : notes) {
        ContourEnd& e = m_graph.ends[note.end];
        // An earlier note, for this end's other side or for a neighbour, may have used the end
        // already.
        if (e.used)
            continue;
        if (remaining) {
            const double free = note.previous ? e.free_length_prev : e.free_length_next;
            const ContourEnd& n = note.previous ? *e.prev : *e.next;
            // Joins made meanwhile can have put both ends on one line. Such a side could only be
            // anchored, which is done only for depths above 2 * m_d.
            if (free <= support_epsilon || (line_of(n) == line_of(e) && note.depth <= 2 * m_d))
                continue;
        }
        if (note.previous)
            take_boundary_stretch(*e.prev, true);
        else
            take_boundary_stretch(e, false);
    }
}

void SupportBaseJoiner::deep_side_pass() {
    std::vector<SideNote> notes;
    for (const ContourEnd& e : m_graph.ends) {
        if (e.used || !e.on_contour() || e.alone())
            continue;
        const EndSideDepth& d = m_depths[index_of(e)];
        const double high = std::max(d.prev_depth, d.next_depth);
        const double low = std::min(d.prev_depth, d.next_depth);
        // Picks ends with one clearly deeper side. With m_d 2000, depths 5000 and 3000 pass: 5000
        // is at least 2600, 3000 is at most 4000, and the difference is 40 percent. The first test
        // also keeps the division away from a high of 0.
        if (high < 1.3 * m_d || low > 2 * m_d || (high - low) / high < 0.25)
            continue;
        if (d.prev_depth > 1.3 * m_d)
            notes.push_back({index_of(e), true, d.prev_depth});
        if (d.next_depth > 1.3 * m_d)
            notes.push_back({index_of(e), false, d.next_depth});
    }
    take_notes(notes, false);
}

void SupportBaseJoiner::orientation_pass() {
    for (ContourEnd& e : m_graph.ends) {
        if (e.used || !e.on_contour() || e.alone())
            continue;
        // Last points take the stretch before them and first points the one after, provided it
        // leads to another line. The test uses the lines as joined so far.
        if (!is_first_point(e) && line_of(*e.prev) != line_of(e))
            take_boundary_stretch(*e.prev, true);
        else if (is_first_point(e) && line_of(*e.next) != line_of(e))
            take_boundary_stretch(e, false);
    }
}

void SupportBaseJoiner::partner_pass() {
    for (ContourEnd& e : m_graph.ends) {
        if (!e.on_contour() || e.alone())
            continue;
        // The neighbour here is the line's own other end, so the stretch becomes an anchor rather
        // than a link, which would close the line.
        if (e.prev == &partner(e) && !e.used && e.free_length_prev > support_epsilon)
            take_boundary_stretch(*e.prev, true);
        // The used flag is read again because the call above may have spent this end; both sides
        // can lead to the partner when the two are alone on the contour.
        if (e.next == &partner(e) && !e.used && e.free_length_next > support_epsilon)
            take_boundary_stretch(e, false);
    }
}

void SupportBaseJoiner::remaining_pass() {
    std::vector<SideNote> notes;
    for (const ContourEnd& e : m_graph.ends) {
        if (e.used || !e.on_contour() || e.alone())
            continue;
        // The depths here only set the order and the same-line limit in take_notes; whether a side
        // is noted depends on its free length.
        const EndSideDepth& d = m_depths[index_of(e)];
        if (e.free_length_prev > support_epsilon)
            notes.push_back({index_of(e), true, d.prev_depth});
        if (e.free_length_next > support_epsilon)
            notes.push_back({index_of(e), false, d.next_depth});
    }
    take_notes(notes, true);
}

void SupportBaseJoiner::spurs(Polylines& out) {
    // Used ends are included on purpose of the loop's test: the free length left on a side is what
    // counts here, not whether the end is linked.
    for (ContourEnd& e : m_graph.ends) {
        if (!e.on_contour() || e.alone())
            continue;
        const EndSideDepth& d = m_depths[index_of(e)];
        for (const bool previous : {true, false}) {
            double& free = previous ? e.free_length_prev : e.free_length_next;
            if (free <= support_epsilon)
                continue;
            const bool to_partner = previous ? d.prev_is_partner : d.next_is_partner;
            const double depth = previous ? d.prev_depth : d.next_depth;
            // With m_d 2000, a side towards the partner needs a depth above 1000, any other side
            // one above 6000.
            if (depth <= (to_partner ? m_half_d : 3 * m_d))
                continue;
            bool& clipped = previous ? e.prev_clipped : e.next_clipped;
            ContourEnd& n = previous ? *e.prev : *e.next;
            Polyline spur;
            spur.points.push_back(m_graph.point_of(e));
            // An unclipped stretch reaches the neighbour, so the spur stops m_h before it, and the
            // neighbour loses its claim to the same boundary.
            if (!clipped) {
                free -= m_h;
                clipped = true;
                double& facing = previous ? n.free_length_next : n.free_length_prev;
                if (facing > 0) {
                    facing = 0;
                    (previous ? n.next_clipped : n.prev_clipped) = true;
                }
            }
            // Giving up m_h may have left nothing to print.
            if (free <= support_epsilon)
                continue;
            if (previous)
                append_contour_backward_limited(m_graph, e.contour, e.point, n.point, free,
                                                spur.points);
            else
                append_contour_forward_limited(m_graph, e.contour, e.point, n.point, free,
                                               spur.points);
            free = 0;
            clipped = true;
            // The spur is a path of its own, so its start is moved m_h away from the line end it
            // was measured from. With 2800 units of free length and m_h 200, about 2600 remain.
            spur.shorten_start(m_h);
            if (spur.points.size() >= 2)
                out.push_back(std::move(spur));
        }
    }
}

} // namespace

void Fill::join_support_base_lines(Polylines&& lines, const Polygons& boundary,
                                   const BoundingBox& box, Polylines& out, double spacing,
                                   const InfillParams& params) {
    // The spacing arrives in mm, while the joiner works in scaled units. The negated comparisons
    // below also catch values that are not numbers.
    const double scaled_spacing = spacing / mm_per_unit;
    // Without a spacing or a density there is no line distance to join by.
    if (!(scaled_spacing > 0) || !(params.density > 0)) {
        for (Polyline& line : lines)
            if (!line.points.empty())
                out.push_back(std::move(line));
        lines.clear();
        return;
    }
    std::vector<const Polygon*> refs;
    refs.reserve(boundary.size());
    for (const Polygon& polygon : boundary)
        refs.push_back(&polygon);
    // The joiner keeps a reference to lines and works on them in place; run moves the results to
    // the end of out and leaves lines empty.
    SupportBaseJoiner(lines, refs, box, scaled_spacing, double(params.density)).run(out);
}

} // namespace Plyvex
