#include "engine/seam/SampleGrid.hpp"

#include "engine/seam/FloatLanes.hpp"
#include "engine/seam/PointKdTree.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Plyvex {

namespace {

// Cubes wider than the radius by more than any rounding of their coordinates,
// so that a point within the radius is never more than one cube away; and at
// first no more than this many along an axis, so that their count stays in
// range.
constexpr double cell_widening = 1.01;
constexpr double cells_per_axis_max = 1 << 20;
// The longest list of hits put in order by insertion.
constexpr size_t insertion_sort_max = 64;
// How much wider the cubes are made while there are more of them than points.
constexpr double cell_growth = 1.25;

// The points are put in the grid's order in this many fixed pieces side by side, then
// merged pairwise: one sort of the 30,000 samples took 2 ms on one thread while the
// other workers of the slicing waited. The keys are distinct, so the order is that of
// one sort whatever the thread count.
constexpr size_t sort_pieces = 8;
static_assert((sort_pieces & (sort_pieces - 1)) == 0, "pieces are merged in pairs");

template <class T>
void sort_in_pieces(std::vector<T>& list) {
    // One thread sorts in place: the merges' second list stayed in its heap, 0.3 MB of
    // elephant100's one-thread peak.
    if (tbb::this_task_arena::max_concurrency() == 1) {
        std::sort(list.begin(), list.end());
        return;
    }
    const size_t n = list.size();
    std::array<size_t, sort_pieces + 1> bound;
    for (size_t k = 0; k <= sort_pieces; ++k)
        bound[k] = n * k / sort_pieces;
    parallel_for_whole(size_t(0), sort_pieces, [&](size_t k) {
        std::sort(list.begin() + std::ptrdiff_t(bound[k]),
                  list.begin() + std::ptrdiff_t(bound[k + 1]));
    });
    std::vector<T> merged(n);
    std::vector<T>* from = &list;
    std::vector<T>* to = &merged;
    for (size_t width = 1; width < sort_pieces; width *= 2) {
        parallel_for_whole(size_t(0), sort_pieces / (2 * width), [&](size_t pair) {
            const size_t first = bound[2 * width * pair];
            const size_t middle = bound[2 * width * pair + width];
            const size_t last = bound[2 * width * (pair + 1)];
            std::merge(from->begin() + std::ptrdiff_t(first),
                       from->begin() + std::ptrdiff_t(middle),
                       from->begin() + std::ptrdiff_t(middle), from->begin() + std::ptrdiff_t(last),
                       to->begin() + std::ptrdiff_t(first));
        });
        std::swap(from, to);
    }
    if (from != &list)
        list = std::move(*from);
}

// `list` with entry i taken from entry from[i], written over its own entries;
// a list without one entry per point is left alone.
template <class T>
void reorder(std::vector<T>& list, const std::vector<uint32_t>& from) {
    if (list.size() != from.size())
        return;
    std::vector<T> moved;
    moved.reserve(from.size());
    for (const uint32_t i : from)
        moved.push_back(list[i]);
    std::copy(moved.begin(), moved.end(), list.begin());
}

} // namespace

SampleGrid::SampleGrid(SurfaceSampleSet& samples, float radius) {
    const std::vector<Vec3f>& points = samples.points;
    if (points.empty() || !(radius > 0))
        return;
    m_r2 = radius * radius;

    // The ranks come from the tree the visibility reads were made against:
    // its walk visits a slot, then its left subtree, then its right one.
    std::vector<uint32_t> rank(points.size());
    {
        PointKdTree<PointListPositions> tree(PointListPositions{&points});
        tree.build(points.size());
        uint32_t next = 0;
        auto number = [&](size_t index, int) {
            rank[index] = next++;
            return KdVisit::Both;
        };
        tree.visit(number);
    }

    Vec3d lo = points.front().cast<double>(), hi = lo;
    for (const Vec3f& p : points) {
        lo = lo.cwiseMin(p.cast<double>());
        hi = hi.cwiseMax(p.cast<double>());
    }
    m_origin = lo;
    const double widest = (hi - lo).maxCoeff();
    double cell = std::max(double(radius) * cell_widening, widest / cells_per_axis_max);
    // No more cubes than points, so that the table of their starts takes no
    // more room than the points' ranks: wider cubes only read more points.
    for (;; cell *= cell_growth) {
        m_inverse_cell = 1. / cell;
        for (int axis = 0; axis < 3; ++axis)
            m_counts[axis] = int64_t(std::floor((hi[axis] - lo[axis]) * m_inverse_cell)) + 1;
        if (m_counts[0] * m_counts[1] * m_counts[2] <= int64_t(points.size()))
            break;
    }

    // Each point as its cube above its rank above its index: sorted, the
    // grid's order.
    std::vector<std::pair<uint32_t, uint64_t>> keyed;
    keyed.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec3f& p = points[i];
        const int64_t key =
            (cell_coordinate(p.x(), 0) * m_counts[1] + cell_coordinate(p.y(), 1)) * m_counts[2] +
            cell_coordinate(p.z(), 2);
        keyed.push_back({uint32_t(key), uint64_t(rank[i]) << 32 | i});
    }
    rank = std::vector<uint32_t>();
    sort_in_pieces(keyed);
    std::vector<uint32_t> from;
    from.reserve(keyed.size());
    m_ranks.reserve(keyed.size());
    const size_t cells = size_t(m_counts[0] * m_counts[1] * m_counts[2]);
    m_cell_begins.reserve(cells + 1);
    for (const auto& [key, rank_index] : keyed) {
        while (m_cell_begins.size() <= key)
            m_cell_begins.push_back(uint32_t(m_ranks.size()));
        m_ranks.push_back(uint32_t(rank_index >> 32));
        from.push_back(uint32_t(rank_index));
    }
    keyed = std::vector<std::pair<uint32_t, uint64_t>>();
    m_cell_begins.resize(cells + 1, uint32_t(m_ranks.size()));

    reorder(samples.points, from);
    reorder(samples.normals, from);
    reorder(samples.source_triangles, from);
}

int64_t SampleGrid::cell_coordinate(float value, int axis) const {
    // Far outside the grid every cube is out of reach alike.
    const double at = std::floor((double(value) - m_origin[axis]) * m_inverse_cell);
    return int64_t(std::clamp(at, -2., double(m_counts[axis]) + 1.));
}

void SampleGrid::within_radius(const std::vector<Vec3f>& points, const Vec3f& point,
                               SampleHits& found) const {
    found.clear();
    if (m_ranks.empty())
        return;
    const int64_t c[3] = {cell_coordinate(point.x(), 0), cell_coordinate(point.y(), 1),
                          cell_coordinate(point.z(), 2)};
    const int64_t z_first = std::max<int64_t>(c[2] - 1, 0);
    const int64_t z_last = std::min<int64_t>(c[2] + 1, m_counts[2] - 1);
    if (z_first > z_last)
        return;
    // Four points are twelve floats, three registers whose lanes hold
    // x y z x, y z x y and z x y z; the query's coordinates likewise.
    static_assert(sizeof(Vec3f) == 3 * sizeof(float));
    const float* const coordinates = reinterpret_cast<const float*>(points.data());
    const float qx = point.x(), qy = point.y(), qz = point.z();
    const Float4 qa = {qx, qy, qz, qx}, qb = {qy, qz, qx, qy}, qc = {qz, qx, qy, qz};
    const Float4 r2 = Float4{} + m_r2;
    const size_t count = points.size();
    // The columns' runs of points first: `found` takes room for all of them
    // and three more, so that every four points tested are written out
    // whether or not they are within, and kept by moving on past those that
    // are. Testing without branching on the outcome keeps the branches
    // predictable.
    std::array<std::pair<size_t, size_t>, 9> runs;
    size_t run_count = 0, room = 0;
    for (int64_t x = std::max<int64_t>(c[0] - 1, 0); x <= std::min(c[0] + 1, m_counts[0] - 1); ++x)
        for (int64_t y = std::max<int64_t>(c[1] - 1, 0); y <= std::min(c[1] + 1, m_counts[1] - 1);
             ++y) {
            // A column's cubes in reach are neighbours in the grid's order, so
            // their points are one run.
            const size_t column = size_t((x * m_counts[1] + y) * m_counts[2]);
            const size_t first = m_cell_begins[column + size_t(z_first)];
            const size_t end = m_cell_begins[column + size_t(z_last) + 1];
            runs[run_count++] = {first, end};
            room += end - first;
        }
    found.resize(room + 3);
    size_t* const out = found.data();
    const uint32_t* const ranks = m_ranks.data();
    size_t kept = 0;
    // Each hit as its rank above its index, so that sorting puts them in order.
    const auto key = [&](size_t i) { return size_t(ranks[i]) << 32 | i; };
    for (size_t r = 0; r < run_count; ++r) {
        auto [i, end] = runs[r];
        for (; i < end && i + 4 <= count; i += 4) {
            const float* const at = coordinates + 3 * i;
            const Float4 a = qa - load_float4(at);
            const Float4 b = qb - load_float4(at + 4);
            const Float4 d = qc - load_float4(at + 8);
            const Float4 sa = a * a, sb = b * b, sd = d * d;
            // The squares of each point's x, y and z, summed as
            // Vec3f::squaredNorm sums them: x, then y and z together.
            const Float4 xs = __builtin_shufflevector(__builtin_shufflevector(sa, sb, 0, 3, 6, 7),
                                                      sd, 0, 1, 2, 5);
            const Float4 ys = __builtin_shufflevector(__builtin_shufflevector(sa, sb, 1, 4, 7, 7),
                                                      sd, 0, 1, 2, 6);
            const Float4 zs = __builtin_shufflevector(__builtin_shufflevector(sa, sb, 2, 5, 5, 5),
                                                      sd, 0, 1, 4, 7);
            unsigned within = unsigned(lane_mask(r2 > xs + (ys + zs)));
            if (end - i < 4)
                within &= (1u << (end - i)) - 1;
            for (size_t k = 0; k < 4; ++k) {
                out[kept] = key(i + k);
                kept += (within >> k) & 1;
            }
        }
        // The list's last few points, one by one.
        for (; i < end; ++i) {
            out[kept] = key(i);
            kept += m_r2 > (point - points[i]).squaredNorm();
        }
    }
    found.resize(kept);
    // In rank order. Each cube's points are in it already: an insertion sort
    // moves each hit only past those of the cubes before it that rank above,
    // and misses far fewer branches than a general sort of a few dozen; a
    // longer list is sorted as any.
    if (kept > insertion_sort_max) {
        std::sort(found.begin(), found.end());
    } else {
        for (size_t a = 1; a < kept; ++a) {
            const size_t hit = out[a];
            size_t b = a;
            for (; b > 0 && out[b - 1] > hit; --b)
                out[b] = out[b - 1];
            out[b] = hit;
        }
    }
    for (size_t& hit : found)
        hit &= 0xffffffffu;
}

} // namespace Plyvex
