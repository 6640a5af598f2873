#include "engine/seam/SampleGrid.hpp"

#include "engine/seam/PointKdTree.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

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

    std::vector<std::pair<int64_t, Entry>> keyed;
    keyed.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec3f& p = points[i];
        const int64_t key =
            (cell_coordinate(p.x(), 0) * m_counts[1] + cell_coordinate(p.y(), 1)) * m_counts[2] +
            cell_coordinate(p.z(), 2);
        keyed.push_back({key, Entry{uint32_t(i), rank[i]}});
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second.rank) < std::tie(b.first, b.second.rank);
    });
    m_entries.reserve(keyed.size());
    for (const auto& [key, entry] : keyed) {
        if (m_cell_keys.empty() || m_cell_keys.back() != key) {
            m_cell_keys.push_back(key);
            m_cell_begins.push_back(uint32_t(m_entries.size()));
        }
        m_entries.push_back(entry);
    }
    m_cell_keys.push_back(std::numeric_limits<int64_t>::max());
    m_cell_begins.push_back(uint32_t(m_entries.size()));
    // Kept until the seams are placed: without the room the lists grew into.
    m_cell_keys.shrink_to_fit();
    m_cell_begins.shrink_to_fit();
}

int64_t SampleGrid::cell_coordinate(float value, int axis) const {
    // Far outside the grid every cube is out of reach alike.
    const double at = std::floor((double(value) - m_origin[axis]) * m_inverse_cell);
    return int64_t(std::clamp(at, -2., double(m_counts[axis]) + 1.));
}

void SampleGrid::within_radius(const std::vector<Vec3f>& points, const Vec3f& point,
                               std::vector<size_t>& found) const {
    found.clear();
    if (m_entries.empty())
        return;
    const int64_t c[3] = {cell_coordinate(point.x(), 0), cell_coordinate(point.y(), 1),
                          cell_coordinate(point.z(), 2)};
    const int64_t z_first = std::max<int64_t>(c[2] - 1, 0);
    const int64_t z_last = std::min<int64_t>(c[2] + 1, m_counts[2] - 1);
    if (z_first > z_last)
        return;
    // Each hit as its rank above its index, so that sorting puts them in order.
    for (int64_t x = std::max<int64_t>(c[0] - 1, 0); x <= std::min(c[0] + 1, m_counts[0] - 1); ++x)
        for (int64_t y = std::max<int64_t>(c[1] - 1, 0); y <= std::min(c[1] + 1, m_counts[1] - 1);
             ++y) {
            const int64_t column = (x * m_counts[1] + y) * m_counts[2];
            size_t cell = size_t(
                std::lower_bound(m_cell_keys.begin(), m_cell_keys.end() - 1, column + z_first) -
                m_cell_keys.begin());
            for (; m_cell_keys[cell] <= column + z_last; ++cell)
                for (uint32_t e = m_cell_begins[cell]; e < m_cell_begins[cell + 1]; ++e) {
                    const Entry& entry = m_entries[e];
                    if (m_r2 > (point - points[entry.index]).squaredNorm())
                        found.push_back(size_t(entry.rank) << 32 | entry.index);
                }
        }
    std::sort(found.begin(), found.end());
    for (size_t& hit : found)
        hit &= 0xffffffffu;
}

} // namespace Plyvex
