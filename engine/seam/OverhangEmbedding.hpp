#pragma once

// The geometric scores of seam candidates: how far each hangs out over the
// layer below, and how deep it lies inside its own layer's outline.

#include "engine/seam/SeamRecords.hpp"

#include <cstddef>
#include <vector>

namespace Plyvex {

class PrintObject;

// Runs of layers whose candidates score alike: leaders[i] is the first layer
// of layer i's run (a leader is its own). A layer joins the run of the layer
// before when both have a layer below, and their candidates' places and
// loops, their loops' wall widths, their heights, the islands below them and,
// where embedding is measured, their own islands are equal. `layers` holds
// one entry per layer of `object`, candidates complete.
std::vector<size_t> equal_score_leaders(const PrintObject& object,
                                        const std::vector<LayerCandidates>& layers);

// For the candidates of the leaders among layers [begin, end) of `layers`
// (one entry per layer of `object`): overhang = max(0, 0.6 w + d - tan(50
// deg) * layer height) and unsupported distance = 0.4 w + d, d the signed
// distance (mm, negative inside) to the islands of the layer below and w the
// loop's wall width; embedding = 0.6 w + the signed distance to the layer's
// own islands, only where more than one region has walls. Layer 0 keeps
// overhang and unsupported distance 0. A layer's line index is handed on to
// the next when that one needs it; the body of a parallel loop over layers,
// writing only the candidates of its own layers.
void compute_overhangs_and_embedding(const PrintObject& object,
                                     std::vector<LayerCandidates>& layers,
                                     const std::vector<size_t>& leaders, size_t begin, size_t end);

// Gives the layers of [begin, end) that are not leaders the scores of their
// leaders' candidates, once those are computed; the body of a parallel loop
// over layers.
void copy_leader_scores(std::vector<LayerCandidates>& layers, const std::vector<size_t>& leaders,
                        size_t begin, size_t end);

} // namespace Plyvex
