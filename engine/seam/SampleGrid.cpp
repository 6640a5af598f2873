#include "engine/seam/SampleGrid.hpp"

#include "engine/seam/FloatLanes.hpp"
#include "engine/seam/PointKdTree.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace Plyvex {

namespace {

// Cubes wider than the radius by more than any rounding of their coordinates,
// so that a point within the radius is never more than one cube away; and no
// more than this many along an axis, so that keys stay in range.
constexpr double cell_widening = 1.01;
constexpr double cells_per_axis_max = 1 << 20;

} // namespace

SampleGrid::SampleGrid(const std::vector<Vec3f>& points, float radius) {
    if (points.empty() || !(radius > 0))
        return;
    m_r2 = radius * radius;

    // The ranks come from the tree the visibility reads were made against:
    // its walk visits a slot, then its left subtree, then its right one.
    PointKdTree<PointListPositions> tree(PointListPositions{&points});
    tree.build(points.size());
    std::vector<uint32_t> rank(points.size());
    uint32_t next = 0;
    auto number = [&](size_t index, int) {
        rank[index] = next++;
        return KdVisit::Both;
    };
    tree.visit(number);

    Vec3d lo = points.front().cast<double>(), hi = lo;
    for (const Vec3f& p : points) {
        lo = lo.cwiseMin(p.cast<double>());
        hi = hi.cwiseMax(p.cast<double>());
    }
    m_origin = lo;
    const double widest = (hi - lo).maxCoeff();
    const double cell = std::max(double(radius) * cell_widening, widest / cells_per_axis_max);
    m_inverse_cell = 1. / cell;
    for (int axis = 0; axis < 3; ++axis)
        m_counts[axis] = int64_t(std::floor((hi[axis] - lo[axis]) * m_inverse_cell)) + 1;

    // Each point as its rank above its index, the order within a cell.
    std::vector<std::pair<int64_t, uint64_t>> keyed;
    keyed.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec3f& p = points[i];
        const int64_t key =
            (cell_coordinate(p.x(), 0) * m_counts[1] + cell_coordinate(p.y(), 1)) * m_counts[2] +
            cell_coordinate(p.z(), 2);
        keyed.push_back({key, uint64_t(rank[i]) << 32 | i});
    }
    std::sort(keyed.begin(), keyed.end());
    const size_t padded = keyed.size() + 3;
    m_xs.reserve(padded);
    m_ys.reserve(padded);
    m_zs.reserve(padded);
    m_found_keys.reserve(keyed.size());
    for (const auto& [key, found_key] : keyed) {
        if (m_cell_keys.empty() || m_cell_keys.back() != key) {
            m_cell_keys.push_back(key);
            m_cell_begins.push_back(uint32_t(m_found_keys.size()));
        }
        const Vec3f& p = points[found_key & 0xffffffffu];
        m_xs.push_back(p.x());
        m_ys.push_back(p.y());
        m_zs.push_back(p.z());
        m_found_keys.push_back(found_key);
    }
    m_xs.resize(padded);
    m_ys.resize(padded);
    m_zs.resize(padded);
    m_cell_keys.push_back(std::numeric_limits<int64_t>::max());
    m_cell_begins.push_back(uint32_t(m_found_keys.size()));
    // Kept until the seams are placed: without the room the lists grew into.
    m_cell_keys.shrink_to_fit();
    m_cell_begins.shrink_to_fit();
}

int64_t SampleGrid::cell_coordinate(float value, int axis) const {
    // Far outside the grid every cube is out of reach alike.
    const double at = std::floor((double(value) - m_origin[axis]) * m_inverse_cell);
    return int64_t(std::clamp(at, -2., double(m_counts[axis]) + 1.));
}

void SampleGrid::within_radius(const Vec3f& point, std::vector<size_t>& found) const {
    found.clear();
    if (m_found_keys.empty())
        return;
    const int64_t c[3] = {cell_coordinate(point.x(), 0), cell_coordinate(point.y(), 1),
                          cell_coordinate(point.z(), 2)};
    const int64_t z_first = std::max<int64_t>(c[2] - 1, 0);
    const int64_t z_last = std::min<int64_t>(c[2] + 1, m_counts[2] - 1);
    if (z_first > z_last)
        return;
    const Float4 px = Float4{} + point.x(), py = Float4{} + point.y(), pz = Float4{} + point.z();
    const Float4 r2 = Float4{} + m_r2;
    const int64_t* const keys = m_cell_keys.data();
    const int64_t* const keys_end = keys + m_cell_keys.size() - 1;
    for (int64_t x = std::max<int64_t>(c[0] - 1, 0); x <= std::min(c[0] + 1, m_counts[0] - 1); ++x)
        for (int64_t y = std::max<int64_t>(c[1] - 1, 0); y <= std::min(c[1] + 1, m_counts[1] - 1);
             ++y) {
            // A column's cubes in reach are neighbours in the key order, so their
            // points are one run.
            const int64_t column = (x * m_counts[1] + y) * m_counts[2];
            const int64_t* first = std::lower_bound(keys, keys_end, column + z_first);
            const int64_t* last = first;
            while (*last <= column + z_last)
                ++last;
            const uint32_t end = m_cell_begins[size_t(last - keys)];
            for (uint32_t i = m_cell_begins[size_t(first - keys)]; i < end; i += 4) {
                // The squared distance as Vec3f::squaredNorm sums it: x, then y
                // and z together.
                const Float4 dx = px - load_float4(m_xs.data() + i);
                const Float4 dy = py - load_float4(m_ys.data() + i);
                const Float4 dz = pz - load_float4(m_zs.data() + i);
                int within = lane_mask(r2 > dx * dx + (dy * dy + dz * dz));
                if (end - i < 4)
                    within &= (1 << (end - i)) - 1;
                for (; within != 0; within &= within - 1)
                    found.push_back(m_found_keys[i + uint32_t(std::countr_zero(unsigned(within)))]);
            }
        }
    // Sorted by rank, then stripped of it.
    std::sort(found.begin(), found.end());
    for (size_t& hit : found)
        hit &= 0xffffffffu;
}

} // namespace Plyvex
