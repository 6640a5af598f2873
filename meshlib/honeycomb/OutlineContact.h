#pragma once
// Whether integer outline paths reach into a convex polygon: the paths'
// edges on a uniform grid of their boxes, so that a query reads only the
// edges near it. Exact turns in 128 bits, touching counted as meeting.

#include <cstdint>
#include <polyclipping/clipper.hpp>
#include <vector>

#include "facetweave/AABB.h"

namespace facetweave {

class OutlineContact {
public:
    // Every edge of every path, the closing edge included.
    explicit OutlineContact(const ClipperLib::Paths& paths);

    // Whether an edge meets the closed convex polygon (either winding),
    // touching included; false for an empty polygon. Read-only: threads may
    // ask at once.
    bool meetsConvex(const ClipperLib::Path& convex) const;

private:
    struct Edge {
        ClipperLib::IntPoint a;
        ClipperLib::IntPoint b;
    };
    // Grid column and row of a coordinate, kept on the grid.
    int column(ClipperLib::cInt x) const;
    int row(ClipperLib::cInt y) const;
    // Buckets the edges at cells of `side` units; false, leaving the
    // buckets unset, when they would hold more than `limit` entries.
    bool bucket(ClipperLib::cInt side, std::size_t limit);

    std::vector<Edge> edges_;
    AABB box_;
    ClipperLib::cInt side_ = 1; // polygon units
    int columns_ = 1;
    int rows_ = 1;
    // Cell (row r, column c) holds entries_[start_[k]] to entries_[start_[k + 1]]
    // for k = r x columns_ + c: edge numbers, ascending.
    std::vector<std::uint32_t> start_;
    std::vector<std::uint32_t> entries_;
};

} // namespace facetweave
