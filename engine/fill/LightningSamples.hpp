#pragma once

// The points of a layer's lightning overhang that must end up within reach of
// a branch: sampled on a lattice, served edge first, and marked as each new
// branch end supports them. Scaled units throughout.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/Polygon.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace Plyvex::FillLightning {

struct SamplePoint {
    Point position;
    // Truncated distance to the boundary of the overhang piece it came from.
    int32_t boundary_distance = 0;
};

// A dense lookup from a lattice cell to the one sample in it.
struct SampleGrid {
    static constexpr uint64_t no_sample = std::numeric_limits<uint64_t>::max();

    // Cell coordinates of the lowest and highest sample.
    BoundingBox cell_range;
    // Columns and rows.
    Point grid_size;
    // Row-major sample index per cell.
    std::vector<uint64_t> cell_samples;
    // Set for cells without a sample and for cells whose sample is supported.
    std::vector<bool> cell_erased;

    bool contains(const Point& cell) const {
        return cell.x >= cell_range.min.x && cell.x <= cell_range.max.x &&
               cell.y >= cell_range.min.y && cell.y <= cell_range.max.y;
    }
    size_t index_of(const Point& cell) const {
        return size_t(cell.y - cell_range.min.y) * size_t(grid_size.x) +
               size_t(cell.x - cell_range.min.x);
    }
};

class UnsupportedSamples {
public:
    // Samples of the overhang every radius / 6 units, ordered edge first, band
    // by band about one radius wide, scattered inside a band. outline_box is
    // the box of the layer's outlines, the origin of the cells. A radius below
    // 6 gives no samples. Throws InfillFailedException when a piece of the
    // overhang cannot be cut into scan lines.
    UnsupportedSamples(int32_t radius, const BoundingBox& outline_box, const Polygons& overhang);

    // The first sample at or after start that is not supported yet.
    std::optional<size_t> next_unsupported(size_t start) const;
    // Marks the samples within the support radius of a new branch end (leaf)
    // hanging from anchor, and always the sample served.
    void mark_supported(const Point& anchor, const Point& leaf, size_t served);
    Point to_cell(const Point& p) const;

    int32_t cell_size() const { return m_cell_size; }
    const std::vector<SamplePoint>& samples() const { return m_samples; }
    bool is_supported(size_t i) const { return m_supported[i]; }

private:
    void build_grid();

    int32_t m_cell_size = 0;
    int32_t m_support_radius = 0;
    int64_t m_support_radius_sq = 0;
    std::vector<SamplePoint> m_samples;
    std::vector<bool> m_supported;
    BoundingBox m_outline_box;
    SampleGrid m_grid;
};

// The order samples are served in: a before b when its boundary distance is
// smaller by more than radius, else by a hash of the positions. Not a strict
// weak order; sort with lightning_sample_sort.
bool lightning_sample_before(const SamplePoint& a, const SamplePoint& b, int32_t radius);
// Stable merge sort (insertion-sorted runs of 32, then merges) that stays
// well defined under that order.
void lightning_sample_sort(std::vector<SamplePoint>& samples, int32_t radius);

} // namespace Plyvex::FillLightning
