// One growth try of an influence area, with radius catch-up and foot
// widening.

#include "engine/support/organic/BranchGrowthStep.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/support/organic/InfluenceAreaOffsets.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/TreeSupportError.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <algorithm>
#include <cmath>

namespace Plyvex {

// Tries to carry one branch down a layer and reports whether it still has room there.
// try_growth_step steps the parent's state down, takes the moved or unmoved area, and subtracts
// the obstacles that GrowthTry fetches from the cache for the layer below. If area remains, it may
// raise the radius and widen the foot, then subtracts again when the larger radius meets other
// obstacles. The radius helpers turn a state into the sizes used for these queries, and set_box
// pads the bounds that merging compares.
void BranchCandidate::set_box(const BoundingBox& b) {
    box_min = Point(b.min.x - 100, b.min.y - 100);
    box_max = Point(b.max.x + 100, b.max.y + 100);
}

int32_t collision_radius(const OrganicTreeParameters& params, const BranchState& s) {
    return params.radius_at(s.radius_height, s.elephant_foot_increases);
}

// Unlike collision_radius this also takes distance_to_top into account, so the two can differ
// while radius_height lags behind.
int32_t real_radius(const OrganicTreeParameters& params, const BranchState& s) {
    return params.real_radius_at(s.radius_height, s.distance_to_top, s.elephant_foot_increases);
}

int32_t safe_step_of(const OrganicTreeParameters& params, const BranchState& s) {
    const int32_t gap = s.use_min_xy_dist ? params.xy_gap_min() : params.xy_gap();
    return params.top_gap_layers() > 0 && params.bottom_gap_layers() > 0
               ? gap + params.min_feature_size
               : gap;
}

int32_t next_ceil_radius(const TreeCollisionCache& cache, int32_t r, bool min_xy) {
    if (min_xy)
        return cache.ceil_radius(r);
    // The excess is added before rounding and taken off after, giving the largest radius that
    // still uses the same cached entry. With entries at 1000 and 1400 and an excess of 250, r =
    // 900 looks up 1150, rounds to 1400 and returns 1150.
    return cache.ceil_radius(r + cache.xy_difference()) - cache.xy_difference();
}

namespace {

// The growth try's queries on the layer below, for one step.
struct GrowthTry {
    const TreeCollisionCache& cache;
    const OrganicTreeParameters& params;
    const GrowthStep& step;
    int32_t below;
    const Polygons& grown_area;

    const Polygons& avoidance(int32_t radius, bool to_model) const {
        return cache.avoidance(radius, below, step.avoidance, to_model, step.min_xy_distance);
    }
    const Polygons& collision(int32_t radius) const {
        return cache.collision(radius, below, step.min_xy_distance);
    }
    // What stays of the grown area for a branch of this radius ending on the
    // model: gracious branches keep to the to-model avoidance.
    const Polygons& model_obstacle(const BranchState& s, int32_t radius) const {
        return s.to_model_gracious ? avoidance(radius, true) : collision(radius);
    }
    // Whether a branch grown to `next` still keeps an area.
    bool radius_keeps_area(const BranchState& elem, int32_t radius, int32_t next) const {
        const bool flag = step.min_xy_distance;
        // Both radii round up to the same cached radius, so the obstacles are identical and
        // nothing more can be cut away. This relies on the caller having found an area for the
        // current radius already.
        if (cache.ceil_radius(radius, flag) >= cache.ceil_radius(next, flag))
            return true;
        if (elem.to_buildplate)
            return area_present(clip_diff_cropped(grown_area, avoidance(next, false)));
        if (params.may_rest_on_model())
            return area_present(clip_diff_cropped(grown_area, model_obstacle(elem, next)));
        return false;
    }
};

} // namespace

std::optional<BranchState>
try_growth_step(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                const GrowthStep& step, int32_t layer_idx, const BranchElement& parent,
                const Polygons& moved_area, Polygons& plate_area, Polygons& model_area,
                Polygons& grown_area, int32_t extra_move, bool merge_pass) {
    auto& log = scrivo::KVLog::Instance();
    // From here elem describes the branch on the layer below, while parent.state still describes
    // layer_idx.
    BranchState elem = parent.state.step_down();
    if (step.grow_radius)
        elem.radius_height += 1;
    int32_t radius = collision_radius(params, elem);
    const int32_t below = layer_idx - 1;

    if (step.moves) {
        grown_area = moved_area;
        // The extra movement starts on the parent's layer, so the wall is looked up with the
        // parent's radius, layer and gap setting. Growing in steps bounded by safe_step_of keeps
        // the area from jumping across an obstacle between two removals.
        if (extra_move > 0) {
            const int32_t s = safe_step_of(params, elem);
            grown_area = offset_in_safe_steps(
                std::move(grown_area), extra_move,
                cache.wall_restriction(collision_radius(params, parent.state), layer_idx,
                                       parent.state.use_min_xy_dist),
                s, s + radius, 1);
        }
        if (step.error_free)
            grown_area = simplify_polygons_each(grown_area, 25000., false);
    } else {
        grown_area = parent.influence_area;
    }
    const GrowthTry query{cache, params, step, below, grown_area};

    // In a merge pass the plate area is computed even for a branch not marked for the plate. If
    // any area turns up, the flag is corrected, and the later checks then follow the plate area.
    if (merge_pass || elem.to_buildplate) {
        plate_area =
            union_or_thicken(clip_diff_cropped(grown_area, query.avoidance(radius, false)));
        if (!elem.to_buildplate && area_present(plate_area)) {
            elem.to_buildplate = true;
            log.info("Corrected taint leading to a wrong to model value on layer {} targeting {} "
                     "with radius {}",
                     below, elem.target_height, radius);
        }
    }
    if (params.may_rest_on_model()) {
        if (merge_pass || elem.to_model_gracious)
            model_area =
                union_or_thicken(clip_diff_cropped(grown_area, query.avoidance(radius, true)));
        // A branch that is not gracious only has to stay clear of the collision, so that result
        // replaces one made with the avoidance. In a merge pass, remaining avoidance area upgrades
        // the branch to gracious instead.
        if (!elem.to_model_gracious) {
            if (merge_pass && area_present(model_area)) {
                elem.to_model_gracious = true;
                log.info("Corrected taint leading to a wrong non gracious value on layer {} "
                         "targeting {} with radius {}",
                         below, elem.target_height, radius);
            } else {
                model_area =
                    union_or_thicken(clip_diff_cropped(grown_area, query.collision(radius)));
            }
        }
    }
    // Judged by the flag as it stands now, after a possible correction above.
    bool kept = area_present(elem.to_buildplate ? plate_area : model_area);

    if (step.grow_radius && kept) {
        const bool flag = step.min_xy_distance;
        // Remembered so that the areas are cut again only if the final radius rounds to another
        // cached one.
        const int32_t ceil_before = cache.ceil_radius(radius, flag);
        const int32_t real = real_radius(params, elem);
        if (collision_radius(params, elem) < params.grow_until_radius() &&
            collision_radius(params, elem) < real) {
            const int32_t target = std::min(params.grow_until_radius(), real);
            // Climbs from one cached radius to the next, since the obstacles do not change in
            // between, and stops at the first one that would leave no area.
            int32_t r = next_ceil_radius(cache, radius, flag);
            while (r < target &&
                   query.radius_keeps_area(elem, radius, next_ceil_radius(cache, r + 1, flag)))
                r = next_ceil_radius(cache, r + 1, flag);
            uint32_t h = elem.radius_height;
            // Turns the radius found back into a height, the largest whose radius exceeds neither
            // r nor the real radius, and keeps it below distance_to_top. If height 4 gives 700 and
            // each further one adds 50, then r = 850, a real radius of 900 and a distance of 10
            // end at height 7.
            while (h + 1 < elem.distance_to_top) {
                const int32_t next = params.radius_at(h + 1, elem.elephant_foot_increases);
                if (next > r || next > real)
                    break;
                ++h;
            }
            elem.radius_height = h;
        }
        radius = collision_radius(params, elem);

        const auto foot_gain = int32_t(
            std::max(params.foot_growth_per_layer() - params.radius_growth_per_layer(), 0.));
        // Without a foot growing faster than the radius there is nothing to widen.
        double planned = 0;
        if (foot_gain > 0) {
            // The missing width counted in foot steps, at most one per layer. With a gain of 100
            // and a recommended radius of 1000, a real radius of 930 plans 0.7, one of 700 is
            // capped at 1, and one of 1030 gives -0.3, so no widening follows.
            const double q =
                double(params.recommended_min_radius(below) - real_radius(params, elem)) /
                foot_gain;
            planned = std::min(1.0, q);
        }
        // Only a plate branch that has reached both the tip end radius and the catch-up radius
        // widens, and only if the wider radius still leaves area.
        if (planned > 0 && elem.to_buildplate &&
            real_radius(params, elem) >= params.tip_end_radius() &&
            real_radius(params, elem) >= params.grow_until_radius() &&
            query.radius_keeps_area(
                elem, radius,
                params.radius_at(elem.radius_height, elem.elephant_foot_increases + planned))) {
            elem.elephant_foot_increases += planned;
            radius = collision_radius(params, elem);
        }

        // An unchanged rounded radius means unchanged obstacles, so the areas cut earlier remain
        // valid.
        if (cache.ceil_radius(radius, flag) != ceil_before) {
            if (elem.to_buildplate)
                plate_area =
                    union_or_thicken(clip_diff_cropped(grown_area, query.avoidance(radius, false)));
            if (params.may_rest_on_model() && (!elem.to_buildplate || merge_pass))
                model_area = union_or_thicken(
                    clip_diff_cropped(grown_area, query.model_obstacle(elem, radius)));
            kept = area_present(elem.to_buildplate ? plate_area : model_area);
            if (!kept) {
                log.warn("Lost area by doing catch up from {} to radius {}", ceil_before,
                         cache.ceil_radius(collision_radius(params, elem), flag));
                report_tree_error(
                    "Area lost catching up radius. May not cause visible malformation.", true);
            }
        }
    }
    // The output lists may have been written even when the try fails, so the caller has to go by
    // the returned state.
    if (!kept)
        return std::nullopt;
    return elem;
}

} // namespace Plyvex
