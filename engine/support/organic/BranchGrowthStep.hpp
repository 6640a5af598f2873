#pragma once

// One attempt at growing a branch's influence area one layer down: the
// parent's area moved by the allowed distance, minus what the branch must
// avoid there, with the radius catching up and the foot widening where the
// area allows; and the candidate record the growth and merging fill.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/support/organic/BranchElement.hpp"

#include <optional>

namespace Plyvex {

struct CandidateAreas {
    // Largest valid area of the branch centre on the new layer.
    Polygons all_areas;
    // Where the build plate stays reachable.
    Polygons plate_areas;
    // Where the branch can still end on the model (or the plate).
    Polygons model_areas;
};

// The element being built for the layer below. A candidate with all_areas
// but neither plate nor model areas skips merging.
struct BranchCandidate {
    BranchState state;
    boost::container::small_vector<int32_t, 4> parents;
    CandidateAreas areas;
    // Scaled box of all_areas grown by 100 units; empty (min above max)
    // until set.
    Point box_min{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};
    Point box_max{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};

    void set_box(const BoundingBox& b);
};

// A state's radius for the collision and avoidance queries.
int32_t collision_radius(const OrganicTreeParameters& params, const BranchState& s);
// The radius the branch is drawn with.
int32_t real_radius(const OrganicTreeParameters& params, const BranchState& s);
// The largest step a moving area may take between two removals of the
// obstacle: the state's xy gap, plus the minimal feature size when there are
// gaps above and below.
int32_t safe_step_of(const OrganicTreeParameters& params, const BranchState& s);
// The cached radius at or above r, minus the xy excess the query adds.
int32_t next_ceil_radius(const TreeCollisionCache& cache, int32_t r, bool min_xy);

// Grows `parent` (on layer_idx) one layer down with `step`. `moved_area` is
// the parent's area already moved (read when step.moves); `extra_move` grows
// it further around the wall. Writes the lists it computes into plate_area,
// model_area and grown_area (others keep their content); returns the new
// state when an area beyond the tiny threshold remains. Thread-safe: touches
// only its arguments and the cache's locked getters.
std::optional<BranchState>
try_growth_step(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                const GrowthStep& step, int32_t layer_idx, const BranchElement& parent,
                const Polygons& moved_area, Polygons& plate_area, Polygons& model_area,
                Polygons& grown_area, int32_t extra_move, bool merge_pass);

} // namespace Plyvex
