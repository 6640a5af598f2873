#pragma once

// The geometric scores of seam candidates: how far each hangs out over the
// layer below, and how deep it lies inside its own layer's outline.

#include "engine/seam/SeamRecords.hpp"

#include <cstddef>
#include <vector>

namespace Plyvex {

class PrintObject;

// For the candidates of layers [begin, end) of `layers` (one entry per layer
// of `object`): overhang = max(0, 0.6 w + d - tan(50 deg) * layer height) and
// unsupported distance = 0.4 w + d, d the signed distance (mm, negative
// inside) to the islands of the layer below and w the loop's wall width;
// embedding = 0.6 w + the signed distance to the layer's own islands, only
// where more than one region has walls. Layer 0 keeps overhang and
// unsupported distance 0. Each layer's line index is built once and handed
// on to the next; the body of a parallel loop over layers, writing only the
// candidates of its own layers.
void compute_overhangs_and_embedding(const PrintObject& object,
                                     std::vector<LayerCandidates>& layers, size_t begin,
                                     size_t end);

} // namespace Plyvex
