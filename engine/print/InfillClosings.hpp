#pragma once

// The closing (grown, then shrunk, by 100 units with miter joins) of a
// layer's infill outlines. The vertical shells close a layer's internal
// outlines to test their pieces, and the bridge candidates of the layer
// above close the same layer's infill areas, most often the very same
// polygons: each closing made by the shells is kept with its input until the
// layer above asks, and handed over only for an equal input.

#include "engine/geometry/Polygon.hpp"

#include <cstddef>
#include <vector>

namespace Plyvex {

class InfillClosings {
public:
    explicit InfillClosings(size_t layer_count);

    // The closing of `outlines`, kept for layer `index` until taken (a
    // later keep for the layer replaces it). One caller per layer at a time.
    const Polygons& keep(size_t index, const Polygons& outlines);
    // The closing of `outlines` for layer `index`: the kept one when it was
    // made from equal outlines, else made now; nothing stays kept for the
    // layer.
    Polygons take(size_t index, const Polygons& outlines);

private:
    struct Kept {
        Polygons outlines;
        Polygons closed;
    };
    std::vector<Kept> m_kept;
};

} // namespace Plyvex
