#include "engine/multimaterial/ColourLayerMerge.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "interfaces/scrivo/KVLog.h"

namespace Plyvex {
namespace {

// Closes hairline gaps between the side colouring and a top or bottom area.
constexpr float merge_gap_closing = 100.f;

} // namespace

void limit_colour_region_width(const std::vector<ExPolygons>& layer_inputs, ColourTable& table,
                               float max_width, float depth, const std::function<void()>& cancel) {
    scrivo::KVLog::Instance().info(
        "MMU segmentation - cutting segmented layers in parallel - begin");
    const size_t count = std::min(table.size(), layer_inputs.size());
    parallel_for_layers_checked(count, cancel, [&](size_t i) {
        const float width = (i % 2 == 1 || depth == 0.f) ? max_width : depth;
        if (!(width > 0.f))
            return;
        const ExPolygons inner = offset_to_expolygons(layer_inputs[i], -width);
        for (ExPolygons& area : table[i])
            if (!area.empty())
                area = clip_diff_expolygons(area, inner);
    });
    scrivo::KVLog::Instance().info("MMU segmentation - cutting segmented layers in parallel - end");
}

ColorSegmentsByLayer merge_colour_layers(const ColourTable& table,
                                         const std::vector<std::vector<ExPolygons>>& top_bottom,
                                         size_t colours, const std::function<void()>& cancel) {
    ColorSegmentsByLayer result(table.size(), std::vector<ExPolygons>(colours));
    scrivo::KVLog::Instance().info(
        "MMU segmentation - merging segmented layers in parallel - begin");
    const auto top_bottom_of = [&](size_t c, size_t i) -> const ExPolygons* {
        if (c >= top_bottom.size() || i >= top_bottom[c].size() || top_bottom[c][i].empty())
            return nullptr;
        return &top_bottom[c][i];
    };
    // One task per layer and colour: a layer whose side colouring meets its
    // top or bottom areas in several colours spreads over the workers.
    parallel_for_layers(table.size() * colours, 1, [&](size_t task) {
        cancel();
        const size_t i = task / colours, k = task % colours + 1;
        ExPolygons& out = result[i][k - 1];
        if (k < table[i].size() && !table[i][k].empty()) {
            // The side colouring is read in place until a top or bottom area
            // cuts it.
            const ExPolygons* side = &table[i][k];
            // The colour's own top or bottom area is united back below, so
            // cutting it out first would change nothing but the cost.
            for (size_t c = 0; c < top_bottom.size() && !side->empty(); ++c)
                if (const ExPolygons* covered = c == k ? nullptr : top_bottom_of(c, i)) {
                    // Only the covered areas near the side can cut it.
                    BoundingBox near = extents_of_expolygons(*side);
                    near.inflate(scaled_geometry_epsilon);
                    out =
                        clip_diff_expolygons(*side, crop_expolygons_to_box(*covered, near, false));
                    side = &out;
                }
            if (side != &out)
                out = *side;
        }
        if (const ExPolygons* own = top_bottom_of(k, i)) {
            if (out.empty()) {
                out = *own;
            } else {
                out.insert(out.end(), own->begin(), own->end());
                out = offset_twice_expolygons(clip_union_expolygons(out), merge_gap_closing,
                                              -merge_gap_closing);
            }
        }
    });
    scrivo::KVLog::Instance().info("MMU segmentation - merging segmented layers in parallel - end");
    return result;
}

} // namespace Plyvex
