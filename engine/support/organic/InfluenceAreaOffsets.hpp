#pragma once

// The two polygon operations the organic tree support applies to thin,
// fragile influence areas: growing an area in bounded steps around an
// obstacle, and a union that never deletes a thin area.

#include "engine/geometry/Polygon.hpp"

#include <cstdint>

namespace Plyvex {

// How offset_in_safe_steps splits a distance: `steps` guarded steps of
// `step`, then `rest` grown unguarded when above 100 units, and the obstacle
// removed once more at the end when `final_difference`.
struct SafeStepPlan {
    int64_t step = 0;
    int64_t steps = 0;
    int64_t rest = 0;
    bool final_difference = false;
};
// Distance and steps as offset_in_safe_steps takes them; a positive
// distance, non-negative step and tail.
SafeStepPlan plan_safe_steps(int32_t distance, int32_t safe_step, int32_t unguarded_tail,
                             uint64_t min_steps);

// Grows `area` by `distance` (scaled) in steps of at most `safe_step`,
// removing `obstacle` after each so the area cannot jump through a wall
// thinner than a step. The last `unguarded_tail` units may grow without the
// obstacle removed in between; at least `min_steps` steps are made. Distance
// 0 returns the united area, minus the obstacle when unguarded_tail is 0.
// Negative step or tail: reported, the area is returned ungrown. A safe step
// of 0 (no xy gap and no z gaps) grows in one guarded step. Thread-safe.
Polygons offset_in_safe_steps(Polygons area, int32_t distance, const Polygons& obstacle,
                              int32_t safe_step, int32_t unguarded_tail, uint64_t min_steps);

// The union of both lists; when the union would delete them (areas too thin
// to survive it) a 2000-unit band along their outlines is united instead.
Polygons union_or_thicken(Polygons first, Polygons second = {});

// Sum of signed areas (holes negative) beyond the tiny-area threshold of
// (0.001 mm)^2.
bool area_present(const Polygons& polygons);

} // namespace Plyvex
