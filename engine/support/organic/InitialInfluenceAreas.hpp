#pragma once

// Tip sampling of the organic tree support: every overhang layer gets roof
// layers where the overhang is large, tip points sampled on support lines
// drawn over it, each classified by where its branch may end, and the
// points handed to the tip placer as the first branch elements, which carry
// the roof layers the area did not get.

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/support/organic/BranchElement.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace Plyvex {

class PrintObject;
class RoofPlacer;
struct OrganicTreeParameters;
struct SupportGenParams;

// Places the tips and roofs of every overhang layer of the object (parallel
// over the layers; the result does not depend on the thread count), then
// drops the tips under the raft contact. Throws SlicingError for a top rate
// that is not positive, and what `cancel` throws.
void create_initial_influence_areas(const PrintObject& object, const TreeCollisionCache& cache,
                                    const OrganicTreeParameters& params,
                                    const SupportGenParams& support,
                                    const std::vector<Polygons>& overhangs, BranchLayers& layers,
                                    RoofPlacer& roofs, const TreeCancel& cancel);

// Each polyline resampled to points at least `distance` apart (at least
// `min_points` of them, the spacing shrunk until they fit; one point at half
// the length of a short line when one will do). A closed line starts at one
// end of its longest chord.
Polylines resample_polylines(const Polylines& input, double distance, size_t min_points);

// The first point after `start` (on segment `start_index` or later) at
// `distance` from it, with the index of its segment's first point.
std::optional<std::pair<Point, size_t>> polyline_sample_next_point_at_distance(const Points& points,
                                                                               const Point& start,
                                                                               size_t start_index,
                                                                               double distance);

// Each point with the first way its branch may end; points where no branch
// fits are dropped and split their line.
TipLines classify_tip_points(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                             const Polylines& lines, int32_t layer);

} // namespace Plyvex
