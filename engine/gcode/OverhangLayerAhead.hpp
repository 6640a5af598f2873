#pragma once

// The geometry work of the speed over overhangs for one object layer, done ahead of the
// generator and off its thread: the layer's own island-edge and curled-piece indexes, and
// the signed distances of its wall and bridge points to the island edges of the layer
// below it. All of it depends on the processed layers alone, so it gives the numbers the
// generator would compute itself.

#include "engine/geometry/LineD.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/print/LineAabbIndex.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex {

class Layer;

// The curled wall pieces of one layer, indexed; heights[i] belongs to index.lines()[i].
struct CurledLinesIndex {
    LineAabbIndex<Line> index;
    // mm.
    std::vector<float> heights;
};

// Signed distances (mm, below 0 inside) of points to the island edges of one layer.
class KnownDistances {
public:
    KnownDistances() = default;
    // Each of `points` measured against `edges`.
    KnownDistances(Points points, const LineAabbIndex<LineD>& edges);

    // The distance of `p`, or null when it was not measured.
    const double* find(const Point& p) const;
    bool empty() const { return entries_.empty(); }

private:
    // One entry per point.
    std::vector<std::pair<Point, double>> entries_;
    // Open addressing over entries_ (index + 1, 0 for a free slot; a power of two long):
    // each path point is looked up once while its speeds are worked out, and a search
    // through the sorted entries took a twentieth of the layers' generation.
    std::vector<uint32_t> slots_;
};

// The island edges of `layer` (mm).
LineAabbIndex<LineD> island_edges_index(const Layer& layer);
// The curled wall pieces of `layer`.
CurledLinesIndex curled_lines_index(const Layer& layer);

struct OverhangLayerAhead {
    const Layer* layer = nullptr;
    LineAabbIndex<LineD> edges;
    CurledLinesIndex curled;
    // The layer `distances` were measured against (the one below), null for none.
    const Layer* lower = nullptr;
    KnownDistances distances;
};

// Everything above for `layer`; its points are the ones of its wall paths and of its
// bridge infill paths. Thread-safe: reads the layers only.
OverhangLayerAhead prepare_overhang_layer(const Layer& layer);

} // namespace Plyvex
