/*
 * Fills a signed distance for each grid node, negative to the left of the contour segments, and
 * interpolates it at arbitrary points. Seeding measures distance, offset and side for nodes close
 * to a segment. Two sweeps then carry first the side and afterwards the offset to the other nodes,
 * and the last loop rebuilds every distance from its offset. Until that loop, m_distance is only
 * the running minimum of the seeding. The bilinear lookup needs the finished field and throws
 * while it is empty.
 */
#include "engine/geometry/SegmentGrid.hpp"

#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Plyvex {

namespace {

// Node flags, combined by addition.
constexpr uint8_t flag_inside = 1;
constexpr uint8_t flag_seeded = 2;
constexpr uint8_t flag_sign_unknown = 4;

// Offset from a node to its nearest segment point, in units.
struct NodeOffset {
    // Squaring this maximum overflows to infinity, so a finite offset beats it, while an unreached
    // node never passes its own offset on because infinity is not less than infinity.
    float x = std::numeric_limits<float>::max();
    float y = std::numeric_limits<float>::max();

    float squared_norm() const { return x * x + y * y; }
};

} // namespace

void SegmentGrid::compute_signed_distance_field() {
    const size_t node_rows = size_t(m_rows) + 1;
    const size_t node_cols = size_t(m_columns) + 1;
    const size_t num_nodes = node_rows * node_cols;
    const int64_t r = m_resolution;
    // The starting value doubles as the seeding limit: a node two cells or more from a segment
    // fails the strict comparison and gets its offset from the propagation instead.
    m_distance.assign(num_nodes, float(2 * r));
    std::vector<NodeOffset> offset(num_nodes);
    std::vector<uint8_t> flags(num_nodes, flag_sign_unknown);

    // Seeding: the segments of each cell seed the 4 x 4 nodes around it.
    for (uint64_t row = 0; row < m_rows; ++row) {
        for (uint64_t col = 0; col < m_columns; ++col) {
            for (const auto& [c, i] : cell_entries(row, col)) {
                const GridContour& contour = m_contours[c];
                const Point& s = contour.point(i);
                const Point& e = contour.segment_end(i);
                const int64_t vx = int64_t(e.x) - s.x;
                const int64_t vy = int64_t(e.y) - s.y;
                const int64_t l2 = vx * vx + vy * vy;
                // Cell row 3 covers node rows 2 to 5. Clamping keeps border cells within the
                // field, so row 0 starts at node row 0.
                const int64_t ni_lo = std::max<int64_t>(int64_t(row) - 1, 0);
                const int64_t ni_hi = std::min<int64_t>(int64_t(row) + 2, int64_t(m_rows));
                const int64_t nj_lo = std::max<int64_t>(int64_t(col) - 1, 0);
                const int64_t nj_hi = std::min<int64_t>(int64_t(col) + 2, int64_t(m_columns));
                for (int64_t ni = ni_lo; ni <= ni_hi; ++ni) {
                    for (int64_t nj = nj_lo; nj <= nj_hi; ++nj) {
                        const size_t node = size_t(ni) * node_cols + size_t(nj);
                        const int64_t wx = m_box.min.x + nj * r - s.x;
                        const int64_t wy = m_box.min.y + ni * r - s.y;
                        const int64_t d = wx * vx + wy * vy;
                        // Before the segment's start the nearest point can only be the start
                        // vertex, and only if the node also lies past the end of the previous
                        // segment. Nodes beyond this segment's end are skipped, as that vertex is
                        // the next segment's start.
                        if (d < 0) {
                            const Point& prev = contour.predecessor(i);
                            const int64_t ux = int64_t(s.x) - prev.x;
                            const int64_t uy = int64_t(s.y) - prev.y;
                            const double dist =
                                std::sqrt(double(wx) * double(wx) + double(wy) * double(wy));
                            if (dist < m_distance[node] && wx * ux + wy * uy > 0) {
                                m_distance[node] = float(dist);
                                offset[node] = {std::abs(float(wx)), std::abs(float(wy))};
                                // Beyond a vertex the turn between the two segments decides the
                                // side: a clockwise turn, such as (1, 0) then (0, -1) with cross
                                // product -1, puts the node inside.
                                flags[node] =
                                    flag_seeded + (ux * vy - uy * vx < 0 ? flag_inside : 0);
                            }
                        } else if (d <= l2) {
                            // For v = (10, 0) and w = (4, 3), k is -30 and l2 is 100, giving
                            // distance 3, offset (0, 3) and inside. A segment of zero length
                            // yields NaN here, which fails the comparison and seeds nothing.
                            const int64_t k = wx * vy - wy * vx;
                            const double dist = std::abs(double(k)) / std::sqrt(double(l2));
                            if (dist < m_distance[node]) {
                                const float q = float(k) / float(l2);
                                m_distance[node] = float(dist);
                                offset[node] = {std::abs(float(vy) * q), std::abs(float(vx) * q)};
                                flags[node] = flag_seeded + (k < 0 ? flag_inside : 0);
                            }
                        }
                    }
                }
            }
        }
    }

    // Both propagations sweep the rows down and up; within a row every node
    // first takes from the row before (in sweep order), then from its left and
    // from its right neighbour.
    const auto sweep = [&](auto&& take) {
        const auto row_pass = [&](size_t ni, size_t from_row) {
            for (size_t j = 0; j < node_cols; ++j)
                take(ni * node_cols + j, from_row * node_cols + j, false);
            for (size_t j = 1; j < node_cols; ++j)
                take(ni * node_cols + j, ni * node_cols + j - 1, true);
            // Testing before the decrement ends the unsigned loop after column 0 without wrapping,
            // and skips it for a single column.
            for (size_t j = node_cols - 1; j-- > 0;)
                take(ni * node_cols + j, ni * node_cols + j + 1, true);
        };
        for (size_t ni = 0; ni < node_rows; ++ni) {
            // The first row has no row before it, so it only exchanges values along itself. The
            // upward pass starts at the second last row for the same reason.
            if (ni > 0) {
                row_pass(ni, ni - 1);
            } else {
                for (size_t j = 1; j < node_cols; ++j)
                    take(j, j - 1, true);
                for (size_t j = node_cols - 1; j-- > 0;)
                    take(j, j + 1, true);
            }
        }
        for (size_t ni = node_rows - 1; ni-- > 0;)
            row_pass(ni, ni + 1);
    };

    // Assigning just the inside bit clears the unknown bit and leaves the seeded bit unset, so the
    // offset sweep may still update this node.
    sweep([&](size_t node, size_t from, bool) {
        if ((flags[node] & flag_sign_unknown) && !(flags[from] & flag_sign_unknown))
            flags[node] = flags[from] & flag_inside;
    });

    const float step = float(r);
    sweep([&](size_t node, size_t from, bool along_row) {
        if (flags[node] & flag_seeded)
            return;
        // Offsets are magnitudes, so a step always lengthens one component: with a step of 10, (3,
        // 4) becomes (13, 4) along a row and (3, 14) across rows.
        NodeOffset candidate = offset[from];
        (along_row ? candidate.x : candidate.y) += step;
        if (candidate.squared_norm() < offset[node].squared_norm())
            offset[node] = candidate;
    });

    // If no segment seeded anything, every offset is still at its maximum and each distance
    // becomes positive infinity.
    for (size_t node = 0; node < num_nodes; ++node) {
        const float dist = std::sqrt(offset[node].squared_norm());
        m_distance[node] = (flags[node] & flag_inside) ? -dist : dist;
    }
}

float SegmentGrid::signed_distance_bilinear(const Point& p) const {
    if (m_distance.empty() || m_resolution <= 0)
        throw LogicError("Segment grid distance field read before it was computed");
    const int64_t r = m_resolution;
    const int64_t width = r * int64_t(m_columns);
    const int64_t height = r * int64_t(m_rows);
    const int64_t x = int64_t(p.x) - m_box.min.x;
    const int64_t y = int64_t(p.y) - m_box.min.y;
    // Stopping one unit short of the far edge keeps the four corner nodes in range: with r = 10
    // and 3 columns, x = 30 becomes 29, in column 2. The grid needs at least one row and column
    // for the bounds to be ordered.
    const int64_t cx = std::clamp<int64_t>(x, 0, width - 1);
    const int64_t cy = std::clamp<int64_t>(y, 0, height - 1);
    const int64_t col = cx / r;
    const int64_t row = cy / r;
    const float fx = float(cx - col * r) / float(r);
    const float fy = float(cy - row * r) / float(r);
    const size_t node_cols = size_t(m_columns) + 1;
    const size_t n00 = size_t(row) * node_cols + size_t(col);
    const float d00 = m_distance[n00];
    const float d10 = m_distance[n00 + 1];
    const float d01 = m_distance[n00 + node_cols];
    const float d11 = m_distance[n00 + node_cols + 1];
    const float value = (fx * d11 + (1 - fx) * d01) * fy + (fx * d10 + (1 - fx) * d00) * (1 - fy);
    if (cx == x && cy == y)
        return value;
    // Outside the grid the clamped amounts in x and y are summed and push the border value further
    // from zero, keeping its sign; a value of exactly 0 goes negative.
    const float overshoot =
        float(cx - x < 0 ? x - cx : cx - x) + float(cy - y < 0 ? y - cy : cy - y);
    return value > 0 ? value + overshoot : value - overshoot;
}

} // namespace Plyvex
