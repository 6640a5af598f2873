// Construction, radius rounding and queries of the organic tree support's
// model-volume caches.

#include "engine/support/organic/TreeCollisionCache.hpp"

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/model/ModelVolumeType.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/support/organic/TreeSupportError.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/SaturatedCast.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <limits>

namespace Plyvex {

namespace {

// Radii grow in a few linear steps up to 1.5 mm, then by half each step.
constexpr int32_t tree_linear_radius_end = 1500000;
// The linear step is used only if the smallest radius lies more than this below the linear end,
// that is under 1,000,000 units. Otherwise this value is itself the first increment.
constexpr int32_t tree_linear_radius_min_span = 500000;

// Indexed by object layer, without raft layers; the constructor that receives the result adds that
// offset.
std::vector<Polygons> tree_object_outlines(const PrintObject& object) {
    std::vector<Polygons> out(object.layers().size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = expolygons_to_polygons(object.layers()[i]->sliced_polygons);
    return out;
}

// Given to computations started by a query that has no cancel callback of its own. Such a
// computation is not interrupted through this callback, so it can go on to store the key that the
// query looks up next.
void tree_no_cancel() {}

} // namespace

TreeCollisionCache::TreeCollisionCache(const PrintObject& object, int32_t max_move,
                                       int32_t max_move_slow, bool zero_top_gap)
    : TreeCollisionCache(OrganicTreeSettings(object), object.slicing_parameters(),
                         tree_object_outlines(object),
                         object.slice_volumes_of_type(ModelVolumeType::SUPPORT_BLOCKER), max_move,
                         max_move_slow, zero_top_gap) {}

// Prepares settings and outlines only; areas are computed later, on request or in advance. Layer
// numbers count from the first raft layer, so with 4 raft layers the object's layer 0 is stored at
// index 4 and indices 0 to 3 stay empty.
TreeCollisionCache::TreeCollisionCache(const OrganicTreeSettings& settings,
                                       const ObjectSlicingParams& slicing,
                                       const std::vector<Polygons>& object_outlines,
                                       std::vector<Polygons> anti_overhang, int32_t max_move,
                                       int32_t max_move_slow, bool zero_top_gap)
    : m_settings(settings), m_params(settings, slicing, zero_top_gap),
      m_max_move(std::max(max_move - 2, 0)), m_max_move_slow(std::max(max_move_slow - 2, 0)),
      m_anti_overhang(std::move(anti_overhang)) {
    m_current_min_xy_dist = m_params.xy_min_distance;
    // The extra gap that separates the full xy distance from the minimum one. Distances of 800,000
    // and 500,000 give 300,000; a minimum above the full distance gives 0, so a radius never
    // shrinks by it.
    m_current_min_xy_dist_delta = std::max(0, m_params.xy_distance - m_params.xy_min_distance);
    m_radius_increase_until_radius = m_params.radius_increase_until_radius;
    m_radius_0 = m_params.min_radius;
    m_raft_layer_count = int32_t(m_params.raft_layers.size());
    m_outlines.resize(object_outlines.size() + size_t(m_raft_layer_count));
    const double resolution = settings.resolution;
    // The vector has its final size before the loop and each iteration writes a different element,
    // so the threads need no lock.
    tbb::parallel_for(size_t(0), object_outlines.size(), [&](size_t i) {
        m_outlines[i + size_t(m_raft_layer_count)] =
            simplify_polygons_each(object_outlines[i], resolution, false);
    });
    m_support_rests_on_model = !settings.support_material_buildplate_only;
    m_min_resolution = std::min(std::numeric_limits<int32_t>::max(), settings.resolution);
}

// The binary search needs m_ignorable_radii in ascending order. Changing that list also changes
// what round_up_radius returns, so areas cached under a radius added to it are no longer reached
// through rounding.
bool TreeCollisionCache::is_ignorable(int32_t radius) const {
    return std::binary_search(m_ignorable_radii.begin(), m_ignorable_radii.end(), radius);
}

// Maps a radius to one of a few cache keys at least as large, so that many branch radii share one
// entry. With a smallest radius of 400,000 the keys are 400,000, 1,500,000, 2,600,000, 3,900,000
// and so on: 500,000 becomes 1,500,000 and 1,600,000 becomes 2,600,000. Ignorable keys above the
// smallest are skipped. Zero stays zero, as a key of its own.
int32_t TreeCollisionCache::round_up_radius(int32_t radius) const {
    if (radius == 0)
        return 0;
    if (radius <= m_radius_0)
        return m_radius_0;
    int64_t out = m_radius_0;
    const int64_t span = int64_t(tree_linear_radius_end) - m_radius_0;
    if (span > tree_linear_radius_min_span) {
        // Rounds the division up, so there is at least one step. For a smallest radius of 400,000
        // the span is 1,100,000, which gives one step of 1,100,000.
        const int64_t steps = (span + tree_linear_radius_end - 1) / tree_linear_radius_end;
        const int64_t step = span / steps;
        out += step;
        for (int64_t i = 0; i < steps; ++i) {
            if (out >= radius && !is_ignorable(int32_t(out)))
                return int32_t(out);
            out += step;
        }
    } else {
        // Example: a smallest radius of 1,200,000 leaves a span of 300,000, so the next key is
        // 1,700,000 and the one after it 2,550,000.
        out = int64_t(m_radius_0) + tree_linear_radius_min_span;
    }
    while (out < radius || is_ignorable(int32_t(out))) {
        // Past the int32 range no larger radius exists to round to.
        if (out > std::numeric_limits<int32_t>::max() / 3 * 2)
            throw SlicingError("Organic tree support: branch radius " + std::to_string(radius) +
                               " units exceeds the largest cached radius");
        out = int64_t(double(out) * 1.5);
    }
    return int32_t(out);
}

// Areas are keyed as if the minimum xy distance applied, and the full distance is expressed as a
// larger radius. With a delta of 300,000 and a smallest radius of 400,000, radius 100,000 at full
// distance uses key 400,000. Radius 0 returns the delta itself, unrounded, so that value is a key
// outside the usual steps.
int32_t TreeCollisionCache::round_up_radius(int32_t radius, bool min_xy_dist) const {
    if (min_xy_dist)
        return round_up_radius(radius);
    if (radius == 0)
        return m_current_min_xy_dist_delta;
    return round_up_radius(radius + m_current_min_xy_dist_delta);
}

// The key from which avoidance() answers a hole-free request with the plain fast areas. With
// 2,000,000 and a delta of 300,000 the limit is 2,300,000: key 1,500,000 stays hole-free and key
// 2,600,000 does not.
int32_t TreeCollisionCache::holefree_limit() const {
    return m_radius_increase_until_radius + m_current_min_xy_dist_delta;
}

// The single place that ties a type and target to a cache. calculate_avoidance has to store its
// result in the same cache, or the second lookup in avoidance() throws.
RadiusLayerCache& TreeCollisionCache::avoidance_cache_of(AvoidanceType type, bool to_model) const {
    switch (type) {
    case AvoidanceType::slow:
        return to_model ? m_avoidance_cache_to_model_slow : m_avoidance_cache_slow;
    case AvoidanceType::fast_holefree:
        return to_model ? m_avoidance_cache_holefree_to_model : m_avoidance_cache_holefree;
    case AvoidanceType::fast:
        break;
    }
    return to_model ? m_avoidance_cache_to_model : m_avoidance_cache;
}

// Returns null for raft layers and for layers past the last blocker slice, so callers must test
// the result. With 4 raft layers, layer 6 reads slice 2.
const Polygons* TreeCollisionCache::blockers_at(int32_t layer) const {
    // Blockers are sliced per object layer; raft layers have none.
    const int32_t object_layer = layer - m_raft_layer_count;
    if (object_layer < 0 || size_t(object_layer) >= m_anti_overhang.size())
        return nullptr;
    return &m_anti_overhang[size_t(object_layer)];
}

// Called by the queries only once m_precalculated is set, since before that a miss is expected. It
// computes nothing itself; the query does that afterwards.
void TreeCollisionCache::report_miss(const char* leading, int32_t radius, int32_t layer,
                                     const std::string& error) const {
    scrivo::KVLog::Instance().debug(
        "{}{} and layer {}, but precalculate was called. Performance may suffer!", leading, radius,
        layer);
    tree_support_error(error, false);
}

namespace {

// The query pattern: look up, on a miss compute (with no lock held) and look
// up again. Every computation inserts the key it was asked for, so a second
// miss is a fault, not a reason to loop.
template <class Lookup, class Compute>
const Polygons& tree_cached(int32_t layer, const char* what, Lookup&& lookup, Compute&& compute) {
    // Checked before the lookup because the cache answers a negative layer with "nothing", which
    // would look like an ordinary miss and start a computation.
    if (layer < 0)
        throw InvalidArgument(std::string("Organic tree support: ") + what + " asked for layer " +
                              std::to_string(layer) + ", below layer 0");
    if (auto hit = lookup())
        return hit->get();
    // Two threads may miss the same key and both compute it. The cache keeps the first result, and
    // the second lookup gives both threads that same entry.
    compute();
    if (auto hit = lookup())
        return hit->get();
    throw RuntimeError(std::string("Organic tree support: ") + what + " of layer " +
                       std::to_string(layer) + " was computed but not cached");
}

} // namespace

const Polygons& TreeCollisionCache::collision(int32_t radius, int32_t layer,
                                              bool min_xy_dist) const {
    // The lambdas below use the rounded radius, so the lookup, the report and the computation
    // agree on the key.
    const int32_t r = round_up_radius(radius, min_xy_dist);
    return tree_cached(
        layer, "collision", [&] { return m_collision_cache.get(r, layer); },
        [&] {
            if (m_precalculated)
                report_miss("Had to calculate collision at radius ", r, layer,
                            "Not precalculated Collision requested.");
            calculate_collision(r, layer, tree_no_cancel);
        });
}

// The radius is used as the key unchanged, unlike in the other queries, so a caller has to pass
// one that is already rounded if it wants to share entries.
const Polygons& TreeCollisionCache::collision_holefree(int32_t radius, int32_t layer) const {
    return tree_cached(
        layer, "hole-free collision", [&] { return m_collision_cache_holefree.get(radius, layer); },
        [&] {
            if (m_precalculated)
                report_miss("Had to calculate collision holefree at radius ", radius, layer,
                            "Not precalculated Holefree Collision requested.");
            calculate_collision_holefree({RadiusLayerKey{radius, layer}}, tree_no_cancel);
        });
}

const Polygons& TreeCollisionCache::avoidance(int32_t radius, int32_t layer, AvoidanceType type,
                                              bool to_model, bool min_xy_dist) const {
    // Nothing lies below layer 0 for a branch to move towards, so avoiding the model there is the
    // same as not colliding with it.
    if (layer == 0)
        return collision(radius, 0, min_xy_dist);
    const int32_t r = round_up_radius(radius, min_xy_dist);
    // This must come before the cache is chosen: the changed type decides both where the lookup
    // goes and what is computed.
    if (type == AvoidanceType::fast_holefree && r >= holefree_limit())
        type = AvoidanceType::fast;
    const RadiusLayerCache& cache = avoidance_cache_of(type, to_model);
    return tree_cached(
        layer, "avoidance", [&] { return cache.get(r, layer); },
        [&] {
            if (m_precalculated) {
                if (to_model)
                    report_miss("Had to calculate Avoidance to model at radius ", r, layer,
                                "Not precalculated Avoidance(to model) requested.");
                else
                    report_miss("Had to calculate Avoidance at radius ", r, layer,
                                "Not precalculated Avoidance(to buildplate) requested.");
            }
            // The two flags ask for one target only, plate or model, and leave the other's cache
            // to its own queries.
            calculate_avoidance({RadiusLayerKey{r, layer}}, !to_model, to_model, tree_no_cancel);
        });
}

// Rounds without the xy delta, so the key is that of the minimum distance. The order of the tests
// matters: a cached entry is returned first, then plate-only support gets the empty list, and only
// after that is a miss reported, so plate-only runs cause no reports here.
const Polygons& TreeCollisionCache::placeable_areas(int32_t radius, int32_t layer,
                                                    const TreeCancel& cancel) const {
    const int32_t r = round_up_radius(radius);
    if (auto hit = m_placeable_areas_cache.get(r, layer))
        return hit->get();
    // Support that never rests on the model has nowhere to stand on it.
    static const Polygons nowhere;
    if (!m_support_rests_on_model)
        return nowhere;
    if (m_precalculated)
        report_miss("Had to calculate Placeable Areas at radius ", r, layer,
                    scrivo::format("Not precalculated Placeable areas requested, radius %1%, "
                                   "layer %2%",
                                   r, layer));
    return tree_cached(
        layer, "placeable areas", [&] { return m_placeable_areas_cache.get(r, layer); },
        [&] {
            // Radius-0 placeable areas come only from the collision
            // computation; the answer is what it cached, never the collision.
            if (r == 0)
                collision(0, layer, true);
            else
                calculate_placeables(r, layer, cancel);
        });
}

// The radius is rounded without the delta for both distances, so the distance is told apart by the
// cache and not by the key. If the delta is 0 the distances coincide, and a minimum-distance
// request is served from the ordinary cache.
const Polygons& TreeCollisionCache::wall_restriction(int32_t radius, int32_t layer,
                                                     bool min_xy_dist) const {
    if (layer == 0)
        return collision(radius, 0, min_xy_dist);
    const bool use_min = min_xy_dist && m_current_min_xy_dist_delta > 0;
    const int32_t r = round_up_radius(radius);
    const RadiusLayerCache& cache =
        use_min ? m_wall_restrictions_cache_min : m_wall_restrictions_cache;
    return tree_cached(
        layer, "wall restriction", [&] { return cache.get(r, layer); },
        [&] {
            if (m_precalculated)
                report_miss("Had to calculate Wall restricions at radius ", r, layer,
                            use_min ? "Not precalculated Wall restriction of minimum xy distance "
                                      "requested )."
                                    : "Not precalculated Wall restriction requested ).");
            // The computation is not told which of the two caches was asked, so it has to fill the
            // one chosen above for the second lookup to succeed.
            calculate_wall_restrictions({RadiusLayerKey{r, layer}}, tree_no_cancel);
        });
}

// Each cache is locked in turn, so the sum is no single moment's value while other threads insert.
// Outlines and blockers are not counted.
size_t TreeCollisionCache::memory_bytes() const {
    size_t bytes = 0;
    for (const RadiusLayerCache* cache :
         {&m_collision_cache, &m_collision_cache_holefree, &m_avoidance_cache,
          &m_avoidance_cache_slow, &m_avoidance_cache_to_model, &m_avoidance_cache_to_model_slow,
          &m_placeable_areas_cache, &m_avoidance_cache_holefree,
          &m_avoidance_cache_holefree_to_model, &m_wall_restrictions_cache,
          &m_wall_restrictions_cache_min})
        bytes += cache->memory_bytes();
    return bytes;
}

// The size is taken before anything is dropped, so the return value is the peak. Collision areas
// stay complete and placeable areas keep their smallest radius per layer; references into whatever
// is dropped become invalid, so no query may be running. A later request for dropped areas
// computes them again.
size_t TreeCollisionCache::reduce_for_drawing() {
    const size_t peak = memory_bytes();
    m_placeable_areas_cache.keep_smallest_radius();
    for (RadiusLayerCache* cache :
         {&m_collision_cache_holefree, &m_avoidance_cache, &m_avoidance_cache_slow,
          &m_avoidance_cache_to_model, &m_avoidance_cache_to_model_slow,
          &m_avoidance_cache_holefree, &m_avoidance_cache_holefree_to_model,
          &m_wall_restrictions_cache, &m_wall_restrictions_cache_min})
        cache->clear();
    return peak;
}

// Copies the polygons of all eleven caches, so the result stays valid after reduce_for_drawing, at
// the price of holding the areas twice.
std::vector<std::pair<std::string, std::vector<RadiusLayerCache::Entry>>>
TreeCollisionCache::snapshot() const {
    return {{"collision", m_collision_cache.entries()},
            {"collision_holefree", m_collision_cache_holefree.entries()},
            {"avoidance", m_avoidance_cache.entries()},
            {"avoidance_slow", m_avoidance_cache_slow.entries()},
            {"avoidance_to_model", m_avoidance_cache_to_model.entries()},
            {"avoidance_to_model_slow", m_avoidance_cache_to_model_slow.entries()},
            {"placeable_areas", m_placeable_areas_cache.entries()},
            {"avoidance_holefree", m_avoidance_cache_holefree.entries()},
            {"avoidance_holefree_to_model", m_avoidance_cache_holefree_to_model.entries()},
            {"wall_restrictions", m_wall_restrictions_cache.entries()},
            {"wall_restrictions_min", m_wall_restrictions_cache_min.entries()}};
}

} // namespace Plyvex
