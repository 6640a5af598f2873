// Prim's minimum spanning tree over node positions.

#include "engine/support/tree/MinimumSpanningTree.hpp"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Hilbert_sort_2.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace Plyvex {
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<uint32_t, Kernel>;
using DataStructure =
    CGAL::Triangulation_data_structure_2<VertexBase, CGAL::Triangulation_face_base_2<Kernel>>;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel, DataStructure>;

// From this many points on, the tree is searched over the Delaunay edges
// rather than over every pair: the triangulation costs some 4,000
// instructions a point, the pairs some 20 a point for each point, so the two
// break even near 220 points.
constexpr size_t delaunay_from = 250;

// An edge this long or shorter (squared mm) is told from any longer one by
// the rounded squared lengths: their error stays under half a square
// nanometre, and lengths of whole nanometres that differ differ by one at
// least. A longer step of the tree is checked against every pair.
constexpr double exact_step_squared_mm = 400.;

// The squared distance (mm) between two points, as each step compares it.
double squared_mm(double ax, double ay, double bx, double by) {
    const double dx = (ax - bx) * 1e-6;
    const double dy = (ay - by) * 1e-6;
    return dx * dx + dy * dy;
}

// The Delaunay neighbours of each point, by index: [first[i], first[i + 1])
// of `to`.
struct Neighbours {
    std::vector<uint32_t> first;
    std::vector<uint32_t> to;
};

Neighbours delaunay_neighbours(const Points& points) {
    const size_t n = points.size();
    std::vector<Kernel::Point_2> at;
    at.reserve(n);
    for (const Point& p : points)
        at.emplace_back(double(p.x), double(p.y));
    // Inserted along a Hilbert curve, each next to the one before.
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i)
        order[i] = i;
    using Traits =
        CGAL::Spatial_sort_traits_adapter_2<Kernel,
                                            CGAL::Pointer_property_map<Kernel::Point_2>::type>;
    CGAL::Hilbert_sort_2<Traits, CGAL::Hilbert_sort_median_policy>(
        Traits(CGAL::make_property_map(at)))(order.begin(), order.end());
    Delaunay triangulation;
    Delaunay::Vertex_handle hint;
    for (const uint32_t i : order) {
        hint = triangulation.insert(
            at[i], hint == Delaunay::Vertex_handle() ? Delaunay::Face_handle() : hint->face());
        hint->info() = i;
    }
    Neighbours result;
    result.first.assign(n + 1, 0);
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (auto e = triangulation.finite_edges_begin(); e != triangulation.finite_edges_end(); ++e) {
        const uint32_t a = e->first->vertex(Delaunay::cw(e->second))->info();
        const uint32_t b = e->first->vertex(Delaunay::ccw(e->second))->info();
        edges.emplace_back(a, b);
        ++result.first[a + 1];
        ++result.first[b + 1];
    }
    for (size_t i = 1; i <= n; ++i)
        result.first[i] += result.first[i - 1];
    result.to.resize(result.first[n]);
    std::vector<uint32_t> filled(result.first.begin(), result.first.end() - 1);
    for (const auto& [a, b] : edges) {
        result.to[filled[a]++] = b;
        result.to[filled[b]++] = a;
    }
    return result;
}

// Points in blocks of nearby ones (along a Morton curve), each block with
// its box, so that the pairs of two far blocks can be passed over at once.
struct PointBlocks {
    static constexpr size_t block_size = 16;
    // Input places, block after block.
    std::vector<uint32_t> members;
    // Per block: its box {min x, min y, max x, max y}.
    std::vector<std::array<int32_t, 4>> boxes;

    PointBlocks(const Points& points, std::vector<uint32_t> places) : members(std::move(places)) {
        if (members.empty())
            return;
        int64_t x0 = points[members[0]].x, y0 = points[members[0]].y;
        for (const uint32_t i : members) {
            x0 = std::min<int64_t>(x0, points[i].x);
            y0 = std::min<int64_t>(y0, points[i].y);
        }
        const auto spread = [](uint64_t v) {
            v &= 0xffffffffull;
            v = (v | (v << 16)) & 0x0000ffff0000ffffull;
            v = (v | (v << 8)) & 0x00ff00ff00ff00ffull;
            v = (v | (v << 4)) & 0x0f0f0f0f0f0f0f0full;
            v = (v | (v << 2)) & 0x3333333333333333ull;
            v = (v | (v << 1)) & 0x5555555555555555ull;
            return v;
        };
        std::vector<std::pair<uint64_t, uint32_t>> keyed;
        keyed.reserve(members.size());
        for (const uint32_t i : members)
            keyed.emplace_back(
                spread(uint64_t(points[i].x - x0)) | (spread(uint64_t(points[i].y - y0)) << 1), i);
        std::sort(keyed.begin(), keyed.end());
        for (size_t j = 0; j < keyed.size(); ++j)
            members[j] = keyed[j].second;
        for (size_t first = 0; first < members.size(); first += block_size) {
            const Point& p = points[members[first]];
            std::array<int32_t, 4> box{p.x, p.y, p.x, p.y};
            for (size_t j = first; j < std::min(first + block_size, members.size()); ++j) {
                const Point& q = points[members[j]];
                box = {std::min(box[0], q.x), std::min(box[1], q.y), std::max(box[2], q.x),
                       std::max(box[3], q.y)};
            }
            boxes.push_back(box);
        }
    }
};

// The pair Prim's plain step takes over all pairs: the least squared
// length, then the first open point, then the tree point that joined
// first. `bound` is the squared length of a pair known. The rounded length
// only grows with each coordinate's distance, so a pair of blocks whose
// boxes lie farther apart than the best so far holds no pair that wins.
std::pair<uint32_t, uint32_t> nearest_open_pair(const Points& points,
                                                const std::vector<char>& in_tree,
                                                const std::vector<uint32_t>& tree, double bound) {
    std::vector<uint32_t> open;
    open.reserve(points.size() - tree.size());
    for (uint32_t k = 0; k < points.size(); ++k)
        if (!in_tree[k])
            open.push_back(k);
    // The place of each point in the tree's join order.
    std::vector<uint32_t> joined(points.size(), 0);
    for (uint32_t t = 0; t < tree.size(); ++t)
        joined[tree[t]] = t;
    const PointBlocks open_blocks(points, std::move(open));
    const PointBlocks tree_blocks(points, tree);
    double nearest = bound;
    // Places beyond any: the first pair found at `bound` is taken.
    uint32_t chosen = uint32_t(points.size()), tree_end = 0, tree_place = uint32_t(tree.size());
    const auto gap = [](int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
        return b0 > a1 ? double(int64_t(b0) - a1) : a0 > b1 ? double(int64_t(a0) - b1) : 0.;
    };
    for (size_t ob = 0; ob < open_blocks.boxes.size(); ++ob) {
        const std::array<int32_t, 4>& obox = open_blocks.boxes[ob];
        for (size_t tb = 0; tb < tree_blocks.boxes.size(); ++tb) {
            const std::array<int32_t, 4>& tbox = tree_blocks.boxes[tb];
            if (squared_mm(gap(obox[0], obox[2], tbox[0], tbox[2]),
                           gap(obox[1], obox[3], tbox[1], tbox[3]), 0, 0) > nearest)
                continue;
            const size_t o_end =
                std::min((ob + 1) * PointBlocks::block_size, open_blocks.members.size());
            const size_t t_end =
                std::min((tb + 1) * PointBlocks::block_size, tree_blocks.members.size());
            for (size_t i = ob * PointBlocks::block_size; i < o_end; ++i) {
                const uint32_t k = open_blocks.members[i];
                const double kx = double(points[k].x), ky = double(points[k].y);
                for (size_t j = tb * PointBlocks::block_size; j < t_end; ++j) {
                    const uint32_t t = tree_blocks.members[j];
                    const double distance =
                        squared_mm(double(points[t].x), double(points[t].y), kx, ky);
                    if (distance < nearest ||
                        (distance == nearest &&
                         (k < chosen || (k == chosen && joined[t] < tree_place)))) {
                        nearest = distance;
                        chosen = k;
                        tree_end = t;
                        tree_place = joined[t];
                    }
                }
            }
        }
    }
    return {chosen, tree_end};
}

// The open points of Prim's steps by their best distance, the first point
// of equals first: each point once, moved up when it comes nearer. Points
// that join the tree stay until they come up and are dropped then.
class OpenHeap {
public:
    explicit OpenHeap(const std::vector<double>& best) : m_best(best), m_place(best.size(), none) {}

    // The point's distance fell (or it is new).
    void lowered(uint32_t k) {
        if (m_place[k] == none) {
            m_place[k] = uint32_t(m_heap.size());
            m_heap.push_back(k);
        }
        rise(m_place[k]);
    }
    // The nearest point, after those `gone` marks are dropped.
    uint32_t top(const std::vector<char>& gone) {
        while (gone[m_heap.front()])
            pop();
        return m_heap.front();
    }

private:
    static constexpr uint32_t none = std::numeric_limits<uint32_t>::max();
    static constexpr size_t arity = 4;

    bool before(uint32_t a, uint32_t b) const {
        return m_best[a] < m_best[b] || (m_best[a] == m_best[b] && a < b);
    }
    void put(size_t at, uint32_t k) {
        m_heap[at] = k;
        m_place[k] = uint32_t(at);
    }
    void rise(size_t at) {
        const uint32_t k = m_heap[at];
        while (at > 0) {
            const size_t up = (at - 1) / arity;
            if (!before(k, m_heap[up]))
                break;
            put(at, m_heap[up]);
            at = up;
        }
        put(at, k);
    }
    void pop() {
        m_place[m_heap.front()] = none;
        const uint32_t k = m_heap.back();
        m_heap.pop_back();
        if (m_heap.empty())
            return;
        size_t at = 0;
        for (;;) {
            const size_t first = at * arity + 1;
            if (first >= m_heap.size())
                break;
            size_t least = first;
            for (size_t c = first + 1; c < std::min(first + arity, m_heap.size()); ++c)
                if (before(m_heap[c], m_heap[least]))
                    least = c;
            if (!before(m_heap[least], k))
                break;
            put(at, m_heap[least]);
            at = least;
        }
        put(at, k);
    }

    const std::vector<double>& m_best;
    std::vector<uint32_t> m_heap;
    std::vector<uint32_t> m_place;
};
} // namespace

MinimumSpanningTree::MinimumSpanningTree(const Points& points) {
    // One point alone has no neighbour, like a point not in the tree.
    if (points.size() < 2)
        return;
    index_edges(points, points.size() >= delaunay_from ? span_delaunay_edges(points)
                                                       : span_all_pairs(points));
}

void MinimumSpanningTree::index_edges(const Points& points, const std::vector<Edge>& edges) {
    const size_t n = points.size();
    m_sorted.reserve(n);
    for (size_t i = 0; i < n; ++i)
        m_sorted.emplace_back(points[i], uint32_t(i));
    std::sort(m_sorted.begin(), m_sorted.end());
    m_first.assign(n + 1, 0);
    for (const auto& [a, b] : edges) {
        ++m_first[a + 1];
        ++m_first[b + 1];
    }
    for (size_t i = 1; i <= n; ++i)
        m_first[i] += m_first[i - 1];
    m_neighbours.resize(m_first[n]);
    std::vector<uint32_t> filled(m_first.begin(), m_first.end() - 1);
    for (const auto& [open_end, tree_end] : edges) {
        m_neighbours[filled[open_end]++] = points[tree_end];
        m_neighbours[filled[tree_end]++] = points[open_end];
    }
}

std::vector<MinimumSpanningTree::Edge>
MinimumSpanningTree::span_all_pairs(const Points& points) const {
    // Points not yet in the tree, in input order: their best squared
    // distance (mm) to the tree and the tree point that gives it. Ties go to
    // the first point. One array per field, so that the pass after each
    // added point runs over plain doubles; a point taken is marked (no
    // coordinate, no distance: it never comes nearer) and the marked ones
    // are closed up behind once they are half of the arrays, keeping the
    // input order.
    size_t size = points.size() - 1;
    std::vector<double> xs(size), ys(size);
    std::vector<double> best(size, std::numeric_limits<double>::infinity());
    std::vector<size_t> index(size), closest(size, 0);
    for (size_t k = 0; k < size; ++k) {
        index[k] = k + 1;
        xs[k] = double(points[k + 1].x);
        ys[k] = double(points[k + 1].y);
    }
    constexpr double taken_mark = std::numeric_limits<double>::quiet_NaN();
    std::vector<Edge> edges;
    edges.reserve(size);
    size_t added = 0;
    for (size_t open = size; open > 0; --open) {
        if (2 * open < size) {
            size_t kept = 0;
            for (size_t k = 0; k < size; ++k)
                if (!std::isnan(xs[k])) {
                    xs[kept] = xs[k];
                    ys[kept] = ys[k];
                    best[kept] = best[k];
                    index[kept] = index[k];
                    closest[kept] = closest[k];
                    ++kept;
                }
            size = kept;
        }
        const double ax = double(points[added].x), ay = double(points[added].y);
        double* const b = best.data();
        size_t* const c = closest.data();
        const double* const x = xs.data();
        const double* const y = ys.data();
        // The distances are brought up to date in blocks of four, each lane
        // keeping its own nearest point (the first of equals), so that no
        // point's step waits on the one before; the nearest of the lanes, the
        // first of equals, is then the first nearest of all.
        constexpr size_t lanes = 4;
        std::array<double, lanes> lane_distance;
        lane_distance.fill(std::numeric_limits<double>::infinity());
        std::array<size_t, lanes> lane_point{};
        const auto update = [&](size_t k, size_t lane) {
            const double distance = squared_mm(ax, ay, x[k], y[k]);
            const bool nearer = distance < b[k];
            b[k] = nearer ? distance : b[k];
            c[k] = nearer ? added : c[k];
            const bool nearest = b[k] < lane_distance[lane];
            lane_distance[lane] = nearest ? b[k] : lane_distance[lane];
            lane_point[lane] = nearest ? k : lane_point[lane];
        };
        size_t k = 0;
        for (; k + lanes <= size; k += lanes)
            for (size_t lane = 0; lane < lanes; ++lane)
                update(k + lane, lane);
        for (; k < size; ++k)
            update(k, k % lanes);
        size_t chosen = 0;
        double chosen_distance = std::numeric_limits<double>::infinity();
        for (size_t lane = 0; lane < lanes; ++lane)
            if (lane_distance[lane] < chosen_distance ||
                (lane_distance[lane] == chosen_distance && lane_point[lane] < chosen)) {
                chosen_distance = lane_distance[lane];
                chosen = lane_point[lane];
            }
        const size_t d = index[chosen];
        edges.emplace_back(uint32_t(d), uint32_t(closest[chosen]));
        xs[chosen] = taken_mark;
        ys[chosen] = taken_mark;
        best[chosen] = std::numeric_limits<double>::infinity();
        added = d;
    }
    return edges;
}

std::vector<MinimumSpanningTree::Edge>
MinimumSpanningTree::span_delaunay_edges(const Points& points) const {
    // The same steps as over all pairs, each open point's best distance
    // taken over its Delaunay neighbours in the tree alone. The shortest
    // edges between the tree and the rest are Delaunay edges: no other
    // point lies on or inside the circle over such an edge (it would be
    // nearer to one of its ends, on one side or the other), so every
    // triangulation has it. A step that finds the nearest point through
    // them finds the point and the tree end the plain step finds, as long
    // as the rounded lengths order the edges as the lengths do.
    const size_t n = points.size();
    const Neighbours neighbours = delaunay_neighbours(points);
    std::vector<double> best(n, std::numeric_limits<double>::infinity());
    std::vector<uint32_t> closest(n, 0);
    std::vector<char> in_tree(n, 0);
    // Tree points in the order they joined, for the checked steps.
    std::vector<uint32_t> tree;
    tree.reserve(n);
    OpenHeap open(best);
    std::vector<Edge> edges;
    edges.reserve(n - 1);
    uint32_t added = 0;
    for (size_t step = 1; step < n; ++step) {
        in_tree[added] = 1;
        tree.push_back(added);
        const double ax = double(points[added].x), ay = double(points[added].y);
        for (uint32_t at = neighbours.first[added]; at < neighbours.first[added + 1]; ++at) {
            const uint32_t k = neighbours.to[at];
            if (in_tree[k])
                continue;
            const double distance = squared_mm(ax, ay, double(points[k].x), double(points[k].y));
            if (distance < best[k]) {
                best[k] = distance;
                closest[k] = added;
                open.lowered(k);
            }
        }
        uint32_t chosen = open.top(in_tree);
        uint32_t tree_end = closest[chosen];
        if (best[chosen] > exact_step_squared_mm) {
            // A long step: its rounded length may tie or pass a pair off the
            // triangulation, so every pair that could be as near decides it.
            const auto [k, t] = nearest_open_pair(points, in_tree, tree, best[chosen]);
            chosen = k;
            tree_end = t;
        }
        edges.emplace_back(chosen, tree_end);
        added = chosen;
    }
    return edges;
}

std::span<const Point> MinimumSpanningTree::adjacent_points(const Point& point) const {
    const auto found = std::lower_bound(
        m_sorted.begin(), m_sorted.end(), point,
        [](const std::pair<Point, uint32_t>& entry, const Point& p) { return entry.first < p; });
    if (found == m_sorted.end() || found->first != point)
        return {};
    const uint32_t at = found->second;
    return std::span<const Point>(m_neighbours).subspan(m_first[at], m_first[at + 1] - m_first[at]);
}

} // namespace Plyvex
