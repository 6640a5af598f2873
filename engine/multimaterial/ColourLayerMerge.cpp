#include "engine/multimaterial/ColourLayerMerge.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"

namespace Plyvex {
namespace {

// Closes hairline gaps between the side colouring and a top or bottom area.
constexpr float merge_gap_closing = 100.f;

} // namespace

void limit_layer_colour_width(size_t layer, const ExPolygons& input, std::vector<ExPolygons>& row,
                              float max_width, float depth) {
    const float width = (layer % 2 == 1 || depth == 0.f) ? max_width : depth;
    if (!(width > 0.f))
        return;
    const ExPolygons inner = offset_to_expolygons(input, -width);
    for (ExPolygons& area : row)
        if (!area.empty())
            area = clip_diff_expolygons(area, inner);
}

ExPolygons merge_layer_colour(const std::vector<ExPolygons>& row,
                              const std::vector<std::vector<ExPolygons>>& top_bottom, size_t layer,
                              size_t k) {
    const auto top_bottom_of = [&](size_t c) -> const ExPolygons* {
        if (c >= top_bottom.size() || layer >= top_bottom[c].size() || top_bottom[c][layer].empty())
            return nullptr;
        return &top_bottom[c][layer];
    };
    ExPolygons out;
    if (k < row.size() && !row[k].empty()) {
        // The side colouring is read in place until a top or bottom area
        // cuts it.
        const ExPolygons* side = &row[k];
        // The colour's own top or bottom area is united back below, so
        // cutting it out first would change nothing but the cost.
        for (size_t c = 0; c < top_bottom.size() && !side->empty(); ++c)
            if (const ExPolygons* covered = c == k ? nullptr : top_bottom_of(c)) {
                // Only the covered areas near the side can cut it.
                BoundingBox near = extents_of_expolygons(*side);
                near.inflate(scaled_geometry_epsilon);
                out = clip_diff_expolygons(*side, crop_expolygons_to_box(*covered, near, false));
                side = &out;
            }
        if (side != &out)
            out = *side;
    }
    if (const ExPolygons* own = top_bottom_of(k)) {
        if (out.empty()) {
            out = *own;
        } else {
            out.insert(out.end(), own->begin(), own->end());
            out = offset_twice_expolygons(clip_union_expolygons(out), merge_gap_closing,
                                          -merge_gap_closing);
        }
    }
    return out;
}

} // namespace Plyvex
