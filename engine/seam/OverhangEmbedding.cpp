/*
 * Scores seam candidates against the island outlines of their own layer and the layer below,
 * measuring only once where consecutive layers have equal inputs. equal_score_leaders chains such
 * layers into runs, compute_overhangs_and_embedding scores the first layer of a run, and
 * copy_leader_scores spreads the results over the rest. They must run in that order on the same
 * layer list, with all scoring complete before copying starts, because a run can reach across the
 * bounds of a range.
 */
#include "engine/seam/OverhangEmbedding.hpp"

#include "engine/geometry/LineD.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LineAabbIndex.hpp"
#include "engine/print/PrintObject.hpp"

#include <algorithm>
#include <bit>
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

// Whether more than one region of the layer has walls: only then is the
// embedding measured.
bool measures_embedding(const Layer& layer) {
    return std::count_if(
               layer.layer_regions.begin(), layer.layer_regions.end(),
               [](const RegionLayer* region) { return !region->perimeters.entities.empty(); }) > 1;
}

// Compares exactly, without a tolerance, so that a copied score is the one the layer would have
// computed; 0.0 and -0.0 count as different.
bool same_bits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Whether the two layers' candidates lie at the same places (heights aside) on
// loops of the same wall widths.
bool same_candidate_places(const LayerCandidates& a, const LayerCandidates& b) {
    // The four-iterator form also fails on unequal lengths, which is what lets copy_leader_scores
    // pair candidates by index.
    return std::equal(a.loops.begin(), a.loops.end(), b.loops.begin(), b.loops.end(),
                      [](const PerimeterLoop& p, const PerimeterLoop& q) {
                          return same_bits(p.wall_width, q.wall_width);
                      }) &&
           std::equal(a.candidates.begin(), a.candidates.end(), b.candidates.begin(),
                      b.candidates.end(), [](const CandidatePoint& p, const CandidatePoint& q) {
                          return p.loop_index == q.loop_index &&
                                 same_bits(p.position.x(), q.position.x()) &&
                                 same_bits(p.position.y(), q.position.y());
                      });
}

} // namespace

std::vector<size_t> equal_score_leaders(const PrintObject& object,
                                        const std::vector<LayerCandidates>& layers) {
    const LayerPtrs& object_layers = object.layers();
    std::vector<size_t> leaders(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        const auto scores_as_previous = [&] {
            const Layer& layer = *object_layers[i];
            const Layer& previous = *object_layers[i - 1];
            const bool embedding = measures_embedding(layer);
            return layer.height == previous.height && embedding == measures_embedding(previous) &&
                   same_candidate_places(layers[i], layers[i - 1]) &&
                   object_layers[i - 2]->sliced_polygons == previous.sliced_polygons &&
                   (!embedding || layer.sliced_polygons == previous.sliced_polygons);
        };
        // The test for i >= 2 comes first because the lambda reads layer i - 2. Taking the
        // previous layer's leader, not the previous layer, keeps chains flat: if layers 2, 3 and 4
        // score alike but 1 differs, the leaders are 0, 1, 2, 2, 2.
        leaders[i] = i >= 2 && scores_as_previous() ? leaders[i - 1] : i;
    }
    return leaders;
}

void compute_overhangs_and_embedding(const PrintObject& object,
                                     std::vector<LayerCandidates>& layers,
                                     const std::vector<size_t>& leaders, size_t begin, size_t end) {
    const float tan_overhang = std::tan(overhang_angle);
    // The line index of the layer below the one at hand, when made already.
    std::optional<LineAabbIndex<LineD>> lower;
    for (size_t i = begin; i < end; ++i) {
        if (leaders[i] != i) {
            // The index held here is of layer i - 1; kept, it would be taken for layer i when
            // layer i + 1 is scored.
            lower.reset();
            continue;
        }
        const Layer& layer = *object.layers()[i];
        if (i > 0 && !lower)
            lower = island_lines(*object.layers()[i - 1]);
        const bool embedding = measures_embedding(layer);
        std::optional<LineAabbIndex<LineD>> own;
        // Also made when the next layer in this range is a leader, which will need it as its lower
        // index. At the end of the range there is nobody to hand it to, and leaders[i + 1] may not
        // exist.
        if (embedding || (i + 1 < end && leaders[i + 1] == i + 1))
            own = island_lines(layer);
        for (CandidatePoint& candidate : layers[i].candidates) {
            const Vec2d p = candidate.position.head<2>().cast<double>();
            const double w = layers[i].loop_of(candidate).wall_width;
            if (lower) {
                const double d = lower->signed_distance(p);
                // With w = 0.45 and a layer height of 0.2, the slope allows about 0.238: a
                // candidate on the lower outline (d = 0) gets 0.27 - 0.238 = 0.032, one 0.1 inside
                // gets 0. The unsupported distance is not clamped and goes negative further in.
                candidate.overhang =
                    float(std::max(0., overhang_width_share * w + d - tan_overhang * layer.height));
                candidate.unsupported_distance = float(unsupported_width_share * w + d);
            }
            if (embedding)
                candidate.embedding_distance =
                    float(overhang_width_share * w + own->signed_distance(p));
        }
        lower = std::move(own);
    }
}

// Reads leaders and writes only the others, so ranges can run side by side even when a leader lies
// before `begin`.
void copy_leader_scores(std::vector<LayerCandidates>& layers, const std::vector<size_t>& leaders,
                        size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        if (leaders[i] == i)
            continue;
        const std::vector<CandidatePoint>& from = layers[leaders[i]].candidates;
        std::vector<CandidatePoint>& to = layers[i].candidates;
        for (size_t k = 0; k < to.size(); ++k) {
            to[k].overhang = from[k].overhang;
            to[k].unsupported_distance = from[k].unsupported_distance;
            to[k].embedding_distance = from[k].embedding_distance;
        }
    }
}

} // namespace Plyvex
