// The object's islands grown once per object layer for trimming support.

#include "engine/support/layered/TrimmingIslands.hpp"

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"

#include <tbb/parallel_for.h>

#include <iterator>

namespace Plyvex {
// Keeps two grown versions of every object layer's islands in one slot per layer, so that several
// trimming passes can share them. prepare() takes a byte of use flags per object layer and fills
// in what is still absent; overlapping() and close() afterwards hand out references into those
// slots. The object is held by reference and must outlive this.
TrimmingIslands::TrimmingIslands(const PrintObject& object, double xy_gap)
    : m_object(object), m_gap(float(xy_gap / 1e-6)), m_layers(object.layers().size()) {}

void TrimmingIslands::prepare(const std::vector<uint8_t>& uses) {
    const LayerPtrs& layers = m_object.layers();
    const auto far = float(far_distance);
    tbb::parallel_for(size_t(0), layers.size(), [&](size_t i) {
        Grown& out = m_layers[i];
        // If `made` is 1 and 3 is asked for, 3 & ~1 leaves 2, so only Close is grown. Growing a
        // use twice would append its polygons twice.
        const uint8_t wanted = uses[i] & ~out.made;
        if (wanted == 0)
            return;
        out.made |= wanted;
        const Layer& layer = *layers[i];
        for (const ExPolygon& island : layer.sliced_polygons) {
            const bool near_tail = (wanted & Overlapping) && !layer.sharp_tails.empty() &&
                                   expolygon_sets_overlap({island}, layer.sharp_tails);
            Polygons far_grown;
            if ((wanted & Close) || near_tail)
                far_grown = offset_polygons(island, far, JoinType::Square, 0.);
            if (wanted & Overlapping) {
                // Copied near a sharp tail, because Close may still move `far_grown` away below.
                const Polygons near_grown =
                    near_tail ? far_grown : offset_polygons(island, m_gap, JoinType::Square, 0.);
                out.overlapping.insert(out.overlapping.end(), near_grown.begin(), near_grown.end());
            }
            if (wanted & Close)
                out.close.insert(out.close.end(), std::make_move_iterator(far_grown.begin()),
                                 std::make_move_iterator(far_grown.end()));
        }
    });
}

} // namespace Plyvex
