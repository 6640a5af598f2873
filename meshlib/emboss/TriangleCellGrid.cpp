// Binning triangles into the cells of an x-y grid by their sample points, and
// the lowest surface height per cell.
#include "facetweave/TriangleCellGrid.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace facetweave {

namespace {

constexpr float kLargest = std::numeric_limits<float>::max();
constexpr std::size_t kChunk = 4096; // triangles per task: fixed, so the merge order is too

// Edge value -orient(a, b, s) as an affine function of the sample point.
struct EdgeFunction {
    double c0, cx, cy;
    EdgeFunction(const trimesh::vec3& a, const trimesh::vec3& b) {
        const double dx = double(b[0]) - a[0];
        const double dy = double(b[1]) - a[1];
        // -( dx * (sy - ay) - dy * (sx - ax) )
        cx = dy;
        cy = -dx;
        c0 = dx * a[1] - dy * a[0];
    }
    double at(double sx, double sy) const { return c0 + cx * sx + cy * sy; }
};

std::int32_t clampIndex(double v, std::int32_t count) {
    if (!(v >= 0.0)) {
        return 0;
    }
    return v >= double(count - 1) ? count - 1 : static_cast<std::int32_t>(v);
}

// Height of the triangle's plane over (x, y), not below its lowest corner;
// the lowest corner for a triangle without x-y area.
float heightAbove(const TriangleCellGrid::Triangle& t, double x, double y) {
    const float lowest = std::min({t.p0[2], t.p1[2], t.p2[2]});
    const double ax = double(t.p1[0]) - t.p2[0], ay = double(t.p1[1]) - t.p2[1];
    const double bx = double(t.p0[0]) - t.p2[0], by = double(t.p0[1]) - t.p2[1];
    const double dx = x - t.p2[0], dy = y - t.p2[1];
    const double g = ax * by - ay * bx;
    if (g == 0.0) {
        return lowest;
    }
    const double alpha = (dx * by - bx * dy) / g;
    const double beta = (ax * dy - ay * dx) / g;
    const double h =
        t.p2[2] + alpha * (double(t.p1[2]) - t.p2[2]) + beta * (double(t.p0[2]) - t.p2[2]);
    return std::max(lowest, static_cast<float>(h));
}

} // namespace

TriangleCellGrid::TriangleCellGrid(const std::vector<Triangle>* triangles, std::int32_t rows,
                                   std::int32_t columns, float maxX, float minX, float maxY,
                                   float minY)
    : triangles_(triangles), rows_(std::max(rows, 0)), columns_(std::max(columns, 0)), minX_(minX),
      minY_(minY), maxX_(maxX), maxY_(maxY) {
    if (rows_ > 0 && columns_ > 0 && maxX > minX && maxY > minY) {
        cellWidth_ = (maxX - minX) / float(columns_);
        cellHeight_ = (maxY - minY) / float(rows_);
    }
    if (!usable()) {
        rows_ = 0;
        columns_ = 0;
    }
    offsets_.assign(std::size_t(rows_) * std::size_t(columns_) + 1, 0);
}

void TriangleCellGrid::fill() {
    entries_.clear();
    std::fill(offsets_.begin(), offsets_.end(), 0u);
    if (!usable() || triangles_ == nullptr || triangles_->empty()) {
        return;
    }
    const std::vector<Triangle>& tris = *triangles_;
    const std::size_t chunks = (tris.size() + kChunk - 1) / kChunk;
    // Per chunk its (cell, triangle) pairs in triangle order; chunks merge in
    // order, so every cell lists its triangles ascending.
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> found(chunks);
    tbb::parallel_for(std::size_t(0), chunks, [&](std::size_t chunk) {
        auto& out = found[chunk];
        const std::size_t end = std::min(tris.size(), (chunk + 1) * kChunk);
        for (std::size_t k = chunk * kChunk; k < end; ++k) {
            const Triangle& t = tris[k];
            const float xs[3] = {t.p0[0], t.p1[0], t.p2[0]};
            const float ys[3] = {t.p0[1], t.p1[1], t.p2[1]};
            const auto [loX, hiX] = std::minmax({xs[0], xs[1], xs[2]});
            const auto [loY, hiY] = std::minmax({ys[0], ys[1], ys[2]});
            if (!(hiX >= minX_ && loX <= maxX_ && hiY >= minY_ && loY <= maxY_)) {
                continue; // also drops NaN corners
            }
            const std::int32_t i0 = clampIndex((double(loX) - minX_) / cellWidth_, columns_);
            const std::int32_t i1 = clampIndex((double(hiX) - minX_) / cellWidth_, columns_);
            const std::int32_t j0 = clampIndex((double(loY) - minY_) / cellHeight_, rows_);
            const std::int32_t j1 = clampIndex((double(hiY) - minY_) / cellHeight_, rows_);
            const EdgeFunction e01(t.p0, t.p1), e12(t.p1, t.p2), e20(t.p2, t.p0);
            for (std::int32_t j = j0; j <= j1; ++j) {
                const double sy = double(minY_) + (j + 0.25) * double(cellHeight_);
                for (std::int32_t i = i0; i <= i1; ++i) {
                    const double sx = double(minX_) + (i + 0.25) * double(cellWidth_);
                    if (e01.at(sx, sy) >= -1e-6 && e12.at(sx, sy) >= -1e-6 &&
                        e20.at(sx, sy) >= -1e-6) {
                        out.emplace_back(static_cast<std::uint32_t>(cellOf(i, j)),
                                         static_cast<std::uint32_t>(k));
                    }
                }
            }
        }
    });
    for (const auto& chunk : found) {
        for (const auto& [cell, tri] : chunk) {
            ++offsets_[cell + 1];
        }
    }
    for (std::size_t c = 1; c < offsets_.size(); ++c) {
        offsets_[c] += offsets_[c - 1];
    }
    entries_.resize(offsets_.back());
    std::vector<std::uint32_t> next(offsets_.begin(), offsets_.end() - 1);
    for (const auto& chunk : found) {
        for (const auto& [cell, tri] : chunk) {
            entries_[next[cell]++] = tri;
        }
    }
}

std::vector<std::uint32_t> TriangleCellGrid::cellTriangles(std::int32_t i, std::int32_t j) const {
    if (i < 0 || j < 0 || i >= columns_ || j >= rows_ || entries_.empty()) {
        return {};
    }
    const std::size_t c = cellOf(i, j);
    return {entries_.begin() + offsets_[c], entries_.begin() + offsets_[c + 1]};
}

float TriangleCellGrid::surfaceHeight(std::int32_t i, std::int32_t j) const {
    if (i < 0 || j < 0 || i >= columns_ || j >= rows_ || entries_.empty()) {
        return kLargest;
    }
    const std::size_t c = cellOf(i, j);
    if (offsets_[c] == offsets_[c + 1]) {
        return kLargest;
    }
    // Every listed triangle counts: the one whose lowest corner is lowest
    // can pass far above the cell while another surface lies just over it.
    const double cx = double(minX_) + (i + 0.5) * double(cellWidth_);
    const double cy = double(minY_) + (j + 0.5) * double(cellHeight_);
    float surface = kLargest;
    for (std::uint32_t e = offsets_[c]; e < offsets_[c + 1]; ++e) {
        surface = std::min(surface, heightAbove((*triangles_)[entries_[e]], cx, cy));
    }
    return surface;
}

} // namespace facetweave
