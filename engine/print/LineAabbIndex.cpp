/*
 * Answers nearest-segment, crossing, inside/outside and radius queries over a fixed set of
 * segments. The constructor builds a binary tree of bounding boxes stored in one array, where node
 * k has its children at 2k + 1 and 2k + 2 and a leaf holds the index of its segment. For larger
 * sets it also builds horizontal bands listing the segments by height, which replace the tree walk
 * when counting crossings along a horizontal ray. The inside tests turn those counts into
 * parities, and signed_distance combines them with the nearest-segment search. Queries on an empty
 * index return early, because no nodes exist then.
 */
#include "engine/print/LineAabbIndex.hpp"

#include "engine/geometry/Rounding.hpp"
#include "engine/geometry/SegmentDistance.hpp"
#include "engine/utils/PowerOfTwo.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace Plyvex {

namespace {

// Chooses between the integer grid of Line and the plain doubles of LineD; it matters wherever a
// coordinate is halved, rounded or measured.
template <class LineT>
constexpr bool is_scaled = std::is_same_v<LineT, Line>;

template <class LineT>
using CoordOf = typename LineAabbTraits<LineT>::Coord;
template <class LineT>
using PointOf = typename LineAabbTraits<LineT>::PointT;

template <class LineT>
CoordOf<LineT> px(const PointOf<LineT>& p) {
    return LineAabbTraits<LineT>::x(p);
}
template <class LineT>
CoordOf<LineT> py(const PointOf<LineT>& p) {
    return LineAabbTraits<LineT>::y(p);
}

// Midpoint of the segment on one axis: halved in double and truncated to the
// grid for scaled segments.
template <class LineT>
CoordOf<LineT> centroid(CoordOf<LineT> a, CoordOf<LineT> b) {
    if constexpr (is_scaled<LineT>)
        return integer_halving(a, b);
    else
        return (a + b) * 0.5;
}

// Building reorders these records and leaves the segments in place, so each record carries its
// segment's index along.
template <class Coord>
struct BuildRecord {
    int64_t index;
    LineAabbNodeOf<Coord> box;
    Coord cx, cy;
};

template <class Coord>
void include_box(LineAabbNodeOf<Coord>& into, const LineAabbNodeOf<Coord>& box) {
    into.min_x = std::min(into.min_x, box.min_x);
    into.min_y = std::min(into.min_y, box.min_y);
    into.max_x = std::max(into.max_x, box.max_x);
    into.max_y = std::max(into.max_y, box.max_y);
}

// Builds the subtree of records s to e, both inclusive, at node k. The boxes are folded into the
// bounds the node already holds, so it must be freshly constructed. The vector must not grow
// meanwhile, since a reference into it is held. Three records give a root with records 0 and 1
// under node 1 and record 2 as the leaf at node 2.
template <class Coord>
void build_node(std::vector<LineAabbNodeOf<Coord>>& nodes, std::vector<BuildRecord<Coord>>& records,
                size_t k, size_t s, size_t e) {
    LineAabbNodeOf<Coord>& node = nodes[k];
    if (s == e) {
        node = records[s].box;
        node.index = records[s].index;
        return;
    }
    for (size_t i = s; i <= e; ++i)
        include_box(node, records[i].box);
    node.index = LineAabbNodeOf<Coord>::inner;
    // Splitting across the longer side keeps the child boxes compact, so queries can skip more of
    // them.
    const bool split_y =
        double(node.max_y) - double(node.min_y) > double(node.max_x) - double(node.min_x);
    const size_t m = (s + e) / 2;
    // Only the median has to be in place, so a partial ordering is enough. The left half includes
    // the median, and with s < e neither half is empty: every inner node has two children.
    std::nth_element(records.begin() + ptrdiff_t(s), records.begin() + ptrdiff_t(m),
                     records.begin() + ptrdiff_t(e) + 1,
                     [split_y](const BuildRecord<Coord>& l, const BuildRecord<Coord>& r) {
                         return split_y ? l.cy < r.cy : l.cx < r.cx;
                     });
    build_node(nodes, records, 2 * k + 1, s, m);
    build_node(nodes, records, 2 * k + 2, m + 1, e);
}

template <class Coord, class P>
bool contains(const LineAabbNodeOf<Coord>& n, P x, P y) {
    return x >= n.min_x && x <= n.max_x && y >= n.min_y && y <= n.max_y;
}

// Squared distance from (px, py) to the box, 0 inside; for scaled boxes the
// gap on each axis is truncated to an integer as the boxes are.
template <class Coord>
double box_exterior_sq_distance(const LineAabbNodeOf<Coord>& n, double px, double py) {
    auto gap = [](double v, Coord lo, Coord hi) -> double {
        double g = 0;
        if (v < lo)
            g = double(lo) - v;
        else if (v > hi)
            g = v - double(hi);
        // Truncation keeps the gap a lower bound for grid segments, whose distances are measured
        // from the truncated query. With the query at 3.2 and a box starting at 5, the gap 1.8
        // becomes 1, while a leaf measured from 3 is at least 2 away; no nearer segment is pruned.
        if constexpr (std::is_integral_v<Coord>)
            g = std::trunc(g);
        return g;
    };
    const double dx = gap(px, n.min_x, n.max_x);
    const double dy = gap(py, n.min_y, n.max_y);
    return dx * dx + dy * dy;
}

// State of one nearest-segment walk. It refers to the index's vectors and is meant to live only as
// long as the query. Box distances use the unrounded query, containment and grid leaves the
// rounded one. best shrinks as the walk goes on and prunes boxes that cannot improve it;
// best_index stays -1 if nothing beats the starting value.
template <class LineT>
struct NearestSearch {
    using Coord = CoordOf<LineT>;
    const std::vector<LineT>& lines;
    const std::vector<LineAabbNodeOf<Coord>>& nodes;
    double px, py;
    // The query on the segments' grid.
    Coord qx, qy;
    int64_t best_index = -1;
    Vec2d best_point = Vec2d::Zero();
    double best = std::numeric_limits<double>::infinity();

    double leaf_distance(const LineT& line, Vec2d& foot) const {
        if constexpr (is_scaled<LineT>) {
            Point f;
            const double d = line_foot_point_sq_distance(line, Point(qx, qy), f);
            foot = f.to_vec2d();
            return d;
        } else {
            return segmentd_foot_point_sq_distance(line, Vec2d(px, py), foot);
        }
    }

    void visit(size_t k) {
        const LineAabbNodeOf<Coord>& node = nodes[k];
        if (node.index >= 0) {
            Vec2d foot;
            const double d = leaf_distance(lines[size_t(node.index)], foot);
            // The strict comparison keeps the first segment found among equally near ones, so the
            // visiting order decides ties.
            if (d < best) {
                best = d;
                best_index = node.index;
                best_point = foot;
            }
            return;
        }
        const size_t l = 2 * k + 1, r = 2 * k + 2;
        bool seen_l = false, seen_r = false;
        // Children holding the query go first, as they are likely to give a small bound early;
        // both are entered if both hold it.
        if (contains(nodes[l], qx, qy)) {
            visit(l);
            seen_l = true;
        }
        if (contains(nodes[r], qx, qy)) {
            visit(r);
            seen_r = true;
        }
        const double dl = box_exterior_sq_distance(nodes[l], px, py);
        const double dr = box_exterior_sq_distance(nodes[r], px, py);
        // The nearer child goes first, the right one on a tie, and the other is tested against the
        // bound that visit may have lowered.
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
template <class Coord>
CrossingCounts leaf_crossings(Coord pa, Coord pb, Coord ua, Coord ub, Coord va, Coord vb) {
    // The range is half open: the lower end counts, the upper does not. A ray at height 5 through
    // the joint of segments 0 to 5 and 5 to 9 counts only the second, while a peak at 5 counts for
    // neither, so parity holds. A segment parallel to the ray never counts.
    if (pb < std::min(ub, vb) || pb >= std::max(ub, vb))
        return {0, 0};
    if (pa > std::max(ua, va))
        return {0, 1};
    if (pa < std::min(ua, va))
        return {1, 0};
    // Only reached when the point lies within the segment's extent along the ray, so the crossing
    // must be computed. For a segment from (0, 0) to (10, 10) and pb = 5 it is at 5: pa = 4 gives
    // {1, 0}, pa = 5 lies on the segment and gives {-1, -1}.
    const double s =
        (double(pb) - double(ub)) / (double(vb) - double(ub)) * (double(va) - double(ua)) +
        double(ua);
    if (double(pa) < s)
        return {1, 0};
    if (double(pa) == s)
        return {-1, -1};
    return {0, 1};
}

// Counts crossings ahead of the point (first) and behind it (second) in one walk. The vertical
// case swaps the axes and shares the leaf code.
template <bool Horizontal, class LineT>
CrossingCounts ray_crossings(const std::vector<LineT>& lines,
                             const std::vector<LineAabbNodeOf<CoordOf<LineT>>>& nodes, size_t k,
                             CoordOf<LineT> x, CoordOf<LineT> y) {
    const auto& node = nodes[k];
    if (node.index >= 0) {
        const LineT& s = lines[size_t(node.index)];
        const auto ax = px<LineT>(s.a), ay = py<LineT>(s.a), bx = px<LineT>(s.b),
                   by = py<LineT>(s.b);
        return Horizontal ? leaf_crossings(x, y, ax, ay, bx, by)
                          : leaf_crossings(y, x, ay, ax, by, bx);
    }
    CrossingCounts sum{0, 0};
    for (size_t c : {2 * k + 1, 2 * k + 2}) {
        const auto& child = nodes[c];
        // Only the extent across the ray can rule out a child; along the ray both directions are
        // counted, so no box is too far away.
        const bool within = Horizontal ? y >= child.min_y && y <= child.max_y
                                       : x >= child.min_x && x <= child.max_x;
        if (!within)
            continue;
        const CrossingCounts r = ray_crossings<Horizontal>(lines, nodes, c, x, y);
        // One segment through the point settles the whole query, so the marker is passed straight
        // up.
        if (r.first < 0 || r.second < 0)
            return {-1, -1};
        sum.first += r.first;
        sum.second += r.second;
    }
    return sum;
}

// -1 inside (both odd), 1 outside (both even), 0 on a segment or mixed.
int parity_sign(const CrossingCounts& c) {
    if (c.first < 0 || c.second < 0)
        return 0;
    if (c.first % 2 == 1 && c.second % 2 == 1)
        return -1;
    if (c.first % 2 == 0 && c.second % 2 == 0)
        return 1;
    return 0;
}

// Fewer segments than this walk the tree as fast as a band is read.
constexpr size_t bands_min_segments = 32;
// Bands are given up when they would list the segments more often than this
// on average (long segments across many bands).
constexpr size_t band_entries_per_segment_max = 8;

} // namespace

template <class LineT>
int64_t LineAabbIndex<LineT>::RayBands::band_of(double y) const {
    // Monotonic in y, so a segment listed from the band of its lower end to
    // that of its upper end is in the band of every height between.
    const double at = std::floor((y - origin) * inverse_height);
    // With count bands over the height, first has count + 2 entries, and the clamp allows bands 0
    // to count; the extra one takes the top edge. So first must be sized before this is called.
    return int64_t(std::clamp(at, 0., double(first.size() - 2)));
}

template <class LineT>
void LineAabbIndex<LineT>::build_ray_bands() {
    // Fills the bands by counting, summing and placing, into two flat arrays. Every early return
    // leaves m_bands without bands, and horizontal_crossings then walks the tree. Needs the
    // finished tree, because the height range comes from the root box.
    const size_t n = m_lines.size();
    // The second test guarantees that the largest accepted number of entries still fits the 32-bit
    // offsets.
    if (n < bands_min_segments ||
        n > size_t(std::numeric_limits<uint32_t>::max()) / band_entries_per_segment_max)
        return;
    const Node& root = m_nodes[0];
    const double low = double(root.min_y), high = double(root.max_y);
    // Segments all at one height would make the division below divide by zero.
    if (!(high > low))
        return;
    const size_t count = n / 2;
    RayBands bands;
    bands.origin = low;
    bands.inverse_height = double(count) / (high - low);
    bands.first.assign(count + 2, 0);
    std::vector<std::pair<int64_t, int64_t>> spans(n);
    size_t entries = 0;
    for (size_t i = 0; i < n; ++i) {
        const double ay = double(py<LineT>(m_lines[i].a)), by = double(py<LineT>(m_lines[i].b));
        spans[i] = {bands.band_of(std::min(ay, by)), bands.band_of(std::max(ay, by))};
        entries += size_t(spans[i].second - spans[i].first + 1);
        if (entries > band_entries_per_segment_max * n)
            return;
        // Counted one place further on, so that the running sum turns counts into start offsets:
        // counts 2, 0, 3 become 0, 2, 2, 5, and band 2 reads entries 2 to 4.
        for (int64_t b = spans[i].first; b <= spans[i].second; ++b)
            ++bands.first[size_t(b) + 1];
    }
    for (size_t b = 1; b < bands.first.size(); ++b)
        bands.first[b] += bands.first[b - 1];
    bands.segments.resize(entries);
    // A moving write position per band; first itself must keep the starts for the queries.
    std::vector<uint32_t> fill(bands.first.begin(), bands.first.end() - 1);
    for (size_t i = 0; i < n; ++i)
        for (int64_t b = spans[i].first; b <= spans[i].second; ++b)
            bands.segments[fill[size_t(b)]++] = uint32_t(i);
    m_bands = std::move(bands);
}

template <class LineT>
LineAabbIndex<LineT>::LineAabbIndex(std::vector<LineT> segments) : m_lines(std::move(segments)) {
    if (m_lines.empty())
        return;
    std::vector<BuildRecord<Coord>> records;
    records.reserve(m_lines.size());
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const LineT& l = m_lines[i];
        const Coord ax = px<LineT>(l.a), ay = py<LineT>(l.a), bx = px<LineT>(l.b),
                    by = py<LineT>(l.b);
        BuildRecord<Coord> r;
        r.index = int64_t(i);
        r.box.min_x = std::min(ax, bx);
        r.box.min_y = std::min(ay, by);
        r.box.max_x = std::max(ax, bx);
        r.box.max_y = std::max(ay, by);
        r.cx = centroid<LineT>(ax, bx);
        r.cy = centroid<LineT>(ay, by);
        records.push_back(r);
    }
    // Halving a range rounds up at most to the next smaller power of two, so the tree never gets
    // deeper than the full tree of this size. Three segments round up to 4 and get 7 nodes, of
    // which 5 are used.
    m_nodes.resize(2 * round_up_to_power_of_two(m_lines.size()) - 1);
    build_node(m_nodes, records, 0, 0, records.size() - 1);
    build_ray_bands();
}

template <class LineT>
double LineAabbIndex<LineT>::closest_line(double qx, double qy, int64_t& index,
                                          Vec2d& closest) const {
    return closest_line_within(qx, qy, std::numeric_limits<double>::infinity(), index, closest);
}

// Returns the squared distance, or -1 with index -1 and closest untouched when nothing lies
// strictly nearer than the radius. A segment at distance 5 is not found with sq_radius 25.
template <class LineT>
double LineAabbIndex<LineT>::closest_line_within(double qx, double qy, double sq_radius,
                                                 int64_t& index, Vec2d& closest) const {
    index = -1;
    if (m_nodes.empty() || !(box_exterior_sq_distance(m_nodes[0], qx, qy) < sq_radius))
        return -1;
    Coord gx, gy;
    if constexpr (is_scaled<LineT>) {
        gx = round_toward_zero(qx);
        gy = round_toward_zero(qy);
    } else {
        gx = qx;
        gy = qy;
    }
    // Starting from the bound prunes every box at or beyond it; the walk
    // order is unchanged, so ties resolve as in the unbounded search.
    NearestSearch<LineT> search{m_lines, m_nodes, qx, qy, gx, gy};
    search.best = sq_radius;
    search.visit(0);
    if (search.best_index < 0)
        return -1;
    index = search.best_index;
    closest = search.best_point;
    return search.best;
}

// Every crossing of q with the stored segments, ordered from q.a towards q.b. Touching ends count,
// so passing through a joint of two segments reports both.
template <class LineT>
std::vector<std::pair<typename LineAabbIndex<LineT>::PointT, int64_t>>
LineAabbIndex<LineT>::segment_crossings(const LineT& q) const {
    std::vector<std::pair<PointT, int64_t>> out;
    if (m_nodes.empty())
        return out;
    const Coord qax = px<LineT>(q.a), qay = py<LineT>(q.a), qbx = px<LineT>(q.b),
                qby = py<LineT>(q.b);
    Node qbox;
    qbox.min_x = std::min(qax, qbx);
    qbox.min_y = std::min(qay, qby);
    qbox.max_x = std::max(qax, qbx);
    qbox.max_y = std::max(qay, qby);
    const double dqx = double(qbx) - double(qax), dqy = double(qby) - double(qay);
    auto overlaps = [&qbox](const Node& n) {
        return n.min_x <= qbox.max_x && n.max_x >= qbox.min_x && n.min_y <= qbox.max_y &&
               n.max_y >= qbox.min_y;
    };
    auto walk = [&](auto&& self, size_t k) -> void {
        const Node& node = m_nodes[k];
        if (node.index >= 0) {
            const LineT& s = m_lines[size_t(node.index)];
            const double sax = double(px<LineT>(s.a)), say = double(py<LineT>(s.a));
            const double dsx = double(px<LineT>(s.b)) - sax, dsy = double(py<LineT>(s.b)) - say;
            const double wx = double(qax) - sax, wy = double(qay) - say;
            const double den = dsy * dqx - dsx * dqy;
            // Parallel segments are skipped, so overlapping collinear ones report no point.
            if (std::abs(den) < 0.0001)
                return;
            // t runs along the query and u along the stored segment. For a query from (0, 0) to
            // (10, 0) and a segment from (4, -3) to (4, 3), den is 60, t is 24 / 60 = 0.4 and u is
            // 30 / 60 = 0.5: they cross at (4, 0).
            const double t = (dsx * wy - dsy * wx) / den;
            const double u = (wy * dqx - wx * dqy) / den;
            if (t >= 0 && t <= 1 && u >= 0 && u <= 1) {
                if constexpr (is_scaled<LineT>)
                    out.emplace_back(
                        Point(round_toward_zero(qax + dqx * t), round_toward_zero(qay + dqy * t)),
                        node.index);
                else
                    out.emplace_back(Vec2d(qax + dqx * t, qay + dqy * t), node.index);
            }
            return;
        }
        for (size_t c : {2 * k + 1, 2 * k + 2})
            if (overlaps(m_nodes[c]))
                self(self, c);
    };
    if (overlaps(m_nodes[0]))
        walk(walk, 0);
    auto sq = [&q](const PointT& p) {
        const double dx = double(px<LineT>(p)) - double(px<LineT>(q.a));
        const double dy = double(py<LineT>(p)) - double(py<LineT>(q.a));
        return dx * dx + dy * dy;
    };
    // Equal distances by segment index, so that the order never depends on
    // the tree's layout.
    std::sort(out.begin(), out.end(), [&sq](const auto& l, const auto& r) {
        const double dl = sq(l.first), dr = sq(r.first);
        return dl != dr ? dl < dr : l.second < r.second;
    });
    return out;
}

// Crossings to the right (first) and to the left (second) of the point, or -1 in both when it lies
// on a counted segment.
template <class LineT>
CrossingCounts LineAabbIndex<LineT>::horizontal_crossings(const PointT& p) const {
    if (m_nodes.empty())
        return {0, 0};
    const Coord x = px<LineT>(p), y = py<LineT>(p);
    // Below, above or beside every segment (NaN too) the tree is left at once.
    if (m_bands.first.empty() || !(y >= m_nodes[0].min_y && y <= m_nodes[0].max_y))
        return ray_crossings<true>(m_lines, m_nodes, 0, x, y);
    // Every segment whose height range holds y is in the band: the same
    // leaves the tree's walk counts.
    const auto band = size_t(m_bands.band_of(double(y)));
    CrossingCounts sum{0, 0};
    // A band also lists segments that miss this exact height; leaf_crossings returns zeros for
    // them.
    for (uint32_t k = m_bands.first[band]; k < m_bands.first[band + 1]; ++k) {
        const LineT& s = m_lines[m_bands.segments[k]];
        const CrossingCounts r =
            leaf_crossings(x, y, px<LineT>(s.a), py<LineT>(s.a), px<LineT>(s.b), py<LineT>(s.b));
        if (r.first < 0)
            return {-1, -1};
        sum.first += r.first;
        sum.second += r.second;
    }
    return sum;
}

template <class LineT>
CrossingCounts LineAabbIndex<LineT>::vertical_crossings(const PointT& p) const {
    if (m_nodes.empty())
        return {0, 0};
    return ray_crossings<false>(m_lines, m_nodes, 0, px<LineT>(p), py<LineT>(p));
}

// Points found to lie on a segment are not inside. Counts of 1 and 1 mean inside, 2 and 0 outside;
// when the two sides disagree, as with 1 and 2, the vertical ray decides and must be odd both
// ways.
template <class LineT>
bool LineAabbIndex<LineT>::point_inside(const PointT& p) const {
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

// The three-way form: 1 outside, -1 inside, 0 on a segment or undecided by both rays. An empty
// index has everything outside.
template <class LineT>
int LineAabbIndex<LineT>::outside(const PointT& p) const {
    if (m_nodes.empty())
        return 1;
    const CrossingCounts h = horizontal_crossings(p);
    if (h.first < 0 || h.second < 0)
        return 0;
    if (const int sign = parity_sign(h); sign != 0)
        return sign;
    return parity_sign(vertical_crossings(p));
}

// Negative inside, positive outside, infinite for an empty index. For LineD the sign factor may be
// 0, so a point on a segment or with undecided parity gives 0.
template <class LineT>
double LineAabbIndex<LineT>::signed_distance(const PointT& p) const {
    if (m_nodes.empty())
        return std::numeric_limits<double>::infinity();
    int64_t index = -1;
    Vec2d foot;
    const double d =
        std::sqrt(closest_line(double(px<LineT>(p)), double(py<LineT>(p)), index, foot));
    if constexpr (is_scaled<LineT>)
        return point_inside(p) ? -d : d;
    else
        return d * outside(p);
}

// Segments strictly nearer than the radius, in the order the tree is walked rather than by index
// or distance.
template <class LineT>
std::vector<int64_t> LineAabbIndex<LineT>::lines_within(const PointT& p, double sq_radius) const {
    std::vector<int64_t> out;
    if (m_nodes.empty())
        return out;
    const double x = double(px<LineT>(p)), y = double(py<LineT>(p));
    auto leaf_sq = [&](const LineT& s) {
        if constexpr (is_scaled<LineT>) {
            return point_segment_sq_distance(p, s.a, s.b);
        } else {
            Vec2d foot;
            return segmentd_foot_point_sq_distance(s, p, foot);
        }
    };
    auto walk = [&](auto&& self, size_t k) -> void {
        const Node& node = m_nodes[k];
        if (node.index >= 0) {
            if (leaf_sq(m_lines[size_t(node.index)]) < sq_radius)
                out.push_back(node.index);
            return;
        }
        // The marker is tested first, so an unused node's box never enters the distance test.
        for (size_t c : {2 * k + 1, 2 * k + 2})
            if (m_nodes[c].index != Node::empty &&
                box_exterior_sq_distance(m_nodes[c], x, y) < sq_radius)
                self(self, c);
    };
    if (box_exterior_sq_distance(m_nodes[0], x, y) < sq_radius)
        walk(walk, 0);
    return out;
}

// The member bodies are defined only in this source, so other code can link against just the
// segment types instantiated here.
template class LineAabbIndex<Line>;
template class LineAabbIndex<LineD>;

} // namespace Plyvex
