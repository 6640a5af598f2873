// Filling the organic tree support's model-volume caches ahead of the
// growth, for exactly the radii and layers a branch can need, so that the
// growth's many threads only read.

#include "engine/support/organic/TreeCollisionCache.hpp"

#include "engine/utils/SaturatedCast.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace Plyvex {

void TreeCollisionCache::precalculate(int32_t highest_layer, const TreeCancel& cancel) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    m_precalculated = true;
    const OrganicTreeParameters& p = m_params;
    const int32_t delta = m_current_min_xy_dist_delta;

    // Radii a tip can have; the others between tip and branch radius are
    // skipped by the rounding.
    std::vector<int32_t> tip_radii;
    for (uint64_t k = 0; k <= p.tip_layers; ++k) {
        const int32_t r = p.radius_below_tip(k);
        tip_radii.push_back(round_up_radius(r));
        tip_radii.push_back(round_up_radius(r + delta));
    }
    std::sort(tip_radii.begin(), tip_radii.end());
    tip_radii.erase(std::unique(tip_radii.begin(), tip_radii.end()), tip_radii.end());
    for (int32_t r = m_radius_0; r <= p.branch_radius; r = round_up_radius(r + 1))
        if (!std::binary_search(tip_radii.begin(), tip_radii.end(), r))
            m_ignorable_radii.push_back(r);
    cancel();

    // Each rounded radius with the highest layer at which a branch has it.
    // An ordered map keeps the keys, and so the work, the same on every run.
    std::map<int32_t, int32_t> plan;
    const auto recommended_min_radius = [&](int32_t layer) {
        const int64_t w = int64_t(p.base_radius_layers) - layer;
        return w > 0 ? saturated_cast<int32_t>(p.branch_radius +
                                               double(w) * p.base_radius_increase_per_layer)
                     : 0;
    };
    for (int32_t k = 0; k <= highest_layer; ++k) {
        const int32_t l = highest_layer - k;
        const int32_t r = p.radius_below_tip(uint64_t(k));
        plan.try_emplace(round_up_radius(r + delta), l);
        plan.try_emplace(round_up_radius(r), l);
        plan.try_emplace(round_up_radius(recommended_min_radius(l) + delta), l);
    }
    cancel();
    std::vector<RadiusLayerKey> avoidance_keys;
    for (const auto& [radius, layer] : plan)
        avoidance_keys.push_back({radius, layer});
    plan[round_up_radius(holefree_limit())] = highest_layer;
    plan[0] = highest_layer;
    if (delta != 0)
        plan[delta] = highest_layer;
    std::vector<RadiusLayerKey> collision_keys;
    for (const auto& [radius, layer] : plan)
        collision_keys.push_back({radius, layer});

    tbb::parallel_for(size_t(0), collision_keys.size(), [&](size_t i) {
        const TreeCancel own = cancel;
        calculate_collision(collision_keys[i].radius, collision_keys[i].layer, own);
    });
    std::vector<RadiusLayerKey> holefree_keys;
    for (const RadiusLayerKey& key : avoidance_keys)
        if (key.radius < holefree_limit())
            holefree_keys.push_back(key);
    calculate_collision_holefree(holefree_keys, cancel);
    if (m_support_rests_on_model)
        calculate_placeables(avoidance_keys, cancel);
    const Clock::time_point middle = Clock::now();

    tbb::task_group group;
    group.run([this, keys = avoidance_keys, own = cancel] {
        calculate_avoidance(keys, true, m_support_rests_on_model, own);
    });
    group.run(
        [this, keys = avoidance_keys, own = cancel] { calculate_wall_restrictions(keys, own); });
    group.wait();
    const Clock::time_point end = Clock::now();
    const auto ms = [](Clock::duration d) {
        return double(std::chrono::duration_cast<std::chrono::microseconds>(d).count()) * 0.001;
    };
    scrivo::KVLog::Instance().debug(
        "Precalculating collision took {} ms. Precalculating avoidance took {} ms.",
        ms(middle - start), ms(end - middle));
}

} // namespace Plyvex
