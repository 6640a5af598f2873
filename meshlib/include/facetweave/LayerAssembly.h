#pragma once
// One resin layer of one object from its plane cut to printable outlines:
// assembly closes as many open pieces as it can, finishing drops needless
// points, spikes and slivers and applies the contour offset. Scaled integer
// coordinates (a millionth of a model unit). Each call touches only the layer
// it is given, so layers may be processed in parallel.

#include <cstdint>

#include "facetweave/PolygonRef.h"

namespace facetweave {

struct LayerSlice {
    Polygons polygons;      // closed outlines
    Polygons openPolylines; // pieces that did not close; never reach the result
    std::int64_t z = 0;     // cut height, scaled
};

// Links, stitches along outlines and joins open pieces; closed results are
// appended to polygons, emptied pieces are removed.
void assembleLayer(LayerSlice& layer);

// Simplifies every outline (squared lengths in scaled units), removes spikes
// and outlines of fewer than 3 points, then offsets the union by
// offsetUnits model units (mitre joins, limit 1.2) when offsetEnabled and
// |offsetUnits| > 1e-6.
void finishLayer(LayerSlice& layer, std::int64_t minSegmentLengthSq, std::int64_t maxDeviationSq,
                 float offsetUnits, bool offsetEnabled);

// Removes points where a path turns straight back on itself, and repeated
// points; a path left with fewer than 3 points is removed (the last path
// takes its place).
void dropReversalVertices(ClipperLib::Paths& paths);

} // namespace facetweave
