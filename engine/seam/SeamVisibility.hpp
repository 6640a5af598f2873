#pragma once

// The visibility model of an object (a decimated copy of its surface, 30000
// samples spread over it, a search radius and a grid over them) and the
// visibility of the seam candidates taken from it.

#include "engine/config/options/Enumerations.hpp"
#include "engine/seam/SeamRecords.hpp"
#include "engine/seam/VisibilityRaycast.hpp"

#include <cstddef>
#include <functional>
#include <vector>

namespace Plyvex {

class PrintObject;

// Whether seams placed this way read the visibility model ("nearest" and
// "aligned").
bool seam_uses_visibility(SeamPosition mode);

// Radius (mm) of a disc that holds about 38 of `sample_count` samples on a
// flat stretch of a surface of `total_area` mm^2: sqrt(4 / (-ln 0.9 d) / pi),
// d the density. 0 without area.
float visibility_sample_radius(float total_area, size_t sample_count);

// Fills the visibility part of `info` for the object: its model parts and,
// behind them, its negative volumes, each decimated to 16000 triangles, in the
// object's frame; 30000 samples on them, their radius and grid. The samples'
// probes are cast later, by a SampleVisibility over the record, for the
// samples read. `cancel` throws to stop and is called between the stages; the
// record is then left partly filled. The sampling runs in parallel; the result
// does not depend on the thread count. `beside_grid`, when given, runs while
// the grid is made, with the occlusion mesh in place: the grid puts the
// samples in its order meanwhile, so it may read only how many there are.
void compute_object_visibility(SeamModelInfo& info, const PrintObject& object,
                               std::function<void()> cancel,
                               const std::function<void()>& beside_grid = {});

// For every candidate of layers [begin, end): the visibility of the samples
// within the radius, weighted by how near they are and how well the
// candidate lies in their plane; 1 where no sample is near. `sample_visibility`
// is over `info`'s occlusion mesh and samples. The body of a parallel loop over
// layers.
void compute_candidate_visibility(std::vector<LayerCandidates>& layers, const SeamModelInfo& info,
                                  const SampleVisibility& sample_visibility, size_t begin,
                                  size_t end);

} // namespace Plyvex
