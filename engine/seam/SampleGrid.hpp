#pragma once

// The visibility samples bucketed into cubes a little wider than the search
// radius, for the candidates' radius queries. A query reads the 27 cubes
// around its point and gives the samples strictly within the radius in the
// pre-order of a KD tree over them, the order a tree walk finds them in, so
// that sums over them round the same whichever way they were found. Made, the
// grid puts the samples in its own order, cube by cube, so that a query reads
// each column of cubes as one run of points; it keeps only each point's place
// in the tree's order and where each cube's points start.

#include "engine/geometry/Vec.hpp"
#include "engine/seam/SurfaceSampleSet.hpp"
#include "engine/utils/HugePageAllocator.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plyvex {

// The hits of a query. Its room is taken up front and written before it is
// read, so growing it fills nothing.
using SampleHits = std::vector<size_t, NoInitAllocator<size_t>>;

class SampleGrid {
public:
    SampleGrid() = default;

    // Over the samples, for queries of `radius` (mm): reorders their points,
    // normals and (when there are any) triangles alike, in place, so that the
    // lists keep their storage and size. The ranks are those of the tree over
    // the samples as they came. An empty grid without points or without a
    // positive radius, which leaves the samples as they are.
    SampleGrid(SurfaceSampleSet& samples, float radius);

    // Replaces `found` by the indices of the points whose squared distance to
    // `point` is strictly below radius^2, in the tree's pre-order. `points` is
    // the list the grid was made over, as the grid ordered it. A caller asking
    // many times passes the same `found`, which keeps its room.
    void within_radius(const std::vector<Vec3f>& points, const Vec3f& point,
                       SampleHits& found) const;

private:
    int64_t cell_coordinate(float value, int axis) const;

    float m_r2 = 0;
    Vec3d m_origin = Vec3d::Zero();
    double m_inverse_cell = 0;
    int64_t m_counts[3] = {0, 0, 0};
    // Each point's place in the tree's pre-order, in the grid's order: rising
    // within a cube.
    std::vector<uint32_t> m_ranks;
    // Where each cube's points start, cube by cube (x, then y, then z the
    // fastest), and where the last one's end.
    std::vector<uint32_t> m_cell_begins;
};

} // namespace Plyvex
