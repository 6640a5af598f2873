#include "engine/geometry/ops/CellCover.hpp"

#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

namespace Plyvex {
namespace {

// A side of a cell on the outline, covered cell on its left: direction 0
// +x, 1 +y, 2 -x, 3 -y, from lattice point `from`.
struct CellSide {
    int64_t from;
    int64_t to;
    int32_t direction;
};

int64_t checked_cell(int64_t cell) {
    if (cell <= 0)
        throw InvalidArgument("CellCover: the cell must be wider than 0");
    return cell;
}

// Ceiling of a quotient well inside the 64-bit range, as the floor.
int64_t ceil_to_integer(double q) {
    const auto i = int64_t(q);
    return double(i) < q ? i + 1 : i;
}

} // namespace

CellCover::CellCover(const BoundingBox& box, int64_t cell)
    : m_origin(box.min), m_cell(checked_cell(cell)),
      m_columns(std::max<int64_t>(1, floor_div(int64_t(box.max.x) - box.min.x, cell) + 1)),
      m_rows(std::max<int64_t>(1, floor_div(int64_t(box.max.y) - box.min.y, cell) + 1)) {
    m_counts.assign(size_t((m_rows + 1) * (m_columns + 1)), 0);
}

void CellCover::unfinished(const char* what) {
    throw InvalidArgument(std::string("CellCover: ") + what + " before finish()");
}

void CellCover::cover_disk(double cx, double cy, double radius) {
    if (m_finished)
        throw InvalidArgument("CellCover: covering after finish()");
    if (!(radius > 0))
        return;
    const double c = double(m_cell);
    const int64_t first = std::max<int64_t>(0, row_of(cy - radius));
    const int64_t last = std::min<int64_t>(m_rows - 1, row_of(cy + radius));
    for (int64_t row = first; row <= last; ++row) {
        const double low = double(m_origin.y) + double(row) * c;
        // The row's side farther from the centre bounds its cells' reach.
        const double dy = std::max(std::abs(low - cy), std::abs(low + c - cy));
        if (dy >= radius)
            continue;
        const double half = std::sqrt(radius * radius - dy * dy);
        const auto from =
            std::max<int64_t>(0, ceil_to_integer((cx - half - double(m_origin.x)) / c));
        const int64_t to =
            std::min<int64_t>(m_columns, floor_to_integer((cx + half - double(m_origin.x)) / c));
        if (from >= to)
            continue;
        int32_t* marks = &m_counts[size_t((row + 1) * (m_columns + 1))];
        ++marks[from];
        --marks[to];
    }
}

void CellCover::finish() {
    if (m_finished)
        return;
    const auto width = size_t(m_columns + 1);
    for (int64_t row = 0; row < m_rows; ++row) {
        const int32_t* below = &m_counts[size_t(row) * width];
        int32_t* counts = &m_counts[size_t(row + 1) * width];
        int32_t depth = 0;
        int32_t open = 0;
        for (int64_t column = 0; column < m_columns; ++column) {
            depth += counts[column];
            counts[column] = open + below[column];
            open += depth > 0 ? 0 : 1;
        }
        counts[m_columns] = open + below[m_columns];
    }
    m_finished = true;
}

bool CellCover::disk_covered(double cx, double cy, double radius) const {
    if (!m_finished)
        unfinished("a query");
    const double c = double(m_cell);
    const int64_t first = row_of(cy - radius);
    const int64_t last = row_of(cy + radius);
    if (first < 0 || last >= m_rows)
        return false;
    // Every cell the disk reaches lies in its box (a row's reach is never
    // wider than the radius): most disks deep inside are settled at one look.
    const int64_t left = column_of(cx - radius);
    const int64_t right = column_of(cx + radius);
    if (left >= 0 && right < m_columns && cells_covered(Cells{left, right, first, last}))
        return true;
    for (int64_t row = first; row <= last; ++row) {
        const double low = double(m_origin.y) + double(row) * c;
        // The row's nearest point to the centre sets the disk's widest reach in it.
        const double dy = cy < low ? low - cy : (cy > low + c ? cy - low - c : 0.);
        const double half = dy < radius ? std::sqrt(radius * radius - dy * dy) : 0.;
        const int64_t from = column_of(cx - half);
        const int64_t to = column_of(cx + half);
        if (from < 0 || to >= m_columns || !row_covered(row, from, to))
            return false;
    }
    return true;
}

Polygons CellCover::outline() const {
    if (!m_finished)
        unfinished("the outline");
    const int64_t width = m_columns + 1;
    const auto at = [&](int64_t column, int64_t row) { return row * width + column; };
    // The cells covered, framed by a row and a column of open ones each way.
    const int64_t framed = m_columns + 2;
    std::vector<uint8_t> on(size_t(framed * (m_rows + 2)), 0);
    for (int64_t row = 0; row < m_rows; ++row) {
        const int32_t* below = &m_counts[size_t(row * width)];
        const int32_t* through = below + width;
        uint8_t* cells = &on[size_t((row + 1) * framed + 1)];
        for (int64_t column = 0; column < m_columns; ++column)
            cells[column] =
                through[column + 1] - below[column + 1] == through[column] - below[column] ? 1 : 0;
    }
    const auto is_on = [&](int64_t column, int64_t row) {
        return on[size_t((row + 1) * framed + column + 1)] != 0;
    };
    // Eight cells side by side at one look where none of them has a side:
    // all open, or all covered with every neighbour covered.
    const auto eight = [&](size_t place) {
        uint64_t cells = 0;
        std::memcpy(&cells, &on[place], sizeof(cells));
        return cells;
    };
    constexpr uint64_t all_on = 0x0101010101010101ull;
    const auto no_side = [&](int64_t column, int64_t row) {
        const auto place = size_t((row + 1) * framed + column + 1);
        const uint64_t cells = eight(place);
        return cells == 0 ||
               (cells == all_on && eight(place - 1) == all_on && eight(place + 1) == all_on &&
                eight(place - size_t(framed)) == all_on && eight(place + size_t(framed)) == all_on);
    };
    std::vector<CellSide> sides;
    for (int64_t row = 0; row < m_rows; ++row)
        for (int64_t first = 0; first < m_columns; first += 8) {
            const int64_t end = std::min(first + 8, m_columns);
            if (end - first == 8 && no_side(first, row))
                continue;
            for (int64_t column = first; column < end; ++column) {
                if (!is_on(column, row))
                    continue;
                if (!is_on(column, row - 1))
                    sides.push_back({at(column, row), at(column + 1, row), 0});
                if (!is_on(column + 1, row))
                    sides.push_back({at(column + 1, row), at(column + 1, row + 1), 1});
                if (!is_on(column, row + 1))
                    sides.push_back({at(column + 1, row + 1), at(column, row + 1), 2});
                if (!is_on(column - 1, row))
                    sides.push_back({at(column, row + 1), at(column, row), 3});
            }
        }
    std::stable_sort(sides.begin(), sides.end(),
                     [](const CellSide& a, const CellSide& b) { return a.from < b.from; });
    // The side that follows one ending at the point; where two leave it
    // (cells meeting at a corner), the one turning left, which keeps the
    // cells' rings apart. Each side is followed by one side and follows one.
    const auto next_side = [&](int64_t point, int32_t direction) {
        auto it = std::lower_bound(sides.begin(), sides.end(), point,
                                   [](const CellSide& s, int64_t p) { return s.from < p; });
        const auto k = size_t(it - sides.begin());
        if (k + 1 < sides.size() && sides[k + 1].from == point &&
            sides[k + 1].direction == (direction + 1) % 4)
            return k + 1;
        return k;
    };
    const auto corner = [&](int64_t point) {
        return Point(int32_t(int64_t(m_origin.x) + (point % width) * m_cell),
                     int32_t(int64_t(m_origin.y) + (point / width) * m_cell));
    };
    std::vector<uint8_t> used(sides.size(), 0);
    Polygons out;
    for (size_t start = 0; start < sides.size(); ++start) {
        if (used[start])
            continue;
        Polygon ring;
        size_t k = start;
        do {
            used[k] = 1;
            const size_t next = next_side(sides[k].to, sides[k].direction);
            if (sides[next].direction != sides[k].direction)
                ring.points.push_back(corner(sides[k].to));
            k = next;
        } while (k != start);
        out.push_back(std::move(ring));
    }
    return out;
}

} // namespace Plyvex
