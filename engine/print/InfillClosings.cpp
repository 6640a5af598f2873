/*
 * Closes infill outlines and keeps one result per layer, so that a later request with equal
 * outlines skips the two offsets.
 */
#include "engine/print/InfillClosings.hpp"

#include "engine/geometry/ops/OffsetFamilies.hpp"

#include <utility>

namespace Plyvex {

namespace {

Polygons closing(const Polygons& outlines) {
    return grow_then_shrink(outlines, 100.f, 100.f);
}

} // namespace

InfillClosings::InfillClosings(size_t layer_count) : m_kept(layer_count) {}

// The returned reference points into the layer's slot, so it holds only until the layer is kept
// again or taken.
const Polygons& InfillClosings::keep(size_t index, const Polygons& outlines) {
    Kept& kept = m_kept[index];
    kept.outlines = outlines;
    kept.closed = closing(outlines);
    return kept.closed;
}

Polygons InfillClosings::take(size_t index, const Polygons& outlines) {
    Kept kept = std::exchange(m_kept[index], Kept());
    if (!kept.outlines.empty() && kept.outlines == outlines)
        return std::move(kept.closed);
    return closing(outlines);
}

} // namespace Plyvex
