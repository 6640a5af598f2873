// Growth of one layer's influence areas by ordered growth steps.

#include "engine/support/organic/LayerGrowth.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/support/organic/InfluenceAreaOffsets.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/TreeSupportError.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <limits>

namespace Plyvex {

namespace {

// Moves of 90 degree support angles are INT_MAX: sums stay in 64 bits and
// saturate.
int32_t growth_saturate(int64_t v) {
    // Clamping comes before the cast because a 64-bit value outside the int32_t range would not
    // survive the narrowing: INT_MAX + 5 becomes INT_MAX here instead of a negative distance.
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

GrowthStep growth_step(AvoidanceKind avoidance, int32_t speed, bool grow_radius, bool error_free,
                       bool min_xy, bool moves) {
    GrowthStep s;
    s.avoidance = avoidance;
    s.increase_speed = speed;
    s.grow_radius = grow_radius;
    s.error_free = error_free;
    s.min_xy_distance = min_xy;
    s.moves = moves;
    return s;
}

// Takes e as stepped down from the parent, before a growth step is applied to it, so the message
// compares what was attempted with the parent p it came from.
void log_lost_branch(const OrganicTreeParameters& params, const BranchState& e, int32_t below,
                     const BranchElement& p, int32_t parent_index, int32_t layer_idx) {
    const BranchState& s = p.state;
    scrivo::KVLog::Instance().debug(
        "Influence area could not be increased! Data about the Influence area: Radius: {} at "
        "layer: {} NextTarget: {} Distance to top: {} Elephant foot increases {} use_min_xy_dist "
        "{} to buildplate {} gracious {} safe {} until move {} \n Parent {}: Radius: {} at layer: "
        "{} NextTarget: {} Distance to top: {} Elephant foot increases {}  use_min_xy_dist {} to "
        "buildplate {} gracious {} safe {} until move {}",
        collision_radius(params, e), below, e.on_layer, e.distance_to_top,
        e.elephant_foot_increases, int(e.use_min_xy_dist), int(e.to_buildplate),
        int(e.to_model_gracious), int(e.safe_radius), e.until_move, parent_index,
        collision_radius(params, s), layer_idx, s.on_layer, s.distance_to_top,
        s.elephant_foot_increases, int(s.use_min_xy_dist), int(s.to_buildplate),
        int(s.to_model_gracious), int(s.safe_radius), s.until_move);
    report_tree_error("Potentially lost branch!", true);
}

} // namespace

// Position in the order is priority. A step equal to one already listed is ignored and the earlier
// entry keeps its place, even when the caller asks for the front.
void add_growth_step(GrowthOrder& order, const GrowthStep& step, bool at_back) {
    if (std::find(order.begin(), order.end(), step) != order.end())
        return;
    if (at_back)
        order.push_back(step);
    else
        order.insert(order.begin(), step);
}

// Splits this layer's reach into a part for both speeds (speed_bonus) and a part for slow moves
// only (slow_bonus). With slow 60, fast 100, parent radius 400 and projected radius 420, a shared
// rounded radius gives bonuses 25 and 0, so steps of 125 and 85. A changed rounded radius at or
// above grow_until_radius gives 5 and 20, so steps of 105 and 85.
GrowthDistances growth_distances(const TreeCollisionCache& cache,
                                 const OrganicTreeParameters& params, const BranchState& parent,
                                 int32_t layer_idx) {
    GrowthDistances d;
    int64_t speed_bonus = 5;
    int64_t slow_bonus = 0;
    const bool min_xy = parent.use_min_xy_dist;
    const int32_t parent_radius = collision_radius(params, parent);
    const int32_t parent_ceil = cache.ceil_radius(parent_radius, min_xy);
    const int32_t projected =
        params.radius_at(uint64_t(parent.radius_height) + 1, parent.elephant_foot_increases);
    const int64_t delta = int64_t(projected) - parent_radius;
    const int64_t fast = params.max_move_fast();
    const int64_t slow = params.max_move_slow();
    // While the rounded radius stays the same, or the branch is still below grow_until_radius, the
    // radius gain is added to both speeds. Otherwise only slow moves get it, up to a little over
    // the gap between slow and fast.
    if (cache.ceil_radius(projected, min_xy) == parent_ceil ||
        projected < params.grow_until_radius())
        speed_bonus = 5 + delta;
    else
        slow_bonus = std::min(delta, fast - slow + 5);
    const BranchState elem = parent.step_down();
    // Foot widening applies only below foot_start_layer, and only while the radius expected
    // further down still exceeds the recommended minimum of the layer below.
    if (layer_idx < params.foot_start_layer() &&
        params.recommended_min_radius(layer_idx - 1) <
            params.radius_at(uint64_t(elem.radius_height) + 1, elem.elephant_foot_increases)) {
        // Tries one more foot increase than the parent has. If the wider radius rounds to the
        // parent's value, both speeds gain the foot growth. If not, only slow moves do, and the
        // cap keeps slow + slow_bonus from exceeding fast; its second term can be negative and
        // then takes back the surplus of 5 granted above.
        const int32_t widened = params.radius_at(uint64_t(parent.radius_height) + 1,
                                                 parent.elephant_foot_increases + 1);
        if (cache.ceil_radius(widened, min_xy) == parent_ceil)
            speed_bonus = int64_t(double(speed_bonus) + params.foot_growth_per_layer());
        else
            slow_bonus +=
                std::min(int64_t(params.foot_growth_per_layer()), fast - (slow + slow_bonus));
    }
    // Sums are narrowed only here, at the end. The fast move may be INT_MAX, where adding even the
    // base bonus of 5 in 32 bits would overflow.
    d.speed_bonus = growth_saturate(speed_bonus);
    d.slow_bonus = growth_saturate(slow_bonus);
    d.fast_step = growth_saturate(fast + speed_bonus);
    d.slow_step = growth_saturate(slow + speed_bonus + slow_bonus);
    d.safe_step = safe_step_of(params, elem);
    return d;
}

// Builds the list of attempts, best first. grow_candidates_one_layer takes the first one that
// yields a result, so moving an entry changes which avoidance, speed and radius a branch gets.
GrowthOrder growth_order(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                         const BranchElement& parent, const BranchState& elem,
                         const GrowthDistances& d, int32_t layer_idx, bool merge_pass,
                         const TreeCancel& cancel) {
    using K = AvoidanceKind;
    GrowthOrder order;
    const GrowthStep& last = elem.last_growth;
    const bool moved_slow = last.increase_speed < params.max_move_fast();
    // Repeats the step that worked on the layer above, if it moved without error and the radius is
    // still safe. A slow move is repeated only with slow avoidance, a fast one only once the
    // branch is past the tip layers. In the merge pass nothing is repeated.
    if (last.moves && last.error_free && elem.safe_radius && !merge_pass &&
        !(moved_slow && last.avoidance != K::slow) &&
        (elem.distance_to_top >= params.tip_layer_count() || moved_slow)) {
        // The speed is taken from this layer's distances, since the one stored in the last step
        // was worked out for the layer above. Growing the radius is tried before keeping it.
        const int32_t speed = moved_slow ? d.slow_step : d.fast_step;
        add_growth_step(order, growth_step(last.avoidance, speed, true, true, false, true));
        add_growth_step(order, growth_step(last.avoidance, speed, false, true, false, true));
    }
    // Without a safe radius, standing still while growing comes first, and moving is tried only
    // when that fails. Standing on plain fast avoidance is allowed just near the tip: with 5 tip
    // layers the limit is (5 + 1) / 2 = 3, so distances 0 to 2.
    if (!elem.safe_radius) {
        add_growth_step(order, growth_step(K::slow, d.slow_step, true, true, false, false));
        if (elem.distance_to_top < (params.tip_layer_count() + 1) / 2)
            add_growth_step(order, growth_step(K::fast, d.slow_step, true, true, false, false));
        add_growth_step(order,
                        growth_step(K::fast_holefree, d.fast_step, true, true, false, false));
        add_growth_step(order,
                        growth_step(K::fast_holefree, d.fast_step, false, true, false, true));
        add_growth_step(order, growth_step(K::fast, d.fast_step, false, true, false, true));
    } else {
        // With a safe radius, all regular steps move, and slow avoidance is preferred. Near the
        // tip a slow move on hole-free avoidance is put in before the fast ones.
        add_growth_step(order, growth_step(K::slow, d.slow_step, true, true, false, true));
        add_growth_step(order, growth_step(K::slow, d.slow_step, false, true, false, true));
        if (elem.distance_to_top < params.tip_layer_count())
            add_growth_step(order,
                            growth_step(K::fast_holefree, d.slow_step, true, true, false, true));
        add_growth_step(order, growth_step(K::fast_holefree, d.fast_step, true, true, false, true));
        add_growth_step(order,
                        growth_step(K::fast_holefree, d.fast_step, false, true, false, true));
    }
    // Puts a minimum-distance twin right behind its original, so A, B becomes A, A', B, B': the
    // full distance is preferred, but the reduced one is used before falling back to a worse step.
    // A second list is needed because appending to order would invalidate the loop over it.
    if (elem.use_min_xy_dist) {
        GrowthOrder both;
        both.reserve(order.size() * 2);
        for (GrowthStep s : order) {
            both.push_back(s);
            s.min_xy_distance = true;
            both.push_back(s);
        }
        order = std::move(both);
    }
    // Last resort, the only step not marked error free. A branch bound for the build plate gets
    // it, and so does a gracious one whose parent area touches no placeable area on this layer. It
    // is added after the doubling and carries the minimum-distance flag itself, so it has no twin.
    if (elem.to_buildplate ||
        (elem.to_model_gracious &&
         clip_intersect(parent.influence_area,
                        cache.placeable_areas(collision_radius(params, elem), layer_idx, cancel))
             .empty()))
        add_growth_step(
            order, growth_step(K::fast, d.fast_step, false, false, elem.use_min_xy_dist, true));
    // Holds the branch in place at the very front, ahead of the repeated step, until it is
    // until_move layers from its top. The first step that moves sets until_move to 0, which ends
    // the hold.
    if (elem.distance_to_top < elem.until_move && elem.safe_radius)
        add_growth_step(order, growth_step(K::slow, 0, true, true, false, false), false);
    return order;
}

// Candidates are grown in parallel without locks. A worker writes its own candidate and, on
// failure, the state of that candidate's first parent, so two candidates must not share a first
// parent and parents must not be empty.
void grow_candidates_one_layer(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                               std::vector<BranchCandidate>& candidates, int32_t layer_idx,
                               ElementLayer& upper_elements, bool merge_pass,
                               const TreeCancel& cancel) {
    const int32_t below = layer_idx - 1;
    const auto grow_one = [&](BranchCandidate& c) {
        const int32_t parent_index = c.parents.front();
        BranchElement& p = upper_elements[size_t(parent_index)];
        BranchState elem = p.state.step_down();
        const Polygons& wall = cache.wall_restriction(collision_radius(params, p.state), layer_idx,
                                                      p.state.use_min_xy_dist);
        // slow_area and fast_area are kept across the attempts of one candidate, so the costly
        // wall-restricted offsets are made when a moving step first needs them and then reused.
        Polygons plate_area, model_area, grown_area, slow_area, fast_area;
        int32_t radius = collision_radius(params, elem);
        const GrowthDistances d = growth_distances(cache, params, p.state, layer_idx);
        const GrowthOrder order =
            growth_order(cache, params, p, elem, d, layer_idx, merge_pass, cancel);
        // Whether the fast area grows straight from the parent's area or on
        // from the slow one; without a safe step the slow one serves.
        bool fast_from_parent = false;
        // Compares whole safe steps that fit in the radius with those the slow move needs, rounded
        // up. With radius 1000, safe step 200 and fast step 900 the left side is 5 - 1 = 4. A slow
        // reach of 500 needs 3, so the fast area grows from the parent; a reach of 700 needs 4, so
        // it grows from the slow area. The guard also avoids a division by zero.
        if (d.safe_step > 0) {
            const int64_t safe = d.safe_step;
            const int64_t reach = int64_t(d.speed_bonus) + d.slow_bonus + params.max_move_slow();
            fast_from_parent = radius / safe - (int64_t(d.fast_step) < radius + safe ? 1 : 0) >
                               (reach + safe - 1) / safe;
        }
        const int32_t tail = growth_saturate(int64_t(d.safe_step) + radius);
        bool skips_merge = false;
        bool grown = false;
        for (const GrowthStep& s : order) {
            if (s.moves) {
                // A fast step needs the slow area too when the fast one grows on from it. Empty
                // means not built yet.
                if (slow_area.empty() && (s.increase_speed == d.slow_step || !fast_from_parent))
                    slow_area =
                        offset_in_safe_steps(p.influence_area,
                                             growth_saturate(int64_t(d.speed_bonus) + d.slow_bonus +
                                                             params.max_move_slow()),
                                             wall, d.safe_step, fast_from_parent ? tail : 0, 2);
                // Both ways cover the same total distance. With slow 60, fast 100, speed_bonus 5
                // and slow_bonus 20, the direct offset is 105, and the other adds 100 - 60 - 20 =
                // 20 to the slow area's 85.
                if (fast_area.empty() && s.increase_speed != d.slow_step)
                    fast_area = fast_from_parent
                                    ? offset_in_safe_steps(p.influence_area,
                                                           growth_saturate(int64_t(d.speed_bonus) +
                                                                           params.max_move_fast()),
                                                           wall, d.safe_step, tail, 1)
                                    : offset_in_safe_steps(
                                          slow_area,
                                          growth_saturate(int64_t(params.max_move_fast()) -
                                                          params.max_move_slow() - d.slow_bonus),
                                          wall, d.safe_step, tail, 1);
            }
            grown_area.clear();
            std::optional<BranchState> result;
            if (s.error_free) {
                // The area is picked by comparing speeds, so when the slow and fast steps are
                // equal the slow area serves both.
                result = try_growth_step(cache, params, s, layer_idx, p,
                                         s.increase_speed == d.slow_step ? slow_area : fast_area,
                                         plate_area, model_area, grown_area, 0, merge_pass);
            } else {
                // The band drawn around the outline gives even a very thin parent area some width
                // to grow from. This attempt starts from that base, not from the slow or fast
                // area.
                const Polygons base =
                    clip_union(p.influence_area,
                               offset_open_paths(polygons_to_closed_polylines(p.influence_area),
                                                 5000.f, JoinType::Miter, 1.2, EndType::OpenButt));
                // One and a half times the fast reach: fast 100 with bonus 5 gives 157 after
                // truncation. The product is formed in double and saturated, so an INT_MAX move
                // stays in range.
                const int32_t extra = growth_saturate(
                    int64_t((double(params.max_move_fast()) + d.speed_bonus) * 1.5));
                result = try_growth_step(cache, params, s, layer_idx, p, base, plate_area,
                                         model_area, grown_area, extra, merge_pass);
                // Logged before elem is replaced by the result, and whether or not the attempt
                // succeeds.
                log_lost_branch(params, elem, below, p, parent_index, layer_idx);
                if (result)
                    result->lost = true;
                scrivo::KVLog::Instance().debug(
                    result ? "Trying to keep area by moving faster than intended: Success"
                           : "Trying to keep area by moving faster than intended: FAILURE! "
                             "WRONG BRANCHES LIKLY!");
            }
            if (!result)
                continue;
            // From here the radius and flags are those of the successful step, and the collision
            // lookup below depends on them. The stored step is what growth_order tries to repeat
            // on the next layer.
            elem = *result;
            radius = collision_radius(params, elem);
            elem.last_growth = s;
            // A branch that stood still, or used the minimum distance within the tip layers, hands
            // on only all_areas; its plate and model areas are left unset.
            skips_merge =
                !s.moves || (s.min_xy_distance && elem.distance_to_top < params.tip_layer_count());
            if (s.moves)
                elem.until_move = 0;
            else
                elem.result_point = p.state.result_point;
            // Only plain fast avoidance leaves the radius unsafe, which makes growth_order favour
            // standing still on the next layer.
            elem.safe_radius = s.avoidance != AvoidanceKind::fast;
            if (!s.min_xy_distance)
                elem.use_min_xy_dist = false;
            grown = true;
            break;
        }
        if (grown) {
            // The union must be built before the plate and model areas are moved out below. Only
            // the grown area is trimmed by the collision of the layer below.
            Polygons all = union_or_thicken(
                clip_diff_cropped(grown_area, cache.collision(radius, below, elem.use_min_xy_dist)),
                union_or_thicken(plate_area, model_area));
            c.state = elem;
            c.set_box(extents_of_polygons(all));
            c.areas.all_areas = std::move(all);
            if (!skips_merge) {
                if (elem.to_buildplate)
                    c.areas.plate_areas = std::move(plate_area);
                if (params.may_rest_on_model())
                    c.areas.model_areas = std::move(model_area);
            }
        } else {
            // No step worked, so the failure is recorded on the parent, whose result point is
            // unset, and the candidate keeps its state and areas as they were.
            p.state.result_point = Point{unset_coordinate, unset_coordinate};
            p.state.to_model_gracious = false;
            p.state.growth_failed = true;
        }
        cancel();
    };
    tbb::parallel_for(tbb::blocked_range<size_t>(0, candidates.size(), 1),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t i = range.begin(); i != range.end(); ++i)
                              grow_one(candidates[i]);
                      });
}

} // namespace Plyvex
