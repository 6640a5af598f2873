/*
 * Samples overhang areas and tracks which samples still lack support. The constructor collects the
 * points, sorts them roughly from the boundary inward, then sets up a flag per sample and a cell
 * grid that finds samples by position. Both refer to indices into m_samples, so the sort has to
 * come first and the order must not change afterwards. next_unsupported yields the lowest open
 * index, and mark_supported closes a served index together with samples near the new leaf.
 */
#include "engine/fill/LightningSamples.hpp"

#include "engine/fill/ScanLines.hpp"
#include "engine/geometry/Line.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/SegmentDistance.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Plyvex::FillLightning {

namespace {

constexpr size_t sample_sort_run = 32;

// Scatters the samples of one band: (31x + y + 85529) mod 191, taken on the
// 32-bit value as it wraps.
uint64_t sample_scatter_hash(const Point& p) {
    // The offset 2759 on x supplies the constant, as 2759 * 31 = 85529; the point (0,0) hashes to
    // 85529 mod 191 = 152. The sum is then read as signed and widened, so negative values give
    // another remainder than the plain 32-bit value would.
    const uint32_t wrapped = (uint32_t(p.x) + 2759u) * 31u + uint32_t(p.y);
    return uint64_t(int64_t(int32_t(wrapped))) % 191u;
}

double sample_boundary_distance_sq(const Point& p, const ExPolygon& piece) {
    double best = std::numeric_limits<double>::max();
    const auto ring = [&](const Polygon& polygon) {
        const Points& pts = polygon.points;
        if (pts.size() < 3)
            return;
        Point foot;
        for (size_t i = 0; i < pts.size(); ++i) {
            const Point& a = i == 0 ? pts.back() : pts[i - 1];
            best = std::min(best, line_foot_point_sq_distance(Line(a, pts[i]), p, foot));
        }
    };
    ring(piece.contour);
    for (const Polygon& hole : piece.holes)
        ring(hole);
    return best;
}

} // namespace

// Not a transitive order: with radius 10 and boundary distances 0, 8 and 16, the first and last
// compare by distance but both neighbouring pairs by hash. It therefore does not meet what
// std::sort demands of a comparison.
bool lightning_sample_before(const SamplePoint& a, const SamplePoint& b, int32_t radius) {
    const int64_t diff = std::abs(int64_t(b.boundary_distance) - a.boundary_distance);
    if (diff > radius)
        return a.boundary_distance < b.boundary_distance;
    return sample_scatter_hash(a.position) < sample_scatter_hash(b.position);
}

// A stable merge sort over insertion-sorted runs of 32. As the comparison is not transitive, the
// result depends on which pairs are compared, so another run length or merge pattern can change
// the order. With 70 samples, the first pass merges 0-31 with 32-63 and copies 64-69; the second
// merges the rest.
void lightning_sample_sort(std::vector<SamplePoint>& samples, int32_t radius) {
    const auto before = [radius](const SamplePoint& a, const SamplePoint& b) {
        return lightning_sample_before(a, b, radius);
    };
    const size_t n = samples.size();
    for (size_t start = 0; start < n; start += sample_sort_run) {
        const size_t end = std::min(n, start + sample_sort_run);
        for (size_t i = start + 1; i < end; ++i) {
            const SamplePoint value = samples[i];
            size_t j = i;
            for (; j > start && before(value, samples[j - 1]); --j)
                samples[j] = samples[j - 1];
            samples[j] = value;
        }
    }
    std::vector<SamplePoint> buffer(n);
    for (size_t width = sample_sort_run; width < n; width *= 2) {
        for (size_t left = 0; left < n; left += 2 * width) {
            const size_t mid = std::min(n, left + width);
            const size_t right = std::min(n, left + 2 * width);
            size_t i = left, j = mid, k = left;
            while (i < mid && j < right)
                buffer[k++] = before(samples[j], samples[i]) ? samples[j++] : samples[i++];
            while (i < mid)
                buffer[k++] = samples[i++];
            while (j < right)
                buffer[k++] = samples[j++];
        }
        samples.swap(buffer);
    }
}

UnsupportedSamples::UnsupportedSamples(int32_t radius, const BoundingBox& outline_box,
                                       const Polygons& overhang)
    : m_cell_size(radius / 6), m_support_radius(radius),
      m_support_radius_sq(int64_t(radius) * radius), m_outline_box(outline_box) {
    // A radius below 6 gives a cell size of 0, by which to_cell would divide.
    if (m_cell_size <= 0 || overhang.empty())
        return;
    const BoundingBox overhang_box = extents_of_polygons(overhang);
    const ExPolygons pieces =
        offset_twice_expolygons(clip_union_expolygons(overhang, ops::FillRule::NonZero),
                                -float(m_cell_size / 2), float(m_cell_size / 2));
    for (const ExPolygon& piece : pieces) {
        const Points points = sample_grid_points(piece, m_cell_size, overhang_box);
        const size_t first = m_samples.size();
        // Resized before the parallel loop, so the storage stays put while each task writes to its
        // own slots without locking.
        m_samples.resize(first + points.size());
        tbb::parallel_for(tbb::blocked_range<size_t>(0, points.size(), 1),
                          [&](const tbb::blocked_range<size_t>& range) {
                              for (size_t k = range.begin(); k < range.end(); ++k) {
                                  SamplePoint& s = m_samples[first + k];
                                  s.position = points[k];
                                  s.boundary_distance = int32_t(
                                      std::sqrt(sample_boundary_distance_sq(points[k], piece)));
                              }
                          });
    }
    lightning_sample_sort(m_samples, m_support_radius);
    m_supported.assign(m_samples.size(), false);
    build_grid();
}

// Cells start out erased and open up when a sample lands in them. If two samples share a cell the
// later index wins, and the earlier one can be closed only as the served sample. Cells 3 to 7 have
// an extent of 4, hence the added 1.
void UnsupportedSamples::build_grid() {
    if (m_samples.empty())
        return;
    BoundingBox box;
    for (const SamplePoint& s : m_samples)
        box.include(s.position);
    m_grid.cell_range.min = to_cell(box.min);
    m_grid.cell_range.max = to_cell(box.max);
    m_grid.cell_range.defined = true;
    m_grid.grid_size = m_grid.cell_range.extent() + Point(1, 1);
    const size_t cells = size_t(m_grid.grid_size.x) * size_t(m_grid.grid_size.y);
    m_grid.cell_samples.assign(cells, SampleGrid::no_sample);
    m_grid.cell_erased.assign(cells, true);
    for (size_t i = 0; i < m_samples.size(); ++i) {
        const size_t cell = m_grid.index_of(to_cell(m_samples[i].position));
        m_grid.cell_samples[cell] = i;
        m_grid.cell_erased[cell] = false;
    }
}

// Division truncates toward zero, so a point less than one cell below the box minimum also lands
// in cell 0. With cells of 100 from 0, both -50 and 50 give 0, and 250 gives 2.
Point UnsupportedSamples::to_cell(const Point& p) const {
    return {int32_t((int64_t(p.x) - m_outline_box.min.x) / m_cell_size),
            int32_t((int64_t(p.y) - m_outline_box.min.y) / m_cell_size)};
}

std::optional<size_t> UnsupportedSamples::next_unsupported(size_t start) const {
    for (size_t i = start; i < m_supported.size(); ++i)
        if (!m_supported[i])
            return i;
    return std::nullopt;
}

void UnsupportedSamples::mark_supported(const Point& anchor, const Point& leaf, size_t served) {
    // A sample off the grid box, or one whose cell another took, would
    // otherwise be served again and again.
    if (served < m_supported.size())
        m_supported[served] = true;
    if (m_samples.empty())
        return;
    const double r = m_support_radius;
    const double vx = double(leaf.x) - anchor.x;
    const double vy = double(leaf.y) - anchor.y;
    const double l2 = vx * vx + vy * vy;
    double ext_x = 0;
    double ext_y = 0;
    // A vector across the branch, as long as the radius: for a leaf 300 along x from the anchor
    // and radius 600 it is (0,600). It stays zero when both points coincide, which avoids a
    // division by zero.
    if (l2 > 0) {
        const double scale = r / std::sqrt(l2);
        ext_x = -vy * scale;
        ext_y = vx * scale;
    }
    const Point iext{int32_t(ext_x), int32_t(ext_y)};
    BoundingBox area(leaf - Point(m_support_radius, m_support_radius),
                     leaf + Point(m_support_radius, m_support_radius));
    for (const Point p : {anchor - iext, anchor + iext, leaf - iext, leaf + iext})
        area.include(p);
    // Clamping to the outline box keeps the loops short and the minimum from falling below the
    // origin to_cell counts from.
    area.min.x = std::max(area.min.x, m_outline_box.min.x);
    area.min.y = std::max(area.min.y, m_outline_box.min.y);
    area.max.x = std::min(area.max.x, m_outline_box.max.x);
    area.max.y = std::min(area.max.y, m_outline_box.max.y);
    const Point low = to_cell(area.min);
    const Point high = to_cell(area.max);
    for (int32_t y = low.y; y <= high.y; ++y)
        for (int32_t x = low.x; x <= high.x; ++x) {
            const Point corner(int32_t(m_outline_box.min.x + double(x) * m_cell_size),
                               int32_t(m_outline_box.min.y + double(y) * m_cell_size));
            const int64_t dx = int64_t(corner.x) - leaf.x;
            const int64_t dy = int64_t(corner.y) - leaf.y;
            if (dx * dx + dy * dy > m_support_radius_sq) {
                const double wx = double(corner.x) - anchor.x;
                const double wy = double(corner.y) - anchor.y;
                const double d = vx * wx + vy * wy;
                if (d >= 0 && d <= l2) {
                    const double e = ext_x * wx + ext_y * wy;
                    if (e < -1 || e > 1)
                        continue;
                }
            }
            const Point cell(x, y);
            // The grid spans just the cells between the outermost samples, which can be less than
            // the area, so this test must come before index_of.
            if (!m_grid.contains(cell))
                continue;
            const size_t index = m_grid.index_of(cell);
            if (m_grid.cell_erased[index])
                continue;
            const uint64_t sample = m_grid.cell_samples[index];
            if (sample == SampleGrid::no_sample)
                continue;
            const Point& p = m_samples[size_t(sample)].position;
            const int64_t sx = int64_t(p.x) - leaf.x;
            const int64_t sy = int64_t(p.y) - leaf.y;
            // The sample's own distance to the leaf decides, and one exactly at the radius counts.
            // Flag and cell are closed together, so later calls skip the cell.
            if (sx * sx + sy * sy <= m_support_radius_sq) {
                m_supported[size_t(sample)] = true;
                m_grid.cell_erased[index] = true;
            }
        }
}

} // namespace Plyvex::FillLightning
