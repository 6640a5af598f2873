#include "engine/print/LineAabbIndex.hpp"

#include "engine/geometry/Rounding.hpp"
#include "engine/geometry/SegmentDistance.hpp"
#include "engine/utils/PowerOfTwo.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plyvex {

namespace {

struct BuildRecord {
    int64_t index;
    LineAabbNode box;
    Point centroid;
};

void include_box(LineAabbNode& into, const LineAabbNode& box) {
    into.min_x = std::min(into.min_x, box.min_x);
    into.min_y = std::min(into.min_y, box.min_y);
    into.max_x = std::max(into.max_x, box.max_x);
    into.max_y = std::max(into.max_y, box.max_y);
}

void build_node(std::vector<LineAabbNode>& nodes, std::vector<BuildRecord>& records, size_t k,
                size_t s, size_t e) {
    LineAabbNode& node = nodes[k];
    if (s == e) {
        node = records[s].box;
        node.index = records[s].index;
        return;
    }
    for (size_t i = s; i <= e; ++i)
        include_box(node, records[i].box);
    node.index = LineAabbNode::inner;
    const bool split_y = int64_t(node.max_y) - node.min_y > int64_t(node.max_x) - node.min_x;
    const size_t m = (s + e) / 2;
    std::nth_element(records.begin() + ptrdiff_t(s), records.begin() + ptrdiff_t(m),
                     records.begin() + ptrdiff_t(e) + 1,
                     [split_y](const BuildRecord& l, const BuildRecord& r) {
                         return split_y ? l.centroid.y < r.centroid.y : l.centroid.x < r.centroid.x;
                     });
    build_node(nodes, records, 2 * k + 1, s, m);
    build_node(nodes, records, 2 * k + 2, m + 1, e);
}

bool contains(const LineAabbNode& n, const Point& p) {
    return p.x >= n.min_x && p.x <= n.max_x && p.y >= n.min_y && p.y <= n.max_y;
}

// Squared distance from p to the box, 0 inside; per axis the gap is
// truncated to an integer as the boxes are.
double box_exterior_sq_distance(const LineAabbNode& n, double px, double py) {
    auto gap = [](double v, int32_t lo, int32_t hi) -> double {
        if (v < lo)
            return std::trunc(lo - v);
        if (v > hi)
            return std::trunc(v - hi);
        return 0;
    };
    const double dx = gap(px, n.min_x, n.max_x);
    const double dy = gap(py, n.min_y, n.max_y);
    return dx * dx + dy * dy;
}

struct NearestSearch {
    const Lines& lines;
    const std::vector<LineAabbNode>& nodes;
    double px, py;
    Point P;
    int64_t best_index = -1;
    Vec2d best_point = Vec2d::Zero();
    double best = std::numeric_limits<double>::infinity();

    void visit(size_t k) {
        const LineAabbNode& node = nodes[k];
        if (node.index >= 0) {
            Point foot;
            const double d = line_foot_point_sq_distance(lines[size_t(node.index)], P, foot);
            if (d < best) {
                best = d;
                best_index = node.index;
                best_point = foot.to_vec2d();
            }
            return;
        }
        const size_t l = 2 * k + 1, r = 2 * k + 2;
        bool seen_l = false, seen_r = false;
        if (contains(nodes[l], P)) {
            visit(l);
            seen_l = true;
        }
        if (contains(nodes[r], P)) {
            visit(r);
            seen_r = true;
        }
        const double dl = box_exterior_sq_distance(nodes[l], px, py);
        const double dr = box_exterior_sq_distance(nodes[r], px, py);
        if (dr <= dl) {
            if (!seen_r && dr < best)
                visit(r);
            if (!seen_l && dl < best)
                visit(l);
        } else {
            if (!seen_l && dl < best)
                visit(l);
            if (!seen_r && dr < best)
                visit(r);
        }
    }
};

// Counts of one leaf for a ray along the first axis through (pa, pb), given
// the segment's coordinates along that axis (ua, va) and across it (ub, vb).
CrossingCounts leaf_crossings(int32_t pa, int32_t pb, int32_t ua, int32_t ub, int32_t va,
                              int32_t vb) {
    if (pb < std::min(ub, vb) || pb >= std::max(ub, vb))
        return {0, 0};
    if (pa > std::max(ua, va))
        return {0, 1};
    if (pa < std::min(ua, va))
        return {1, 0};
    const double s =
        double(pb - int64_t(ub)) / double(int64_t(vb) - ub) * double(int64_t(va) - ua) + double(ua);
    if (double(pa) < s)
        return {1, 0};
    if (double(pa) == s)
        return {-1, -1};
    return {0, 1};
}

template <bool Horizontal>
CrossingCounts ray_crossings(const Lines& lines, const std::vector<LineAabbNode>& nodes, size_t k,
                             const Point& p) {
    const LineAabbNode& node = nodes[k];
    if (node.index >= 0) {
        const Line& s = lines[size_t(node.index)];
        return Horizontal ? leaf_crossings(p.x, p.y, s.a.x, s.a.y, s.b.x, s.b.y)
                          : leaf_crossings(p.y, p.x, s.a.y, s.a.x, s.b.y, s.b.x);
    }
    CrossingCounts sum{0, 0};
    for (size_t c : {2 * k + 1, 2 * k + 2}) {
        const LineAabbNode& child = nodes[c];
        const bool within = Horizontal ? p.y >= child.min_y && p.y <= child.max_y
                                       : p.x >= child.min_x && p.x <= child.max_x;
        if (!within)
            continue;
        const CrossingCounts r = ray_crossings<Horizontal>(lines, nodes, c, p);
        if (r.first < 0 || r.second < 0)
            return {-1, -1};
        sum.first += r.first;
        sum.second += r.second;
    }
    return sum;
}

} // namespace

LineAabbIndex<Line>::LineAabbIndex(Lines segments) : m_lines(std::move(segments)) {
    if (m_lines.empty())
        return;
    std::vector<BuildRecord> records;
    records.reserve(m_lines.size());
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        BuildRecord r;
        r.index = int64_t(i);
        r.box.min_x = std::min(l.a.x, l.b.x);
        r.box.min_y = std::min(l.a.y, l.b.y);
        r.box.max_x = std::max(l.a.x, l.b.x);
        r.box.max_y = std::max(l.a.y, l.b.y);
        r.centroid = Point(integer_halving(l.a.x, l.b.x), integer_halving(l.a.y, l.b.y));
        records.push_back(r);
    }
    m_nodes.resize(2 * round_up_to_power_of_two(m_lines.size()) - 1);
    build_node(m_nodes, records, 0, 0, records.size() - 1);
}

double LineAabbIndex<Line>::closest_line(double px, double py, int64_t& index,
                                         Vec2d& closest) const {
    index = -1;
    if (m_nodes.empty())
        return std::numeric_limits<double>::infinity();
    NearestSearch search{m_lines, m_nodes, px, py,
                         Point(round_toward_zero(px), round_toward_zero(py))};
    search.visit(0);
    index = search.best_index;
    closest = search.best_point;
    return search.best;
}

std::vector<std::pair<Point, int64_t>> LineAabbIndex<Line>::segment_crossings(const Line& q) const {
    std::vector<std::pair<Point, int64_t>> out;
    if (m_nodes.empty())
        return out;
    LineAabbNode qbox;
    qbox.min_x = std::min(q.a.x, q.b.x);
    qbox.min_y = std::min(q.a.y, q.b.y);
    qbox.max_x = std::max(q.a.x, q.b.x);
    qbox.max_y = std::max(q.a.y, q.b.y);
    const double dqx = double(q.b.x) - q.a.x, dqy = double(q.b.y) - q.a.y;
    auto overlaps = [&qbox](const LineAabbNode& n) {
        return n.min_x <= qbox.max_x && n.max_x >= qbox.min_x && n.min_y <= qbox.max_y &&
               n.max_y >= qbox.min_y;
    };
    auto walk = [&](auto&& self, size_t k) -> void {
        const LineAabbNode& node = m_nodes[k];
        if (node.index >= 0) {
            const Line& s = m_lines[size_t(node.index)];
            const double dsx = double(s.b.x) - s.a.x, dsy = double(s.b.y) - s.a.y;
            const double wx = double(q.a.x) - s.a.x, wy = double(q.a.y) - s.a.y;
            const double den = dsy * dqx - dsx * dqy;
            if (std::abs(den) < 0.0001)
                return;
            const double t = (dsx * wy - dsy * wx) / den;
            const double u = (wy * dqx - wx * dqy) / den;
            if (t >= 0 && t <= 1 && u >= 0 && u <= 1)
                out.emplace_back(
                    Point(round_toward_zero(q.a.x + dqx * t), round_toward_zero(q.a.y + dqy * t)),
                    node.index);
            return;
        }
        for (size_t c : {2 * k + 1, 2 * k + 2})
            if (overlaps(m_nodes[c]))
                self(self, c);
    };
    if (overlaps(m_nodes[0]))
        walk(walk, 0);
    std::stable_sort(out.begin(), out.end(), [&q](const auto& l, const auto& r) {
        return squared_distance(q.a, l.first) < squared_distance(q.a, r.first);
    });
    return out;
}

CrossingCounts LineAabbIndex<Line>::horizontal_crossings(const Point& p) const {
    if (m_nodes.empty())
        return {0, 0};
    return ray_crossings<true>(m_lines, m_nodes, 0, p);
}

CrossingCounts LineAabbIndex<Line>::vertical_crossings(const Point& p) const {
    if (m_nodes.empty())
        return {0, 0};
    return ray_crossings<false>(m_lines, m_nodes, 0, p);
}

bool LineAabbIndex<Line>::point_inside(const Point& p) const {
    if (m_nodes.empty())
        return false;
    auto [right, left] = horizontal_crossings(p);
    if (right < 0 || left < 0)
        return false;
    if ((right % 2) == (left % 2))
        return right % 2 == 1;
    auto [above, below] = vertical_crossings(p);
    if (above < 0 || below < 0)
        return false;
    return above % 2 == 1 && below % 2 == 1;
}

double LineAabbIndex<Line>::signed_distance(const Point& p) const {
    int64_t index = -1;
    Vec2d foot;
    const double d = std::sqrt(closest_line(p.x, p.y, index, foot));
    return point_inside(p) ? -d : d;
}

std::vector<int64_t> LineAabbIndex<Line>::lines_within(const Point& p, double sq_radius) const {
    std::vector<int64_t> out;
    if (m_nodes.empty())
        return out;
    const double px = p.x, py = p.y;
    auto walk = [&](auto&& self, size_t k) -> void {
        const LineAabbNode& node = m_nodes[k];
        if (node.index >= 0) {
            const Line& s = m_lines[size_t(node.index)];
            if (point_segment_sq_distance(p, s.a, s.b) < sq_radius)
                out.push_back(node.index);
            return;
        }
        for (size_t c : {2 * k + 1, 2 * k + 2})
            if (m_nodes[c].index != LineAabbNode::empty &&
                box_exterior_sq_distance(m_nodes[c], px, py) < sq_radius)
                self(self, c);
    };
    if (box_exterior_sq_distance(m_nodes[0], px, py) < sq_radius)
        walk(walk, 0);
    return out;
}

} // namespace Plyvex
