#pragma once

// Seam candidates: every perimeter polygon of every object layer becomes a
// loop with a run of candidates (its vertices, plus points every 0.2 mm along
// edges that touch a painted enforcer), each with the polygon's turning angle
// there and its painted state.

#include "engine/geometry/Polygon.hpp"
#include "engine/seam/SeamRecords.hpp"

#include <utility>
#include <vector>

namespace Plyvex {

class Layer;
class PrintObject;
class RegionLayer;

// The polygons of a layer that get candidates, each with its region layer:
// the outer walls of every region's wall collections (a collection without
// one gives all its points as one polygon while the layer has none yet), and
// plain wall entities whole. A layer without walls gets one polygon of the
// single point (0, 0) without region, so every layer has a candidate.
std::pair<Polygons, std::vector<const RegionLayer*>>
perimeter_polygons_of_layer(const Layer& layer);

// The signed turning angle (radians, positive to the left) at every vertex,
// measured between the points at least `arm` mm behind and ahead along the
// polygon; lengths[k] is the edge from vertex k to the next (mm, wrapping). A
// single vertex gets 0.
std::vector<float> vertex_corner_angles(const Polygon& polygon, const std::vector<float>& lengths,
                                        float arm);

// Appends one loop and its candidates for `polygon` at height `z` (mm) to
// `layer`, and marks the middle of the loop's longest enforced run. Without a
// region the wall width is 0 and the angle arm 0.5 mm. An empty polygon adds
// nothing.
void build_loop_candidates(const Polygon& polygon, float z, const RegionLayer* region,
                           const SeamModelInfo& info, LayerCandidates& layer);

// Marks the middle candidate of the longest run of enforced candidates in
// [begin, end) (one loop; a run may wrap past its end; of equally long runs
// the earlier): the middle of the run's sharp corners (|angle| above 55
// degrees) when it has any. A loop enforced all round gets no mark.
void mark_enforcer_centre(std::vector<CandidatePoint>& candidates, size_t begin, size_t end);

// One LayerCandidates per object layer, layers in parallel, each layer's
// candidate tree built once its candidates are complete; `seams` ends up with
// exactly one entry per layer of the object.
void gather_object_seam_candidates(ObjectSeamLayers& seams, const PrintObject& object,
                                   const SeamModelInfo& info);

} // namespace Plyvex
