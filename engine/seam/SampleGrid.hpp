#pragma once

// The visibility samples bucketed into cubes a little wider than the search
// radius, for the candidates' radius queries. A query reads the 27 cubes
// around its point and gives the samples strictly within the radius in the
// pre-order of a KD tree over them, the order a tree walk finds them in, so
// that sums over them round the same whichever way they were found. The grid
// holds the points' indices only; the list it was made over is passed to each
// query.

#include "engine/geometry/Vec.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plyvex {

class SampleGrid {
public:
    SampleGrid() = default;

    // Over `points`, for queries of `radius` (mm); an empty grid without
    // points or without a positive radius.
    SampleGrid(const std::vector<Vec3f>& points, float radius);

    // Replaces `found` by the indices of the points whose squared distance to
    // `point` is strictly below radius^2, in the tree's pre-order. `points` is
    // the list the grid was made over, unchanged. A caller asking many times
    // passes the same `found`, which keeps its room.
    void within_radius(const std::vector<Vec3f>& points, const Vec3f& point,
                       std::vector<size_t>& found) const;

private:
    struct Entry {
        uint32_t index;
        // The point's place in the tree's pre-order.
        uint32_t rank;
    };
    int64_t cell_coordinate(float value, int axis) const;

    float m_r2 = 0;
    Vec3d m_origin = Vec3d::Zero();
    double m_inverse_cell = 0;
    int64_t m_counts[3] = {0, 0, 0};
    std::vector<Entry> m_entries;
    // The occupied cells by key, and where each one's entries start in
    // `m_entries`, by rank; a last cell without entries closes both lists.
    // Apart, so that neither is padded.
    std::vector<int64_t> m_cell_keys;
    std::vector<uint32_t> m_cell_begins;
};

} // namespace Plyvex
