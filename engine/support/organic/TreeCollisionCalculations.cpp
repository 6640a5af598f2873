// The area computations behind the organic tree support's model-volume
// caches: collision, hole-free collision, placeable areas, avoidance and
// wall restrictions. Each works up to a highest layer from above the last
// layer cached, in parallel where layers or keys are independent, and
// inserts its results once at the end, holding no lock while it computes.

#include "engine/support/organic/TreeCollisionCache.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/utils/SaturatedCast.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// The union of `polygons` grown by `delta` with a miter join.
Polygons tree_grown(const Polygons& polygons, int64_t delta, double miter_limit) {
    // The union comes first so that overlapping or touching outlines are offset as one shape with
    // its holes. A negative `delta` shrinks, which is how `calculate_placeables` uses it.
    return offset_polygons(clip_union_expolygons(polygons, ops::FillRule::NonZero), float(delta),
                           JoinType::Miter, miter_limit);
}

} // namespace

// Adds the layers above the last one cached for this radius. The outlines are grown once in a
// first parallel pass, then each layer gathers the grown outlines its gaps reach. For radius 0,
// with support resting on the model, the placeable areas are made along the way, since they need
// the same grown outlines.
void TreeCollisionCache::calculate_collision(int32_t radius, int32_t highest_layer,
                                             const TreeCancel& cancel) const {
    const int32_t first = m_collision_cache.max_calculated_layer(radius) + 1;
    if (highest_layer < first)
        return;
    const int32_t layer_count = int32_t(m_outlines.size());
    const size_t count = size_t(highest_layer - first + 1);
    std::vector<Polygons> data(count);
    const bool with_placeable = m_support_rests_on_model && radius == 0;
    std::vector<Polygons> placeable(with_placeable ? count : 0);

    const int32_t lh = m_settings.layer_height;
    // Gaps are turned into whole layers by rounding to nearest: at a layer height of 200000, a
    // distance of 250000 gives 1 layer, 100000 also gives 1, and 90000 gives 0.
    const int32_t zb = int32_t(std::lround(double(m_settings.support_bottom_distance) / lh));
    const int32_t zt = int32_t(std::lround(double(m_settings.support_top_distance) / lh));
    const int64_t xy = m_current_min_xy_dist;
    const int64_t grow = int64_t(radius) + xy;

    // The outlines grown by radius and xy distance, for the layers the top
    // and bottom gaps reach.
    const int32_t grown_first = std::max(0, first - zb);
    const int32_t grown_end = std::min(highest_layer + 1 + zt, layer_count);
    // The range is empty when the requested layers lie above the last outline; without the clamp a
    // negative count would wrap to a huge size.
    std::vector<Polygons> grown(size_t(std::max(0, grown_end - grown_first)));
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, grown.size()), [&](const tbb::blocked_range<size_t>& range) {
            for (size_t i = range.begin(); i < range.end(); ++i) {
                const Polygons& outline = m_outlines[size_t(grown_first) + i];
                // Each iteration writes its own slot, so the parallel loop needs no lock. With
                // nothing to grow, a plain union still merges the islands.
                grown[i] = grow == 0 ? clip_union(outline) : tree_grown(outline, grow, 1.2);
                cancel();
            }
        });
    // Null for a layer below 0 or above the last outline, which callers treat as no model there.
    const auto grown_at = [&](int32_t l) -> const Polygons* {
        if (l < grown_first || l >= grown_end)
            return nullptr;
        return &grown[size_t(l - grown_first)];
    };

    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, count), [&](const tbb::blocked_range<size_t>& range) {
            for (size_t i = range.begin(); i < range.end(); ++i) {
                const int32_t l = first + int32_t(i);
                Polygons collected;
                // Outlines up to `zb` layers below still count as collision, so a branch keeps the
                // bottom gap above the model. With `zb` = 2, layer 10 gathers layers 8, 9 and 10.
                for (int32_t below = l - zb; below <= l; ++below)
                    if (const Polygons* g = grown_at(below))
                        collected.insert(collected.end(), g->begin(), g->end());
                // The layers the top gap spans, the nearer ones grown less so
                // that the branch tip may come closer under the object.
                const double h = zt == 1 ? 0.5 : 0.;
                // With a top gap of zero layers the loop never runs, so the division by `zt` below
                // can't meet a zero.
                for (int32_t e = 1; e <= zt && l + e < layer_count; ++e) {
                    // The share of the xy distance falls with each layer further up. For `xy` =
                    // 600000 and `zt` = 3 the layers above add 400000, 200000 and 0 to the radius.
                    // A gap of one layer would drop straight to 0, so `h` keeps half of it,
                    // 300000.
                    const int64_t d = int64_t(radius) + saturated_cast<int32_t>(
                                                            double(xy) - (e - h) * double(xy) / zt);
                    const Polygons above = tree_grown(m_outlines[size_t(l + e)], d, 1.2);
                    collected.insert(collected.end(), above.begin(), above.end());
                }
                // Blockers are grown by the radius alone: the xy distance is kept from the model,
                // not from them.
                if (const Polygons* blockers = blockers_at(l)) {
                    const Polygons b = tree_grown(*blockers, radius, 1.2);
                    collected.insert(collected.end(), b.begin(), b.end());
                }
                data[i] = simplify_polygons_each(clip_union(collected), m_min_resolution, false);
                cancel();
            }
        });

    if (with_placeable) {
        // Starting at `zb + 1` keeps `a` below from going negative. Lower layers keep their empty
        // slots, as no model layer lies a full gap beneath them.
        const int32_t from = std::max(first, zb + 1);
        tbb::parallel_for(tbb::blocked_range<int32_t>(from, std::max(from, highest_layer + 1)),
                          [&](const tbb::blocked_range<int32_t>& range) {
                              for (int32_t l = range.begin(); l < range.end(); ++l) {
                                  // The top of the object a gap below: a branch may stand
                                  // on what is not covered by the object at this layer.
                                  const int32_t a = l - zb - 1;
                                  // Above the object's last layer plus the gap there is no surface
                                  // to stand on, so the slot stays empty.
                                  if (a >= layer_count)
                                      continue;
                                  Polygons cover;
                                  // This method handles placeable areas at radius 0, so the grown
                                  // outline here is the model plus just the xy distance.
                                  if (const Polygons* g = grown_at(l))
                                      cover = *g;
                                  // Blockers are taken from the layer being rested on, not from
                                  // layer `l`, so a blocked surface can't be used as a footing.
                                  if (const Polygons* blockers = blockers_at(a))
                                      cover = clip_union(cover, *blockers);
                                  // With `zb` = 1, layer 10 takes the outline of layer 8, grown by
                                  // the xy distance, and removes what the model covers at layer
                                  // 10.
                                  const Polygons p =
                                      clip_diff(offset_polygons(m_outlines[size_t(a)], float(xy),
                                                                JoinType::Miter, 3.0),
                                                cover);
                                  placeable[size_t(l - first)] =
                                      simplify_polygons_each(p, m_min_resolution, false);
                                  cancel();
                              }
                          });
    }
    // Last chance to cancel before anything is stored: if this throws, neither cache has received
    // any layer from this call.
    cancel();
    // Placeable areas first: a thread that finds the collision cached takes
    // the placeable areas as cached too and never computes them itself.
    if (with_placeable)
        m_placeable_areas_cache.insert_layers(std::move(placeable), first, 0);
    m_collision_cache.insert_layers(std::move(data), first, radius);
}

// Derives the hole-free collision of small radii from the collision of one larger radius. It works
// from layer 0 up to each key's layer without asking what is cached, and inserts once per chunk of
// layers.
void TreeCollisionCache::calculate_collision_holefree(const std::vector<RadiusLayerKey>& keys,
                                                      const TreeCancel& cancel) const {
    int32_t highest = 0;
    for (const RadiusLayerKey& key : keys)
        highest = std::max(highest, key.layer);
    // Must equal the radius `collision` really uses for `wide` below, after adding the xy excess
    // and rounding up; otherwise the shrink would leave the areas too large or too small. At
    // radius 0 that is the excess itself.
    const int32_t grown_radius = m_radius_increase_until_radius > 0
                                     ? round_up_radius(holefree_limit())
                                     : m_current_min_xy_dist_delta;
    tbb::parallel_for(
        tbb::blocked_range<int32_t>(0, highest + 1, std::max<size_t>(1, keys.size())),
        [&](const tbb::blocked_range<int32_t>& range) {
            std::vector<RadiusLayerCache::Entry> entries;
            for (int32_t l = range.begin(); l < range.end(); ++l)
                for (const RadiusLayerKey& key : keys) {
                    // The loop runs to the highest layer of all keys, so keys that end lower drop
                    // out here.
                    if (key.layer < l)
                        continue;
                    // The collision of the larger radius shrunk back keeps
                    // closed the gaps the larger radius closes.
                    const Polygons& wide = collision(m_radius_increase_until_radius, l, false);
                    // Negative offset from the large radius back to the key's. With `grown_radius`
                    // = 1600000 and a key radius of 400000 it is -1199995; the extra 5 units leave
                    // the result a hair larger than the exact difference.
                    const Polygons shrunk =
                        offset_polygons(clip_union_expolygons(wide, ops::FillRule::NonZero),
                                        float(int64_t(key.radius) - grown_radius + 5),
                                        JoinType::Round, m_min_resolution);
                    entries.push_back({RadiusLayerKey{key.radius, l},
                                       simplify_polygons_each(shrunk, m_min_resolution, false)});
                    cancel();
                }
            m_collision_cache_holefree.insert_entries(std::move(entries));
        });
}

// Shrinks the radius-0 areas, which `calculate_collision` produces, so that a whole branch of this
// radius fits on them.
void TreeCollisionCache::calculate_placeables(int32_t radius, int32_t highest_layer,
                                              const TreeCancel& cancel) const {
    const int32_t start = m_placeable_areas_cache.max_calculated_layer(radius) + 1;
    // Threads compute misses without a lock, so another may have stored these layers since the
    // caller missed. That is harmless, hence just a debug message.
    if (highest_layer < start) {
        scrivo::KVLog::Instance().debug("Requested calculation for value already calculated ?");
        return;
    }
    std::vector<Polygons> data(size_t(highest_layer - start + 1));
    // The radius-0 areas were grown by the xy distance, so that is taken off again along with the
    // radius and the xy excess: 1000000 + 400000 + 100000 shrinks by 1500000.
    const int64_t shrink = int64_t(radius) + m_current_min_xy_dist + m_current_min_xy_dist_delta;
    // Layer 0 is skipped, but its empty slot is still inserted, so it counts as calculated.
    tbb::parallel_for(tbb::blocked_range<int32_t>(std::max(1, start), highest_layer + 1),
                      [&](const tbb::blocked_range<int32_t>& range) {
                          for (int32_t l = range.begin(); l < range.end(); ++l) {
                              data[size_t(l - start)] =
                                  tree_grown(placeable_areas(0, l, cancel), -shrink, 1.2);
                              cancel();
                          }
                      });
    m_placeable_areas_cache.insert_layers(std::move(data), start, radius);
}

void TreeCollisionCache::calculate_placeables(const std::vector<RadiusLayerKey>& keys,
                                              const TreeCancel& cancel) const {
    // Each radius is shrunk from the same radius-0 areas and needs no other radius, so keys can
    // run in parallel.
    tbb::parallel_for(size_t(0), keys.size(), [&](size_t i) {
        const TreeCancel own = cancel;
        calculate_placeables(keys[i].radius, keys[i].layer, own);
    });
}

// Limits a step to 1.9 times the larger of radius and distance. For a move of 1000000, radius
// 200000 and distance 100000 the step is 380000, giving 380000, 380000 and 240000.
TreeCollisionCache::MoveSplit TreeCollisionCache::split_move(float move, int32_t radius,
                                                             int32_t min_xy_dist) {
    MoveSplit split;
    split.step = float(double(std::max(radius, min_xy_dist)) * 1.9);
    const int32_t whole_step = int32_t(split.step);
    if (whole_step < 1) {
        // Neither radius nor distance: nothing to step over, one move.
        split.step = split.last_step = move;
        return split;
    }
    // Division rounded up; at least one step, so a move of 0 still yields one pass with a zero
    // offset.
    split.steps = std::max(1, int32_t((int64_t(move) + whole_step - 1) / whole_step));
    split.last_step = move - float(split.steps - 1) * split.step;
    // A move of 800000 with step 380000 would end in a step of 40000, so it becomes two steps of
    // 400000, slightly over the 1.9 limit. A single short step is kept, having no other to join.
    if (split.last_step < 50000 && split.steps > 1) {
        // A last step under 0.05 mm is folded into the others.
        split.steps -= 1;
        split.step = move / float(split.steps);
        split.last_step = split.step;
    }
    return split;
}

namespace {

// One run up the layers for a single type, radius and target. Its layers depend on each other, so
// a task is the smallest unit of parallel work.
struct TreeAvoidanceTask {
    AvoidanceType type;
    int32_t radius;
    int32_t highest_layer;
    bool to_model;
    int32_t first_layer;
};

} // namespace

// A layer's avoidance is the one below shrunk by the allowed move, joined with the layer's own
// collision: whatever lies deeper inside than one move can't get out on the way down.
void TreeCollisionCache::calculate_avoidance(const std::vector<RadiusLayerKey>& keys,
                                             bool to_build_plate, bool to_model,
                                             const TreeCancel& cancel) const {
    std::vector<TreeAvoidanceTask> tasks;
    // Each key yields three types times two targets. For example `i` = 10 is key 1, to the model,
    // `fast_holefree`.
    for (size_t i = 0; i < 6 * keys.size(); ++i) {
        const auto type = AvoidanceType(int(i % 3));
        const RadiusLayerKey& key = keys[i / 6];
        const bool task_to_model = (i / 3) % 2 == 1;
        // At least 1, because every task needs the layer beneath it as its starting area.
        const int32_t first = std::max(
            1, avoidance_cache_of(type, task_to_model).max_calculated_layer(key.radius) + 1);
        if (key.layer < first) {
            scrivo::KVLog::Instance().debug("Calculation requested for value already calculated?");
            continue;
        }
        // Hole-free collision exists just for radii below the limit, so larger radii get no
        // `fast_holefree` task.
        if ((task_to_model ? to_model : to_build_plate) &&
            (type != AvoidanceType::fast_holefree || key.radius < holefree_limit()))
            tasks.push_back({type, key.radius, key.layer, task_to_model, first});
    }
    cancel();
    tbb::parallel_for(size_t(0), tasks.size(), [&](size_t t) {
        const TreeAvoidanceTask& task = tasks[t];
        // The result is dropped on purpose: asking for the highest layer first lets a miss fill
        // all layers at once, instead of one by one in the loop below.
        if (task.to_model)
            placeable_areas(task.radius, task.highest_layer, cancel);
        // Slow moves use the hole-free collision too while the radius is below the limit.
        const bool holefree = task.type != AvoidanceType::fast && task.radius < holefree_limit();
        const float move = float(task.type == AvoidanceType::slow ? m_max_move_slow : m_max_move);
        const MoveSplit split = split_move(move, task.radius, m_current_min_xy_dist);
        // A copy, since it is reworked layer by layer from here on.
        Polygons latest =
            avoidance(task.radius, task.first_layer - 1, task.type, task.to_model, true);
        std::vector<RadiusLayerCache::Entry> entries;
        entries.reserve(size_t(task.highest_layer - task.first_layer + 1));
        // Must run upwards in order, as `latest` carries each layer's result into the next.
        for (int32_t l = task.first_layer; l <= task.highest_layer; ++l) {
            const Polygons& current =
                holefree ? collision_holefree(task.radius, l) : collision(task.radius, l, true);
            // Shrinking in steps no wider than the branch keeps it from
            // jumping over a thin wall of the collision.
            for (int32_t s = 0; s < split.steps; ++s) {
                const float d = s + 1 == split.steps ? split.last_step : split.step;
                // The collision is joined again after every partial shrink; joined just once at
                // the end, a wall thinner than twice the move would have vanished in between.
                latest = clip_union(current,
                                    offset_polygons(latest, -d, JoinType::Round, m_min_resolution));
            }
            // Removed after the collision is joined, so resting places win over it. The opening
            // also carries up: layers above can reach it by moving.
            if (task.to_model)
                latest = clip_diff(latest, placeable_areas(task.radius, l, cancel));
            latest = simplify_polygons_each(latest, m_min_resolution, false);
            entries.push_back({RadiusLayerKey{task.radius, l}, latest});
            cancel();
        }
        avoidance_cache_of(task.type, task.to_model).insert_entries(std::move(entries));
    });
}

// A restriction is where the radius-0 collision of a layer overlaps the branch's collision one
// layer below. Both caches use the minimum distance for the lower layer and differ in the distance
// used for the upper one.
void TreeCollisionCache::calculate_wall_restrictions(const std::vector<RadiusLayerKey>& keys,
                                                     const TreeCancel& cancel) const {
    // Without an xy excess both distances are the same, so the second cache would repeat the first
    // and is left unfilled.
    const bool with_min = m_current_min_xy_dist_delta > 0;
    tbb::parallel_for(size_t(0), keys.size(), [&](size_t k) {
        const int32_t radius = keys[k].radius;
        const int32_t highest = keys[k].layer;
        const int32_t start = std::max(1, m_wall_restrictions_cache.max_calculated_layer(radius));
        if (highest < start)
            return;
        const size_t count = size_t(highest - start + 1);
        std::vector<Polygons> data(count);
        std::vector<Polygons> data_min(with_min ? count : 0);
        // Unlike avoidance, a layer here reads just collisions and no earlier result, so layers
        // can run in parallel too.
        tbb::parallel_for(size_t(0), count, [&](size_t i) {
            const int32_t l = start + int32_t(i);
            // `l` starts at 1 or higher, so the layer below always exists.
            const Polygons& below = collision(radius, l - 1, true);
            data[i] = simplify_polygons_each(clip_intersect(collision(0, l, false), below),
                                             m_min_resolution, false);
            if (with_min)
                data_min[i] = simplify_polygons_each(clip_intersect(collision(0, l, true), below),
                                                     m_min_resolution, false);
            cancel();
        });
        m_wall_restrictions_cache.insert_layers(std::move(data), start, radius);
        if (with_min)
            m_wall_restrictions_cache_min.insert_layers(std::move(data_min), start, radius);
    });
}

} // namespace Plyvex
