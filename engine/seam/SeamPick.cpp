/*
 * Picks the first seam of every loop in a range of layers. pick_seam_point goes from loop to loop
 * by end_index and stores the best candidate, while in spRandom mode pick_random_point also sets a
 * final position, which may lie between two candidates.
 */
#include "engine/seam/SeamPick.hpp"

#include <cmath>

namespace Plyvex {

namespace {

// An edge from a candidate to the next of its loop.
struct CandidateEdge {
    size_t from;
    Vec3f vector;
    float length;
};

// A value in [0, 1) fixed by a position.
float position_hash(const Vec3f& p) {
    const float h = std::sin((p.y() * 78.233f + p.z() * 133.3333f) + p.x() * 12.9898f);
    const float r = std::abs(h * 43758.547f);
    return r - std::trunc(r);
}

} // namespace

void pick_random_point(LayerCandidates& layer, size_t begin) {
    const CandidateComparator comparator{spRandom, 0.6f};
    const std::vector<CandidatePoint>& candidates = layer.candidates;
    PerimeterLoop& loop = layer.loop_of(candidates[begin]);
    const size_t end = loop.end_index;
    const float width = loop.wall_width;
    const auto edge_of = [&](size_t k) {
        const size_t next = k + 1 < end ? k + 1 : begin;
        const Vec3f v = candidates[next].position - candidates[k].position;
        return CandidateEdge{k, v, v.norm()};
    };
    size_t example = begin;
    std::vector<CandidateEdge> edges;
    // Collects the edges of candidates about as good as `example`; a clearly better candidate
    // replaces it and empties the list, and a worse one is passed over. The first round compares
    // `begin` with itself and adds its edge either way, so the list is never empty.
    for (size_t k = begin; k < end; ++k) {
        const bool k_as_good =
            comparator.first_is_almost_as_good(candidates[k], candidates[example], width);
        const bool example_as_good =
            comparator.first_is_almost_as_good(candidates[example], candidates[k], width);
        if (k_as_good && example_as_good) {
            edges.push_back(edge_of(k));
        } else if (!example_as_good) {
            example = k;
            edges.clear();
            edges.push_back(edge_of(k));
        }
    }
    float total = 0;
    for (const CandidateEdge& edge : edges)
        total += edge.length;
    float picked = total * position_hash(candidates[begin].position);
    size_t at = 0;
    // Walks the kept edges as if joined end to end: lengths 3, 5, 4 and a hash of 0.5 give 6,
    // which is 3 into the second edge. The bound on `at` keeps rounding from leading past the last
    // edge.
    while (picked - edges[at].length > 0 && at + 1 < edges.size()) {
        picked -= edges[at].length;
        ++at;
    }
    const CandidateEdge& edge = edges[at];
    // A zero-length edge keeps its zero vector, so the seam falls on the candidate instead of
    // becoming NaN.
    const Vec3f direction = edge.length > 0 ? Vec3f(edge.vector / edge.length) : edge.vector;
    loop.seam_index = edge.from;
    loop.final_position = candidates[edge.from].position + direction * picked;
    loop.has_final_position = true;
}

void pick_seam_point(std::vector<LayerCandidates>& layers, size_t begin, size_t end,
                     SeamPosition mode, const CandidateComparator& comparator) {
    for (size_t i = begin; i < end; ++i) {
        const std::vector<CandidatePoint>& candidates = layers[i].candidates;
        for (size_t first = 0; first < candidates.size();) {
            PerimeterLoop& loop = layers[i].loop_of(candidates[first]);
            if (mode == spRandom) {
                pick_random_point(layers[i], first);
            } else {
                size_t best = first;
                for (size_t k = first; k < loop.end_index; ++k)
                    if (comparator.first_is_better(candidates[k], candidates[best], Vec2f::Zero()))
                        best = k;
                loop.seam_index = best;
            }
            first = loop.end_index;
        }
    }
}

} // namespace Plyvex
