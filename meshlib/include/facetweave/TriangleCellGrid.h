#pragma once
// A regular x-y grid over a mesh's triangles that answers, per cell, the
// height of the lowest downward-facing surface above the cell: each cell
// lists the triangles whose x-y shadow covers its sample point.

#include <cstdint>
#include <vector>

#include "trimesh/Vec.h"

namespace facetweave {

class TriangleCellGrid {
public:
    // Three corners; clockwise in x-y for a face that points down.
    struct Triangle {
        trimesh::vec3 p0;
        trimesh::vec3 p1;
        trimesh::vec3 p2;
    };

    // The grid does not own triangles, which must outlive it. A grid without
    // cells or without extent (max not above min) stays empty.
    TriangleCellGrid(const std::vector<Triangle>* triangles, std::int32_t rows,
                     std::int32_t columns, float maxX, float minX, float maxY, float minY);

    // Records every triangle in the cells whose sample point, a quarter of a
    // cell from the cell's low corner, it covers: the interior of clockwise
    // triangles, the edges of any. Parallel; the lists come out in triangle
    // order whatever the thread count.
    void fill();

    // Height at the centre of cell (i along x, j along y) of the lowest
    // listed triangle there, each taken no lower than its own lowest corner;
    // the largest float for an empty cell or a cell outside the grid.
    float surfaceHeight(std::int32_t i, std::int32_t j) const;

    // The triangle indices listed in cell (i, j), in ascending order.
    std::vector<std::uint32_t> cellTriangles(std::int32_t i, std::int32_t j) const;

    std::int32_t rows() const { return rows_; }
    std::int32_t columns() const { return columns_; }

private:
    bool usable() const { return cellWidth_ > 0.0f && cellHeight_ > 0.0f; }
    std::size_t cellOf(std::int32_t i, std::int32_t j) const {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(rows_) +
               static_cast<std::size_t>(j);
    }

    const std::vector<Triangle>* triangles_;
    std::int32_t rows_;
    std::int32_t columns_;
    float minX_;
    float minY_;
    float maxX_;
    float maxY_;
    float cellWidth_ = 0.0f;
    float cellHeight_ = 0.0f;
    // Cell (i, j)'s triangles are entries[offsets[c] .. offsets[c + 1]) with
    // c = i * rows + j.
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint32_t> entries_;
};

// The same grid under the names the honeycomb shells use (columns first).
inline TriangleCellGrid sample_grid_construct(const std::vector<TriangleCellGrid::Triangle>* list,
                                              std::int32_t columns, std::int32_t rows, float maxX,
                                              float minX, float maxY, float minY) {
    return TriangleCellGrid(list, rows, columns, maxX, minX, maxY, minY);
}
inline void parallel_region_fork(TriangleCellGrid& grid) {
    grid.fill();
}
inline float sample_grid_value_at(const TriangleCellGrid& grid, std::int32_t column,
                                  std::int32_t row) {
    return grid.surfaceHeight(column, row);
}

} // namespace facetweave
