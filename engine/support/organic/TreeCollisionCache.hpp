#pragma once

// Where a branch of the organic tree support of a given radius may go, per
// layer: the model's collision areas, their hole-free variant, the areas on
// which a branch may rest on the model, the avoidance areas from which a
// branch can no longer reach the build plate (or the model), and the thin
// walls it must not cross between two layers. Areas are computed on demand
// or ahead of time by `precalculate` and kept per rounded radius in eleven
// caches read by many threads at once.
//
// Units: scaled int32 lengths (1e-6 mm). Layer indices count from the first
// raft layer (0), raft layers first, then the object's layers.
// Threads: every query may run on any thread; a miss computes its areas
// (with nested parallel loops) without holding any lock. References handed
// out stay valid as long as the cache lives, until reduce_for_drawing.

#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/OrganicTreeSettings.hpp"
#include "engine/support/organic/RadiusLayerCache.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Plyvex {

class PrintObject;
struct ObjectSlicingParams;

enum class AvoidanceType : int8_t {
    // Moves limited to max_move_slow per layer.
    slow = 0,
    // Moves up to max_move, built on the hole-free collision.
    fast_holefree = 1,
    // Moves up to max_move.
    fast = 2,
};

// Throws the engine's cancellation exception when the print is canceled.
using TreeCancel = std::function<void()>;

class TreeCollisionCache {
public:
    // One object's outlines (its islands per object layer) and support
    // blockers (one area list per object layer, may be shorter). `max_move`
    // and `max_move_slow` are the scaled per-layer moves the driver grows
    // with; `zero_top_gap` is the driver's decision for this run. Throws
    // SlicingError for settings the support cannot work with.
    TreeCollisionCache(const OrganicTreeSettings& settings, const ObjectSlicingParams& slicing,
                       const std::vector<Polygons>& object_outlines,
                       std::vector<Polygons> anti_overhang, int32_t max_move, int32_t max_move_slow,
                       bool zero_top_gap);
    // The same from a sliced object: its islands and its support blockers
    // sliced per layer.
    TreeCollisionCache(const PrintObject& object, int32_t max_move, int32_t max_move_slow,
                       bool zero_top_gap);
    TreeCollisionCache(const TreeCollisionCache&) = delete;
    TreeCollisionCache& operator=(const TreeCollisionCache&) = delete;

    const OrganicTreeParameters& parameters() const { return m_params; }

    // The cached radius step at or above `radius`.
    int32_t round_up_radius(int32_t radius) const;
    // With min_xy_dist unset, the regular xy distance is in use: its excess
    // over the minimum is added first (radius 0 gives that excess itself).
    int32_t round_up_radius(int32_t radius, bool min_xy_dist) const;
    int32_t ceil_radius(int32_t radius) const { return round_up_radius(radius); }
    int32_t ceil_radius(int32_t radius, bool min_xy_dist) const {
        return round_up_radius(radius, min_xy_dist);
    }

    // Areas a branch of this radius must not touch on this layer.
    const Polygons& collision(int32_t radius, int32_t layer, bool min_xy_dist) const;
    // `radius` must be a rounded radius below the hole-free limit
    // (radius_increase_until_radius + the xy excess).
    const Polygons& collision_holefree(int32_t radius, int32_t layer) const;
    const Polygons& avoidance(int32_t radius, int32_t layer, AvoidanceType type, bool to_model,
                              bool min_xy_dist) const;
    // Where a branch of this radius may rest on the model.
    const Polygons& placeable_areas(int32_t radius, int32_t layer, const TreeCancel& cancel) const;
    // What a branch must not cross moving from this layer to the one below.
    const Polygons& wall_restriction(int32_t radius, int32_t layer, bool min_xy_dist) const;

    // Fills every cache for the radii a branch can have up to layer
    // `highest_layer`; from then on every miss is reported. Throws what
    // `cancel` throws.
    void precalculate(int32_t highest_layer, const TreeCancel& cancel);

    // The collision cache itself, for the branch drawing.
    const RadiusLayerCache& collision_cache() const { return m_collision_cache; }
    // Frees what the branch drawing no longer asks for: keeps the collision
    // cache whole and the smallest-radius placeable areas of each layer,
    // empties the other nine caches. No query may run meanwhile. Returns the
    // bytes all caches held before.
    size_t reduce_for_drawing();
    // Bytes held by all eleven caches.
    size_t memory_bytes() const;

    // The cache's own values, for the growth steps and tests.
    int32_t max_move() const { return m_max_move; }
    int32_t max_move_slow() const { return m_max_move_slow; }
    int32_t min_resolution() const { return m_min_resolution; }
    int32_t current_min_xy_dist() const { return m_current_min_xy_dist; }
    int32_t current_min_xy_dist_delta() const { return m_current_min_xy_dist_delta; }
    // The xy excess under the name the growth driver uses.
    int32_t xy_difference() const { return m_current_min_xy_dist_delta; }
    int32_t radius_0() const { return m_radius_0; }
    bool support_rests_on_model() const { return m_support_rests_on_model; }
    bool precalculated() const { return m_precalculated; }
    const std::vector<int32_t>& ignorable_radii() const { return m_ignorable_radii; }
    size_t layer_count() const { return m_outlines.size(); }
    // Every cache's entries, named, for comparing two caches.
    std::vector<std::pair<std::string, std::vector<RadiusLayerCache::Entry>>> snapshot() const;

    // The parts of the computations the queries run on a miss.
    void calculate_collision(int32_t radius, int32_t highest_layer, const TreeCancel& cancel) const;
    void calculate_collision_holefree(const std::vector<RadiusLayerKey>& keys,
                                      const TreeCancel& cancel) const;
    void calculate_placeables(int32_t radius, int32_t highest_layer,
                              const TreeCancel& cancel) const;
    void calculate_placeables(const std::vector<RadiusLayerKey>& keys,
                              const TreeCancel& cancel) const;
    void calculate_avoidance(const std::vector<RadiusLayerKey>& keys, bool to_build_plate,
                             bool to_model, const TreeCancel& cancel) const;
    void calculate_wall_restrictions(const std::vector<RadiusLayerKey>& keys,
                                     const TreeCancel& cancel) const;

    // The avoidance step split: `steps` offsets of `step`, the last of
    // `last_step`, together moving `move`.
    struct MoveSplit {
        int32_t steps = 1;
        float step = 0;
        float last_step = 0;
    };
    static MoveSplit split_move(float move, int32_t radius, int32_t min_xy_dist);

private:
    bool is_ignorable(int32_t radius) const;
    RadiusLayerCache& avoidance_cache_of(AvoidanceType type, bool to_model) const;
    int32_t holefree_limit() const;
    // The blockers of a layer counted from the first raft layer, or null.
    const Polygons* blockers_at(int32_t layer) const;
    void report_miss(const char* leading, int32_t radius, int32_t layer,
                     const std::string& error) const;

    OrganicTreeSettings m_settings;
    OrganicTreeParameters m_params;
    int32_t m_max_move = 0;
    int32_t m_max_move_slow = 0;
    int32_t m_min_resolution = 0;
    bool m_precalculated = false;
    int32_t m_current_min_xy_dist = 0;
    int32_t m_current_min_xy_dist_delta = 0;
    bool m_support_rests_on_model = false;
    int32_t m_radius_increase_until_radius = 0;
    // Islands per layer from the first raft layer; raft layers are empty.
    std::vector<Polygons> m_outlines;
    // Support blockers per object layer.
    std::vector<Polygons> m_anti_overhang;
    int32_t m_raft_layer_count = 0;
    std::vector<int32_t> m_ignorable_radii;
    int32_t m_radius_0 = 0;

    mutable RadiusLayerCache m_collision_cache;
    mutable RadiusLayerCache m_collision_cache_holefree;
    mutable RadiusLayerCache m_avoidance_cache;
    mutable RadiusLayerCache m_avoidance_cache_slow;
    mutable RadiusLayerCache m_avoidance_cache_to_model;
    mutable RadiusLayerCache m_avoidance_cache_to_model_slow;
    mutable RadiusLayerCache m_placeable_areas_cache;
    mutable RadiusLayerCache m_avoidance_cache_holefree;
    mutable RadiusLayerCache m_avoidance_cache_holefree_to_model;
    mutable RadiusLayerCache m_wall_restrictions_cache;
    mutable RadiusLayerCache m_wall_restrictions_cache_min;
};

} // namespace Plyvex
