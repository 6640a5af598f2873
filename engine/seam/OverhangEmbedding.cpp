#include "engine/seam/OverhangEmbedding.hpp"

#include "engine/geometry/LineD.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LineAabbIndex.hpp"
#include "engine/print/PrintObject.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Plyvex {

namespace {

constexpr float overhang_angle = 0.87266463f;
constexpr double overhang_width_share = 0.6;
constexpr double unsupported_width_share = 0.4;

LineAabbIndex<LineD> island_lines(const Layer& layer) {
    return LineAabbIndex<LineD>(expolygons_to_linesf(layer.sliced_polygons));
}

} // namespace

void compute_overhangs_and_embedding(const PrintObject& object,
                                     std::vector<LayerCandidates>& layers, size_t begin,
                                     size_t end) {
    const float tan_overhang = std::tan(overhang_angle);
    std::optional<LineAabbIndex<LineD>> lower;
    if (begin > 0)
        lower = island_lines(*object.layers()[begin - 1]);
    for (size_t i = begin; i < end; ++i) {
        const Layer& layer = *object.layers()[i];
        const auto walled = std::count_if(
            layer.layer_regions.begin(), layer.layer_regions.end(),
            [](const RegionLayer* region) { return !region->perimeters.entities.empty(); });
        LineAabbIndex<LineD> own = island_lines(layer);
        for (CandidatePoint& candidate : layers[i].candidates) {
            const Vec2d p = candidate.position.head<2>().cast<double>();
            const double w = layers[i].loop_of(candidate).wall_width;
            if (lower) {
                const double d = lower->signed_distance(p);
                candidate.overhang =
                    float(std::max(0., overhang_width_share * w + d - tan_overhang * layer.height));
                candidate.unsupported_distance = float(unsupported_width_share * w + d);
            }
            if (walled > 1)
                candidate.embedding_distance =
                    float(overhang_width_share * w + own.signed_distance(p));
        }
        lower = std::move(own);
    }
}

} // namespace Plyvex
