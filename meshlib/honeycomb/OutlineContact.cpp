// Whether integer outline paths reach into a convex polygon: exact turns in
// 128 bits, touching counted as meeting, over the edges a grid finds near it.
#include "meshlib/honeycomb/OutlineContact.h"

#include <algorithm>
#include <cmath>

namespace facetweave {

namespace {

using Wide = __int128;

// Sign of the turn a -> b -> c: positive counter-clockwise.
int turn(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b,
         const ClipperLib::IntPoint& c) {
    // The products are widened because two 64-bit factors can overflow 64 bits; the differences
    // are taken before that and must fit cInt. For a (0,0), b (4,0), c (2,3) this is 4 x 3 - 0 x 2
    // = 12, a left turn.
    const Wide t = Wide(b.X - a.X) * Wide(c.Y - a.Y) - Wide(b.Y - a.Y) * Wide(c.X - a.X);
    return t > 0 ? 1 : (t < 0 ? -1 : 0);
}

// Whether the closed segments ab and cd share a point.
bool segmentsMeet(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b,
                  const ClipperLib::IntPoint& c, const ClipperLib::IntPoint& d) {
    const int o1 = turn(a, b, c);
    const int o2 = turn(a, b, d);
    if (o1 == 0 && o2 == 0) {
        // On one line: they meet where their extents overlap.
        return std::max(std::min(a.X, b.X), std::min(c.X, d.X)) <=
                   std::min(std::max(a.X, b.X), std::max(c.X, d.X)) &&
               std::max(std::min(a.Y, b.Y), std::min(c.Y, d.Y)) <=
                   std::min(std::max(a.Y, b.Y), std::max(c.Y, d.Y));
    }
    // A product of -1 puts the two ends on opposite sides, and 0 puts an end on the other line.
    // Both pairs must pass: a segment can straddle the other's line well beyond its ends.
    return o1 * o2 <= 0 && turn(c, d, a) * turn(c, d, b) <= 0;
}

// Whether p lies in the closed convex polygon, wound either way.
bool inConvex(const ClipperLib::Path& convex, const ClipperLib::IntPoint& p) {
    // The first nonzero turn fixes the side and a later opposite one rejects the point. Zero turns
    // are skipped, so the border counts as inside. In the square (0,0) (4,0) (4,4) (0,4), the
    // point (4,2) turns +, 0, +, + and is in; (6,2) turns + then - and is out.
    int side = 0;
    for (std::size_t i = 0; i < convex.size(); ++i) {
        const int t = turn(convex[i], convex[(i + 1) % convex.size()], p);
        if (t != 0) {
            if (side != 0 && t != side) {
                return false;
            }
            side = t;
        }
    }
    return true;
}

// Cells of a side over a span of units, at least one.
int cellsOver(double span, ClipperLib::cInt side) {
    // The extra cell holds the far border: a span of 10 with side 5 gives 3 cells, and offset 10
    // falls in cell 2. The cap is applied before the conversion to int, and coordinates beyond the
    // last cell are clamped into it.
    return int(std::min(std::floor(span / double(side)) + 1.0, 4096.0));
}

} // namespace

OutlineContact::OutlineContact(const ClipperLib::Paths& paths) {
    for (const ClipperLib::Path& path : paths) {
        for (std::size_t i = 0; i < path.size(); ++i) {
            edges_.push_back({path[i], path[(i + 1) % path.size()]});
            box_.include(path[i]);
        }
    }
    // No grid is built without edges; the query returns early in that case and never reads the
    // unset buckets.
    if (edges_.empty()) {
        return;
    }
    // About one cell per edge; coarser where long edges would fill too
    // many cells each.
    const double width = double(box_.max.X) - double(box_.min.X);
    const double height = double(box_.max.Y) - double(box_.min.Y);
    const double area = std::max(width, 1.0) * std::max(height, 1.0);
    // A box of 100 x 100 with 4 edges gives sqrt(10000 / 4) = 50. The floor of 1 keeps the later
    // divisions valid.
    ClipperLib::cInt side =
        ClipperLib::cInt(std::max(1.0, std::ceil(std::sqrt(area / double(edges_.size())))));
    const std::size_t limit = 8 * edges_.size() + 64;
    // This ends because bucket accepts a one-cell grid whatever the limit, and doubling the side
    // reaches that at last.
    while (!bucket(side, limit)) {
        side *= 2;
    }
}

// Clamping both ways keeps the order of coordinates, so boxes that overlap still share a cell even
// when they reach off the grid.
int OutlineContact::column(ClipperLib::cInt x) const {
    if (x <= box_.min.X) {
        return 0;
    }
    return int(std::min<ClipperLib::cInt>((x - box_.min.X) / side_, columns_ - 1));
}

int OutlineContact::row(ClipperLib::cInt y) const {
    if (y <= box_.min.Y) {
        return 0;
    }
    return int(std::min<ClipperLib::cInt>((y - box_.min.Y) / side_, rows_ - 1));
}

bool OutlineContact::bucket(ClipperLib::cInt side, std::size_t limit) {
    // Set before the counting, since column and row read these members.
    side_ = side;
    columns_ = cellsOver(double(box_.max.X) - double(box_.min.X), side);
    rows_ = cellsOver(double(box_.max.Y) - double(box_.min.Y), side);
    const std::size_t cells = std::size_t(columns_) * std::size_t(rows_);
    std::vector<std::uint32_t> count(cells + 1, 0);
    std::size_t total = 0;
    for (const Edge& e : edges_) {
        const int c0 = column(std::min(e.a.X, e.b.X));
        const int c1 = column(std::max(e.a.X, e.b.X));
        const int r0 = row(std::min(e.a.Y, e.b.Y));
        const int r1 = row(std::max(e.a.Y, e.b.Y));
        total += std::size_t(c1 - c0 + 1) * std::size_t(r1 - r0 + 1);
        // Tested before the cells are counted, so a long edge is refused without walking all its
        // cells.
        if (total > limit && cells > 1) {
            return false;
        }
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                // Counted one slot late, so that the running sum below turns each slot into the
                // start of its own cell.
                ++count[std::size_t(r) * std::size_t(columns_) + std::size_t(c) + 1];
            }
        }
    }
    for (std::size_t k = 1; k <= cells; ++k) {
        count[k] += count[k - 1];
    }
    // Copied before the fill, which moves count along as the write position of each cell.
    start_ = count;
    entries_.assign(total, 0);
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        const Edge& e = edges_[i];
        for (int r = row(std::min(e.a.Y, e.b.Y)); r <= row(std::max(e.a.Y, e.b.Y)); ++r) {
            for (int c = column(std::min(e.a.X, e.b.X)); c <= column(std::max(e.a.X, e.b.X)); ++c) {
                entries_[count[std::size_t(r) * std::size_t(columns_) + std::size_t(c)]++] =
                    std::uint32_t(i);
            }
        }
    }
    return true;
}

bool OutlineContact::meetsConvex(const ClipperLib::Path& convex) const {
    if (convex.empty() || edges_.empty()) {
        return false;
    }
    const AABB box{ConstPolygonRef(convex)};
    const int c0 = column(box.min.X);
    const int c1 = column(box.max.X);
    const int r0 = row(box.min.Y);
    const int r1 = row(box.max.Y);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const std::size_t k = std::size_t(r) * std::size_t(columns_) + std::size_t(c);
            for (std::uint32_t n = start_[k]; n < start_[k + 1]; ++n) {
                const ClipperLib::IntPoint& a = edges_[entries_[n]].a;
                const ClipperLib::IntPoint& b = edges_[entries_[n]].b;
                // Edges sharing a cell may still lie clear of the query, above all in the clamped
                // border cells; this drops them before the costlier exact turns.
                if (std::max(a.X, b.X) < box.min.X || std::min(a.X, b.X) > box.max.X ||
                    std::max(a.Y, b.Y) < box.min.Y || std::min(a.Y, b.Y) > box.max.Y) {
                    continue;
                }
                // An edge over several cells of the query is read in the
                // first of them only.
                if (c != std::max(c0, column(std::min(a.X, b.X))) ||
                    r != std::max(r0, row(std::min(a.Y, b.Y)))) {
                    continue;
                }
                // An edge wholly inside the polygon crosses none of its sides, so its ends are
                // tested first.
                if (inConvex(convex, a) || inConvex(convex, b)) {
                    return true;
                }
                for (std::size_t i = 0; i < convex.size(); ++i) {
                    if (segmentsMeet(a, b, convex[i], convex[(i + 1) % convex.size()])) {
                        return true;
                    }
                }
            }
        }
    }
    // A polygon enclosed by an outline but touching none of its edges also ends here: contact with
    // edges is tested, not containment.
    return false;
}

} // namespace facetweave
