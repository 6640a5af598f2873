/*
 * Turns straight infill lines that end on one another into longer polylines whose ends run beside
 * the touched line as hooks or bridges. Each input line is reduced to its two ends; then collinear
 * pieces are merged, ends landing inside another line are recorded as contacts, corners are
 * joined, and the contacts are settled by touched line and side. A line is known by its slot
 * number throughout, and a slot taken into another is emptied and forwarded. The straight copies
 * and the index do not follow the later bends and joins, so the steps must keep their order.
 */
#include "engine/fill/InfillHooks.hpp"

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/Line.hpp"
#include "engine/geometry/Rounding.hpp"
#include "engine/geometry/SegmentDistance.hpp"
#include "engine/geometry/Tolerances.hpp"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace Plyvex {

namespace {

namespace hook_bg = boost::geometry;
namespace hook_bgi = boost::geometry::index;
using HookIndexPoint = hook_bg::model::point<float, 2, hook_bg::cs::cartesian>;
using HookIndexSegment = hook_bg::model::segment<HookIndexPoint>;
using HookIndexValue = std::pair<HookIndexSegment, size_t>;
// Lines (indices below the line count) and, once the contacts are known, the
// boundary segments.
using HookSegmentIndex = hook_bgi::rtree<HookIndexValue, hook_bgi::rstar<16>>;

// Float holds whole numbers exactly only up to 2^24, so larger coordinates are rounded.
// merge_continuations and touched_line_at therefore let the index pick a candidate and measure the
// distance again on the integer points.
HookIndexSegment hook_index_segment(const Point& a, const Point& b) {
    return {HookIndexPoint(float(a.x), float(a.y)), HookIndexPoint(float(b.x), float(b.y))};
}

// A zero-length vector gives zero instead of a division by zero, so a shift built on it is no
// shift.
Vec2d hook_unit(const Vec2d& v) {
    const double len = v.norm();
    return len > 0 ? Vec2d(v / len) : Vec2d(0, 0);
}

Vec2d hook_unit(const Line& l) {
    return hook_unit((l.b - l.a).to_vec2d());
}

Point hook_offset_point(const Vec2d& v, double scale) {
    return {round_toward_zero(v.x() * scale), round_toward_zero(v.y() * scale)};
}

// A line end that lands on another line.
struct LineContact {
    size_t touched_line;
    size_t own_line;
    // Starts as own_line and is brought up to date through slot_of, since joins and bridges can
    // move the line into another slot.
    size_t polyline;
    // The end as it was when the contact was found. It stays unchanged so that refresh can tell
    // which end it is after the polyline has been reversed.
    Point point;
    bool at_front;
    // The own line lies to the left of the touched line.
    bool on_left;
    // Set once the contact has had its turn or has served as the partner in a bridge, so that it
    // is not picked again.
    bool used = false;
};

// Works on the caller's lines in place and moves their points out at the end, so an instance
// serves for one run. The ends are read without a check, so no line may be empty on entry.
class LineHooker {
public:
    LineHooker(Polylines& lines, double spacing, double hook_length, double hook_length_max)
        : m_lines(lines), m_n(lines.size()), m_hook_length(hook_length),
          m_hook_length_max(hook_length_max), m_limits(hook_limits(spacing)),
          m_line_gap(m_limits.line_gap), m_hook_offset(m_limits.hook_offset) {}

    Polylines run(const ExPolygon& boundary) {
        // Merging comes first because it moves line ends and empties slots, and the copies taken
        // next must show the merged spans. An emptied slot still gets a zero-length copy, which
        // keeps the numbering in step.
        merge_continuations();
        m_copies.reserve(m_n);
        for (const Polyline& pl : m_lines)
            m_copies.push_back(pl.points.empty() ? Line(Point(0, 0), Point(0, 0))
                                                 : Line(pl.points.front(), pl.points.back()));
        // touched_line_at looks pairs up by binary search, so they must be sorted before the
        // contacts are sought.
        std::sort(m_touching_pairs.begin(), m_touching_pairs.end());
        m_touching_pairs.erase(std::unique(m_touching_pairs.begin(), m_touching_pairs.end()),
                               m_touching_pairs.end());
        find_contacts();
        drop_contacts_on_emptied_lines();
        m_absorbed_by.resize(m_n);
        for (size_t i = 0; i < m_n; ++i)
            m_absorbed_by[i] = i;
        // The boundary may enter the index only now: touched_line_at reads m_copies by the number
        // it finds, and boundary segments are numbered past its end.
        index_boundary(boundary);
        m_reach_cap = reach_cap(boundary);
        join_touching_pairs();
        bridge_and_hook();
        Polylines out;
        out.reserve(m_n);
        // The points are moved over: the results carry no fitted spans.
        for (Polyline& pl : m_lines)
            if (!pl.points.empty())
                out.emplace_back(std::move(pl.points));
        return out;
    }

private:
    static constexpr double eps = scaled_geometry_epsilon;

    Polylines& m_lines;
    // Slot count, fixed for the run. Emptied lines stay in m_lines until the output is gathered,
    // because contacts, pairs and the index refer to lines by number.
    size_t m_n;
    // Below eps no hooks are made, though neighbouring contacts can still be bridged.
    double m_hook_length;
    // The longest distance between two crossings that a bridge may span.
    double m_hook_length_max;
    // Declared ahead of the two distances below, which are initialised from it.
    HookLimits m_limits;
    // How far beside the touched line hooks and bridges run.
    float m_line_gap;
    // Clearance taken off a hook that would meet another line, and the base for trimming short
    // lines.
    float m_hook_offset;
    HookSegmentIndex m_index;
    // The segment each line was indexed with, to remove it again.
    std::vector<HookIndexSegment> m_indexed;
    std::vector<std::pair<size_t, size_t>> m_touching_pairs;
    // Each line's straight span after merging, not changed again. Crossings, sides and projections
    // are worked out on these while the polylines themselves are being bent and joined.
    Lines m_copies;
    std::vector<LineContact> m_contacts;
    // The slot each slot was taken into, or itself. Joins and bridges both point a slot at a lower
    // one, so following the entries comes to an end.
    std::vector<size_t> m_absorbed_by;
    // Scratch for the index queries, cleared before each. hook_reach reads what the last
    // query_segment left here.
    std::vector<HookIndexValue> m_hits;
    // No hook can pass the boundary, so its probe never needs to reach
    // further than the extent of the lines and the boundary; this also keeps
    // huge anchor lengths on the coordinate grid.
    double m_reach_cap = 0;

    // The diagonal of the box around the contour and the lines, plus one unit. A box of 3000 by
    // 4000 units gives 5001, and a longer hook length is cut to that.
    double reach_cap(const ExPolygon& boundary) const {
        Points pts = boundary.contour.points;
        for (const Line& l : m_copies) {
            pts.push_back(l.a);
            pts.push_back(l.b);
        }
        if (pts.empty())
            return 0;
        const BoundingBox box(pts);
        return (box.max.to_vec2d() - box.min.to_vec2d()).norm() + 1.;
    }

    // The slot now carrying line j; only the entry looked up is shortened.
    size_t slot_of(size_t j) {
        size_t k = j;
        while (m_absorbed_by[k] != k)
            k = m_absorbed_by[k];
        m_absorbed_by[j] = k;
        return k;
    }

    // Collinear pieces whose facing ends meet become one line; ends meeting
    // at an angle remember the pair.
    void merge_continuations() {
        m_indexed.resize(m_n);
        for (size_t i = 0; i < m_n; ++i) {
            Polyline& line = m_lines[i];
            if (i > 0) {
                struct Merge {
                    size_t p;
                    bool tested_front;
                    bool p_near_first;
                };
                std::optional<Merge> merges[2];
                for (int end = 0; end < 2; ++end) {
                    const Point& t = end == 0 ? line.points.front() : line.points.back();
                    const Point& o = end == 0 ? line.points.back() : line.points.front();
                    m_hits.clear();
                    // So far the index holds only lines before i, so a pair is met from its later
                    // line.
                    m_index.query(hook_bgi::nearest(HookIndexPoint(float(t.x), float(t.y)), 1),
                                  std::back_inserter(m_hits));
                    if (m_hits.empty())
                        continue;
                    const size_t k = m_hits.front().second;
                    const Polyline& p = m_lines[k];
                    const double tf = squared_distance(t, p.points.front());
                    const double tb = squared_distance(t, p.points.back());
                    const double dt = std::min(tf, tb);
                    const double d_other = std::min(squared_distance(o, p.points.front()),
                                                    squared_distance(o, p.points.back()));
                    // The end must lie within 1200 units of an end of the other line (1440000 is
                    // the square) and be closer to it than this line's other end.
                    if (!(dt < 1440000. && d_other > dt))
                        continue;
                    const Vec2d u = hook_unit((o - t).to_vec2d());
                    const Vec2d v = hook_unit((p.points.back() - p.points.front()).to_vec2d());
                    // A cosine above 0.99 means within about 8 degrees, whichever way either line
                    // runs. Removing the found line at once keeps this line's second end from
                    // finding it too.
                    if (std::abs(u.dot(v)) > double(0.99f)) {
                        m_index.remove(HookIndexValue(m_indexed[k], k));
                        merges[end] = Merge{k, end == 0, tf <= tb};
                    } else {
                        m_touching_pairs.emplace_back(std::min(i, k), std::max(i, k));
                    }
                }
                // Applied after both ends are tested, so the second test still sees the line as it
                // came in. With p from (0,0) to (10000,0) and the line from (10500,0) to
                // (20000,0), the line's front is 500 units from p's back, so it moves to (0,0) and
                // p's slot is emptied.
                for (const std::optional<Merge>& m : merges) {
                    if (!m)
                        continue;
                    Polyline& p = m_lines[m->p];
                    const Point far = m->p_near_first ? p.points.back() : p.points.front();
                    (m->tested_front ? line.points.front() : line.points.back()) = far;
                    p.points.clear();
                    p.fitting.clear();
                }
            }
            // Removing an entry from the tree takes an equal value, so the segment is kept just as
            // it was inserted.
            m_indexed[i] = hook_index_segment(line.points.front(), line.points.back());
            m_index.insert(HookIndexValue(m_indexed[i], i));
        }
    }

    // The line (other than own) onto which p lands inside its span, if any.
    std::optional<size_t> touched_line_at(const Point& p, size_t own) {
        const Vec2d pv = p.to_vec2d();
        m_hits.clear();
        m_index.query(hook_bgi::nearest(HookIndexPoint(float(p.x), float(p.y)), 1) &&
                          hook_bgi::satisfies([&](const HookIndexValue& v) {
                              if (v.second == own)
                                  return false;
                              const Line& c = m_copies[v.second];
                              const Vec2d ab = (c.b - c.a).to_vec2d();
                              const double len2 = ab.squaredNorm();
                              if (len2 <= 0)
                                  return false;
                              // t is the projection multiplied by the line's length, so the span
                              // runs from 0 to len2. A point level with an end or beyond it does
                              // not count as landing on the line.
                              const double t = (pv - c.a.to_vec2d()).dot(ab);
                              return eps < t && t < len2 - eps;
                          }),
                      std::back_inserter(m_hits));
        if (m_hits.empty())
            return std::nullopt;
        const size_t k = m_hits.front().second;
        const Polyline& target = m_lines[k];
        // find_contacts may have emptied or trimmed the target since it was indexed, so its
        // present ends are measured. Beyond 1000 units there is no contact.
        if (target.points.size() < 2 ||
            point_segment_sq_distance(p, target.points.front(), target.points.back()) > 1e6)
            return std::nullopt;
        const std::pair<size_t, size_t> pair(std::min(own, k), std::max(own, k));
        // Lines that meet end to end are left to join_touching_pairs.
        if (std::binary_search(m_touching_pairs.begin(), m_touching_pairs.end(), pair))
            return std::nullopt;
        return k;
    }

    // The sign of the cross product of the touched line and the own line leaving p. A touched line
    // from (0,0) to (10,0) and an own line from (5,0) to (5,8) give 80, so the own line is on the
    // left.
    bool own_line_on_left(size_t touched, size_t own, const Point& p) const {
        const Line& t = m_copies[touched];
        const Line& o = m_copies[own];
        const Vec2d d = (t.b - t.a).to_vec2d();
        const Vec2d e = (o.a == p ? o.b - o.a : o.a - o.b).to_vec2d();
        return d.x() * e.y() - d.y() * e.x() > 0;
    }

    void find_contacts() {
        // 1.155 is about 1 / cos 30°, so a line that meets the other at 60 degrees and draws back
        // this far along itself ends one hook offset away from it.
        const double trim = 1.155 * m_hook_offset;
        for (size_t i = 0; i < m_n; ++i) {
            Polyline& line = m_lines[i];
            if (line.points.empty())
                continue;
            const std::optional<size_t> front = touched_line_at(line.points.front(), i);
            const std::optional<size_t> back = touched_line_at(line.points.back(), i);
            if (!front && !back)
                continue;
            const double len = line.total_length();
            const bool both = front && back;
            const double min_len = both ? m_limits.double_min : m_limits.single_min;
            const double max_len = both ? m_limits.double_max : m_limits.single_max;
            // Too short a line is dropped, one in the middle band only has its touching ends drawn
            // back, and a longer one gets contacts to be hooked or bridged. With one touching end
            // and a spacing of s, the bands part at about 2.15 s and 2.96 s.
            if (len < min_len) {
                line.points.clear();
                line.fitting.clear();
            } else if (len <= max_len) {
                Point& a = line.points.front();
                Point& b = line.points.back();
                if (front)
                    a += hook_offset_point(hook_unit((b - a).to_vec2d()), trim);
                if (back)
                    b += hook_offset_point(hook_unit((a - b).to_vec2d()), trim);
            } else {
                if (front)
                    m_contacts.push_back({*front, i, i, line.points.front(), true,
                                          own_line_on_left(*front, i, line.points.front())});
                if (back)
                    m_contacts.push_back({*back, i, i, line.points.back(), false,
                                          own_line_on_left(*back, i, line.points.back())});
            }
        }
    }

    // A line can be emptied after an earlier one was recorded as touching it. The last contact
    // fills the gap, so i stays where it is to test that one as well.
    void drop_contacts_on_emptied_lines() {
        for (size_t i = 0; i < m_contacts.size();) {
            if (m_lines[m_contacts[i].touched_line].points.empty()) {
                m_contacts[i] = m_contacts.back();
                m_contacts.pop_back();
            } else {
                ++i;
            }
        }
        // Brings contacts on the same side of the same line together, right side first, which is
        // what bridge_and_hook takes as a group.
        std::stable_sort(m_contacts.begin(), m_contacts.end(),
                         [](const LineContact& l, const LineContact& r) {
                             return l.touched_line < r.touched_line ||
                                    (l.touched_line == r.touched_line && !l.on_left && r.on_left);
                         });
    }

    void index_boundary(const ExPolygon& boundary) {
        size_t next = m_n;
        auto add_polygon = [&](const Points& pts) {
            if (pts.empty())
                return;
            // The closing segment goes in first. Numbers start at m_n, which is how hook_reach
            // tells the boundary from a line.
            m_index.insert(HookIndexValue(hook_index_segment(pts.back(), pts.front()), next++));
            for (size_t k = 1; k < pts.size(); ++k)
                m_index.insert(HookIndexValue(hook_index_segment(pts[k - 1], pts[k]), next++));
        };
        add_polygon(boundary.contour.points);
        for (const Polygon& hole : boundary.holes)
            add_polygon(hole.points);
    }

    // Two lines meeting at an angle become one polyline through the
    // midpoint of their touching ends.
    void join_touching_pairs() {
        // From the highest first index down, a line can only have been absorbed by one already
        // handled, so p still stands for itself and only the second line needs slot_of.
        for (auto it = m_touching_pairs.rbegin(); it != m_touching_pairs.rend(); ++it) {
            const size_t p = it->first;
            const size_t r = slot_of(it->second);
            Polyline& P = m_lines[p];
            Polyline& R = m_lines[r];
            if (p == r || P.points.empty() || R.points.empty())
                continue;
            const double dff = squared_distance(P.points.front(), R.points.front());
            const double dfb = squared_distance(P.points.front(), R.points.back());
            const double dbf = squared_distance(P.points.back(), R.points.front());
            const double dbb = squared_distance(P.points.back(), R.points.back());
            const double mf = std::min(dff, dfb);
            const double mb = std::min(dbf, dbb);
            // Turns the lines so that P's back meets R's front. For P (0,0) to (100,0) and R
            // (104,50) to (102,0) the two backs are nearest, so R is reversed, the joint becomes
            // (101,0) and P ends up as (0,0), (101,0), (104,50).
            if (mb > mf) {
                P.reverse_direction();
                if (dfb == mf)
                    R.reverse_direction();
            } else if (dbb == mb) {
                R.reverse_direction();
            }
            Point& joint = P.points.back();
            const Point& rf = R.points.front();
            // Added in 64 bits, since the sum of two coordinates can overflow 32.
            joint = Point(int32_t((int64_t(joint.x) + rf.x) / 2),
                          int32_t((int64_t(joint.y) + rf.y) / 2));
            if (R.points.size() >= 2) {
                // R's second point is left out if it falls on the joint, which would make a
                // zero-length segment.
                const size_t from = R.points[1] == joint ? 2 : 1;
                P.points.insert(P.points.end(), R.points.begin() + ptrdiff_t(from), R.points.end());
                P.extend_fitting_to_end();
            }
            R.points.clear();
            R.fitting.clear();
            m_absorbed_by[r] = p;
        }
    }

    // Re-points the contact's polyline and, while it may still be extended,
    // which end of it the contact is.
    void refresh(LineContact& c) {
        // Needed before a contact is acted on: an earlier join or bridge may have moved its
        // polyline to another slot or reversed it.
        c.polyline = slot_of(c.polyline);
        const Polyline& pl = m_lines[c.polyline];
        if (!c.used && !pl.points.empty())
            c.at_front = c.point == pl.points.front();
    }

    bool usable(const LineContact& c) const {
        return !c.used && !m_lines[c.polyline].points.empty();
    }

    // The line shifted by distance to the contact's side of its touched
    // line, lengthened at both ends.
    Line offset_probe(Line line, const LineContact& contact, double distance) const {
        // (-n.y, n.x) points to the left of the touched line. For a line along +x, a left contact
        // and a distance of 100, the shift is (0,100). The lengthening lets slanted lines still
        // cross the probe when they do so beyond its ends.
        const Vec2d n = hook_unit(m_copies[contact.touched_line]);
        const double s = contact.on_left ? distance : -distance;
        const Point shift(round_toward_zero(-n.y() * s), round_toward_zero(n.x() * s));
        line.a += shift;
        line.b += shift;
        line.lengthen_both_ends(double(round_toward_zero(1.16 * distance)));
        return line;
    }

    // The segment from the polyline's second to its third point counted
    // from the contact's end.
    static Line second_segment_from(const Polyline& pl, bool at_front) {
        // The polyline needs at least three points, which the callers check.
        const size_t n = pl.points.size();
        return at_front ? Line(pl.points[1], pl.points[2])
                        : Line(pl.points[n - 2], pl.points[n - 3]);
    }

    void query_segment(const Point& a, const Point& b) {
        m_hits.clear();
        m_index.query(hook_bgi::intersects(hook_index_segment(a, b)), std::back_inserter(m_hits));
    }

    // How far a hook from ip along dir may run before it comes too near an
    // obstacle or the polyline's own next segment.
    double hook_reach(const Point& ip, const Vec2d& dir, const std::optional<Point>& crossing,
                      const std::optional<Line>& other_hook) const {
        // Each hit gives the distance t along dir at which the hook would cross it, and the
        // smallest one wins. From (0,0) along +x, a line at x = 500 gives 500; at a right angle
        // the full hook offset comes off, so an offset of 150 leaves 350. Boundary segments get no
        // such deduction, and a negative result becomes 0.
        double r = std::min(m_hook_length, m_reach_cap);
        for (const HookIndexValue& v : m_hits) {
            const Vec2d a(hook_bg::get<0, 0>(v.first), hook_bg::get<0, 1>(v.first));
            const Vec2d b(hook_bg::get<1, 0>(v.first), hook_bg::get<1, 1>(v.first));
            const Vec2d ab = b - a;
            const double den = dir.x() * ab.y() - dir.y() * ab.x();
            // Nearly parallel to the hook: there is no crossing to divide for.
            if (std::abs(den) < 1e-12)
                continue;
            double t = ((a.x() - ip.x) * ab.y() - (a.y() - ip.y) * ab.x()) / den;
            if (v.second < m_n) {
                const Vec2d u = hook_unit(ab);
                t -= std::abs(dir.x() * u.y() - u.x() * dir.y()) * m_hook_offset;
            }
            r = std::min(r, t);
        }
        if (crossing) {
            const Vec2d u = hook_unit(*other_hook);
            r = std::min(r, (*crossing - ip).to_vec2d().dot(dir) -
                                std::abs(u.y() * dir.x() - u.x() * dir.y()) * m_hook_offset);
        }
        return std::max(r, 0.);
    }

    // The reach of a hook from ip towards ip + step, the contact's own line
    // not counting as an obstacle.
    double reach_towards(const Point& ip, const Point& step, const Vec2d& dir,
                         const LineContact& contact, const std::optional<Line>& other_hook) {
        query_segment(ip, ip + step);
        // The hook starts on its own line, which would otherwise stop it at length zero.
        std::erase_if(m_hits,
                      [&](const HookIndexValue& v) { return v.second == contact.own_line; });
        std::optional<Point> crossing;
        Point x;
        // The index holds no bends, so the one the polyline may already have is tested separately.
        if (other_hook && other_hook->segment_intersection_point(Line(ip, ip + step), x))
            crossing = x;
        return hook_reach(ip, dir, crossing, other_hook);
    }

    // Turns the contact's end into a short hook running beside the touched
    // line, in the direction with more room.
    void add_line_hook(const LineContact& contact) {
        if (m_hook_length < eps)
            return;
        Point ip;
        // Without a crossing there is nowhere to start the hook from.
        if (!m_copies[contact.own_line].segment_intersection_point(
                offset_probe(m_copies[contact.touched_line], contact, m_line_gap), ip))
            return;
        Polyline& pl = m_lines[contact.polyline];
        std::optional<Line> other_hook;
        if (pl.points.size() >= 3)
            other_hook = second_segment_from(pl, contact.at_front);
        const Vec2d dir = hook_unit(m_copies[contact.touched_line]);
        // The probe reaches past the hook's full length to find lines that lie beyond its end but
        // within the clearance.
        const Point step =
            hook_offset_point(dir, std::min(m_hook_length + 1.16 * m_hook_offset, m_reach_cap));
        const double forward = reach_towards(ip, step, dir, contact, other_hook);
        double length = forward;
        // Backward is tried only if forward falls short, and a negative length stands for it. With
        // 1000 wanted, 300 free ahead and 700 behind, the length is -700.
        if (forward < m_hook_length - eps) {
            const double backward =
                reach_towards(ip, Point(0, 0) - step, Vec2d(-dir), contact, other_hook);
            length = forward > backward ? forward : -backward;
        }
        const Point end = ip + hook_offset_point(dir, length);
        if (contact.at_front) {
            // The end is drawn back to the crossing even when there is no room for a hook; the
            // extra point is added only if it differs.
            pl.points.front() = ip;
            if (end != ip)
                pl.points.insert(pl.points.begin(), end);
        } else {
            pl.points.back() = ip;
            if (end != ip)
                pl.points.push_back(end);
        }
        pl.fitting.clear();
    }

    // Hits on the two lines being linked are expected; any other line or boundary segment blocks
    // the bridge.
    bool bridge_is_free(const Point& first, const Point& second, size_t own_u, size_t own_x) {
        query_segment(first, second);
        return std::none_of(m_hits.begin(), m_hits.end(), [&](const HookIndexValue& v) {
            return v.second != own_u && v.second != own_x;
        });
    }

    void bridge(LineContact& u, LineContact& x, Point first, Point second) {
        if (u.polyline == x.polyline) {
            // Both ends of one polyline: it closes into a loop.
            Polyline& pl = m_lines[u.polyline];
            if (!u.at_front)
                std::swap(first, second);
            // With u's crossing at the front and the partner's at the back, repeating the back
            // point at the front gives second, first, and so on to second: a closed ring.
            pl.points.front() = first;
            pl.points.back() = second;
            pl.points.insert(pl.points.begin(), second);
            pl.fitting.clear();
            x.used = true;
            return;
        }
        const Vec2d n = hook_unit(m_copies[u.touched_line]);
        const double off = u.on_left ? m_hook_offset : -double(m_hook_offset);
        const Point shift = hook_offset_point(Vec2d(-n.y(), n.x()), off);
        // The bridge moved one hook offset further from the touched line. Where it crosses the far
        // segment of a three-point polyline, that segment is cut off, so that it does not run up
        // against the bridge.
        const Line shifted(first + shift, second + shift);
        Polyline& pu = m_lines[u.polyline];
        Polyline& px = m_lines[x.polyline];
        std::optional<Point> cross_u, cross_x;
        Point c;
        if (pu.points.size() == 3 &&
            second_segment_from(pu, u.at_front).segment_intersection_point(shifted, c))
            cross_u = c;
        if (px.points.size() == 3 &&
            second_segment_from(px, x.at_front).segment_intersection_point(shifted, c))
            cross_x = c;
        // u's end must be at the back to be carried on. The crossings above were found first
        // because they depend on at_front. A two-point pu from A and px to B become A, first,
        // second, B.
        if (u.at_front)
            pu.reverse_direction();
        if (cross_u)
            pu.points.front() = *cross_u;
        pu.points.back() = first;
        pu.points.push_back(second);
        if (x.at_front)
            pu.points.insert(pu.points.end(), px.points.begin() + 1, px.points.end());
        else
            pu.points.insert(pu.points.end(), px.points.rbegin() + 1, px.points.rend());
        if (cross_x)
            pu.points.back() = *cross_x;
        pu.fitting.clear();
        px.points.clear();
        px.fitting.clear();
        // The lower slot keeps the result, so forwarding entries point downwards.
        const size_t keep = std::min(u.polyline, x.polyline);
        const size_t gone = std::max(u.polyline, x.polyline);
        if (keep != u.polyline)
            m_lines[keep] = std::move(m_lines[gone]);
        m_absorbed_by[gone] = keep;
        x.used = true;
    }

    // Not divided by the line's length, so values compare only between contacts on the same
    // touched line.
    double projection(const LineContact& c) const {
        const Line& t = m_copies[c.touched_line];
        return c.point.to_vec2d().dot((t.b - t.a).to_vec2d());
    }

    void bridge_and_hook() {
        for (size_t g = 0; g < m_contacts.size();) {
            size_t e = g + 1;
            while (e < m_contacts.size() &&
                   m_contacts[e].touched_line == m_contacts[g].touched_line &&
                   m_contacts[e].on_left == m_contacts[g].on_left)
                ++e;
            std::stable_sort(m_contacts.begin() + ptrdiff_t(g), m_contacts.begin() + ptrdiff_t(e),
                             [this](const LineContact& l, const LineContact& r) {
                                 return projection(l) < projection(r);
                             });
            // A contact alone on its side has no partner, so it can only get a hook.
            if (e - g == 1) {
                LineContact& c = m_contacts[g];
                refresh(c);
                if (usable(c)) {
                    add_line_hook(c);
                    c.used = true;
                }
            } else {
                bridge_group(g, e);
            }
            g = e;
        }
    }

    // Walks the contacts along the line and links each to a neighbour where possible, otherwise
    // gives it a hook. Of three contacts, if the first two are bridged both are used up, so the
    // third finds its neighbour taken and gets a hook.
    void bridge_group(size_t g, size_t e) {
        for (size_t k = g; k < e; ++k) {
            LineContact& u = m_contacts[k];
            u.polyline = slot_of(u.polyline);
            if (u.used || m_lines[u.polyline].points.empty())
                continue;
            refresh(u);
            // The neighbours are refreshed too, since an earlier bridge in this group may have
            // moved or turned their polylines.
            if (k > g)
                refresh(m_contacts[k - 1]);
            if (k + 1 < e)
                refresh(m_contacts[k + 1]);
            size_t xi;
            if (k == g) {
                xi = k + 1;
            } else if (k + 1 == e) {
                xi = k - 1;
            } else {
                const bool prev_ok = usable(m_contacts[k - 1]);
                const bool next_ok = usable(m_contacts[k + 1]);
                if (prev_ok && next_ok) {
                    const double pu = projection(u);
                    xi = std::abs(pu - projection(m_contacts[k - 1])) <=
                                 std::abs(projection(m_contacts[k + 1]) - pu)
                             ? k - 1
                             : k + 1;
                } else {
                    xi = next_ok ? k + 1 : k - 1;
                }
            }
            LineContact& x = m_contacts[xi];
            // Both ends of the bridge lie on the lines' straight copies, one line gap from the
            // touched line. A missing crossing, too long a span or an obstacle leads to a hook
            // instead.
            const Line probe = offset_probe(Line(u.point, x.point), u, m_line_gap);
            Point first, second;
            const bool bridged =
                usable(x) && m_copies[u.own_line].segment_intersection_point(probe, first) &&
                m_copies[x.own_line].segment_intersection_point(probe, second) &&
                squared_distance(first, second) <= m_hook_length_max * m_hook_length_max &&
                bridge_is_free(first, second, u.own_line, x.own_line);
            if (bridged)
                bridge(u, x, first, second);
            else
                add_line_hook(u);
            u.used = true;
        }
    }
};

} // namespace

// Takes the spacing in millimetres and returns distances in units. For a spacing of s units the
// line gap is 0.81 s and the hook offset 0.375 s.
HookLimits hook_limits(double spacing) {
    const double s = spacing / mm_per_unit;
    HookLimits l{};
    l.line_gap = float(s * 0.81);
    l.hook_offset = float(s * 0.5 * 0.75);
    const double cos30 = std::cos(std::numbers::pi / 6.);
    // Leaving out the small epsilon, one touching end gives a minimum of (1.155 + 1.5) * 0.81 s,
    // about 2.15 s, and two give (2.309 + 0.5) * 0.81 s, about 2.28 s. Each maximum is one line
    // gap higher.
    l.single_min = (1. / cos30 + 1.5) * l.line_gap + scaled_geometry_epsilon;
    l.single_max = l.single_min + l.line_gap;
    l.double_min = (2. / cos30 + 0.5) * l.line_gap + scaled_geometry_epsilon;
    l.double_max = l.double_min + l.line_gap;
    return l;
}

Polylines hook_infill_lines(Polylines&& lines, const ExPolygon& boundary, double spacing,
                            double hook_length, double hook_length_max) {
    Polylines owned = std::move(lines);
    // Keeps only the two ends of each line, because merging and contact finding treat lines as
    // straight.
    for (Polyline& pl : owned)
        if (pl.points.size() > 2)
            pl.points.erase(pl.points.begin() + 1, pl.points.end() - 1);
    // Lines without two ends must go before the hooker reads front and back.
    std::erase_if(owned, [](const Polyline& pl) { return pl.points.size() < 2; });
    return LineHooker(owned, spacing, hook_length, hook_length_max).run(boundary);
}

} // namespace Plyvex
