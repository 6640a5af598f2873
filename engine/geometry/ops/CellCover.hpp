#pragma once

// A raster of square cells over a box, each covered or not: whether every
// cell a disk or a box reaches is covered is answered a row at a time, and
// the covered cells' outline comes as rings. A stand-in for the inside of a
// union of many disks that costs no clipping run.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/Polygon.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

class CellCover {
public:
    // Cells `cell` units wide from `box.min` up, as many as reach over the box
    // (at least one each way).
    CellCover(const BoundingBox& box, int64_t cell);

    int64_t columns() const { return m_columns; }
    int64_t rows() const { return m_rows; }

    // Covers the cells that lie wholly inside the disk. Only before finish().
    void cover_disk(double cx, double cy, double radius);
    // Ends the covering; the queries and the outline need it.
    void finish();

    // The cells a closed box reaches, first and last column and row; they
    // may lie off the raster.
    struct Cells {
        int64_t c0, c1, r0, r1;
    };
    Cells cells_of(const BoundingBox& box) const {
        return Cells{floor_div(int64_t(box.min.x) - m_origin.x, m_cell),
                     floor_div(int64_t(box.max.x) - m_origin.x, m_cell),
                     floor_div(int64_t(box.min.y) - m_origin.y, m_cell),
                     floor_div(int64_t(box.max.y) - m_origin.y, m_cell)};
    }
    // The cells the closed box `reach` units round a point reaches.
    Cells cells_round(const Point& p, int64_t reach) const {
        const int64_t x = int64_t(p.x) - m_origin.x;
        const int64_t y = int64_t(p.y) - m_origin.y;
        return Cells{floor_div(x - reach, m_cell), floor_div(x + reach, m_cell),
                     floor_div(y - reach, m_cell), floor_div(y + reach, m_cell)};
    }
    // Whether every cell of the range is covered, at one look whatever its
    // size; false where it reaches off the raster.
    bool cells_covered(const Cells& cells) const {
        if (!m_finished)
            unfinished("a query");
        if (cells.c0 < 0 || cells.r0 < 0 || cells.c1 >= m_columns || cells.r1 >= m_rows)
            return false;
        return open_below(cells.r1 + 1, cells.c1 + 1) - open_below(cells.r0, cells.c1 + 1) ==
               open_below(cells.r1 + 1, cells.c0) - open_below(cells.r0, cells.c0);
    }

    // Whether every cell the closed box or disk reaches is covered; false
    // where it reaches off the raster.
    bool box_covered(const BoundingBox& box) const { return cells_covered(cells_of(box)); }
    bool disk_covered(double cx, double cy, double radius) const;

    // The covered cells' outline, only its corners: counter-clockwise rings
    // round covered cells, clockwise ones round the cells left open inside
    // them. Cells that touch at a corner only are ringed apart.
    Polygons outline() const;

private:
    // Floor division for a positive divisor; one division gives both the
    // quotient and the remainder.
    static int64_t floor_div(int64_t a, int64_t b) {
        const int64_t q = a / b;
        return a % b < 0 ? q - 1 : q;
    }
    [[noreturn]] static void unfinished(const char* what);
    // The open cells in the rows below `row` and the columns left of `column`.
    int32_t open_below(int64_t row, int64_t column) const {
        return m_counts[size_t(row * (m_columns + 1) + column)];
    }
    bool row_covered(int64_t row, int64_t first, int64_t last) const {
        return open_below(row + 1, last + 1) - open_below(row, last + 1) ==
               open_below(row + 1, first) - open_below(row, first);
    }
    // Floor of a quotient well inside the 64-bit range: the library's call
    // costs more than the rest of a row's reach.
    static int64_t floor_to_integer(double q) {
        const auto i = int64_t(q);
        return double(i) > q ? i - 1 : i;
    }
    // The column and the row a coordinate falls in, inline: a disk asks for
    // two columns in each of its rows.
    int64_t column_of(double x) const {
        return floor_to_integer((x - double(m_origin.x)) / double(m_cell));
    }
    int64_t row_of(double y) const {
        return floor_to_integer((y - double(m_origin.y)) / double(m_cell));
    }

    Point m_origin;
    int64_t m_cell;
    int64_t m_columns;
    int64_t m_rows;
    bool m_finished = false;
    // Rows + 1 rows of columns + 1 entries: per row, marks where covered
    // spans start and end until finish(), then the open cells below and left
    // of each lattice point (a summed-area table).
    std::vector<int32_t> m_counts;
};

} // namespace Plyvex
