// Stepwise growth of influence areas around obstacles, and the union that
// keeps thin areas.

#include "engine/support/organic/InfluenceAreaOffsets.hpp"

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/support/organic/TreeSupportError.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <algorithm>
#include <optional>

namespace Plyvex {

bool area_present(const Polygons& polygons) {
    // (0.001 mm)^2, a hair above so that exactly that much counts as none.
    return polygons_signed_area(polygons) > 1000000.0000000002;
}

// For a distance of 1000, a safe step of 300, a tail of 500 and min_steps 1, one step fits before
// the tail; 700 would be left, more than the tail, so a second step is added and the rest is 400.
SafeStepPlan plan_safe_steps(int32_t distance, int32_t safe_step, int32_t unguarded_tail,
                             uint64_t min_steps) {
    SafeStepPlan plan;
    plan.final_difference = unguarded_tail == 0;
    // No gap at all leaves nothing to step by: one guarded step.
    int64_t step = safe_step > 0 ? safe_step : std::max<int64_t>(distance, 1);
    int64_t steps = distance > unguarded_tail ? (int64_t(distance) - unguarded_tail) / step : 0;
    // More than the tail would grow unguarded. Either another full step still fits, or the
    // obstacle is removed at the end, as for distance 1000, step 700 and tail 100.
    if (distance - steps * step > unguarded_tail) {
        if ((steps + 1) * step <= distance)
            ++steps;
        else
            plan.final_difference = true;
    }
    const int64_t extra = distance < unguarded_tail || distance % step != 0 ? 1 : 0;
    // Too few steps, with a partial one counted. Distance 1000, step 300 and min_steps 5 give
    // four, so the step shrinks to 200. With step 100 and tail 800 the step stays and five are
    // made, leaving a rest of 500.
    if (distance > 0 && uint64_t(steps + extra) < min_steps && min_steps > 1) {
        const uint64_t q = uint64_t(distance) / min_steps;
        if (q >= uint64_t(step)) {
            steps = int64_t(min_steps);
        } else if (q > 0) {
            step = int64_t(q);
            steps = distance / step;
        }
        // q = 0: a distance below min_steps units stays in the steps it has.
    }
    plan.step = step;
    plan.steps = steps;
    // Never negative, since each case above keeps steps * step within the distance.
    plan.rest = int64_t(distance) - steps * step;
    return plan;
}

Polygons offset_in_safe_steps(Polygons area, int32_t distance, const Polygons& obstacle,
                              int32_t safe_step, int32_t unguarded_tail, uint64_t min_steps) {
    area = union_or_thicken(std::move(area));
    // Only the obstacle near the area matters; crop it once, when first used.
    std::optional<Polygons> cropped_obstacle;
    // The box is taken around the area as it stands at the first call. The full distance as margin
    // keeps the crop valid for all growth that follows.
    const auto cropped = [&]() -> const Polygons& {
        if (!cropped_obstacle) {
            cropped_obstacle.emplace();
            if (!obstacle.empty()) {
                BoundingBox box = extents_of_polygons(area);
                box.inflate(double(std::max(0, distance)) + 100);
                *cropped_obstacle = crop_polygons_to_box(obstacle, box);
            }
        }
        return *cropped_obstacle;
    };
    bool final_difference = unguarded_tail == 0;
    // Reads final_difference as set from the tail alone, since both uses come before the plan is
    // made.
    const auto unchanged = [&] {
        return final_difference ? clip_diff(area, cropped()) : clip_union(area);
    };
    if (distance == 0)
        return unchanged();
    if (safe_step < 0 || unguarded_tail < 0) {
        scrivo::KVLog::Instance().debug("Offset increase got invalid parameter!");
        report_tree_error("Negative offset distance... How did you manage this ?", true);
        return unchanged();
    }
    const SafeStepPlan plan = plan_safe_steps(distance, safe_step, unguarded_tail, min_steps);
    const int64_t step = plan.step;
    const int64_t steps = plan.steps;
    final_difference = plan.final_difference;
    // The area is cut before the next step starts from it, so nothing grows on from inside the
    // obstacle.
    for (int64_t i = 0; i < steps; ++i) {
        area = clip_diff(offset_polygons(area, float(step), JoinType::Round, 10000.), cropped());
        // Round joins add vertices with every step.
        if (i % 10 == 7)
            area = simplify_polygons_each(area, 15000., false);
    }
    const auto rest = float(plan.rest);
    // A rest of up to 100 units, 0.0001 mm, is dropped.
    if (double(rest) > 100.00000000000001)
        area = offset_polygons(area, rest, JoinType::Round, 10000.);
    // Simplifying can shift the outline, so it comes before the last removal of the obstacle.
    area = simplify_polygons_each(area, 15000., false);
    if (final_difference)
        area = clip_diff(area, cropped());
    return clip_union(area);
}

Polygons union_or_thicken(Polygons first, Polygons second) {
    if (first.empty() && second.empty())
        return {};
    Polygons result = clip_union(first, second);
    // Both lists empty returned early, so an empty result here means that the union dropped
    // polygons that were there.
    if (result.empty()) {
        scrivo::KVLog::Instance().debug("Caught an area destroying union, enlarging areas a bit.");
        const auto band = [](const Polygons& p) {
            return offset_open_paths(polygons_to_closed_polylines(p), 2000.f, JoinType::Miter, 1.2,
                                     EndType::OpenButt);
        };
        result = clip_union(band(first), band(second));
    }
    return result;
}

} // namespace Plyvex
