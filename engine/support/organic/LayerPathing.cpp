// Layer pathing: growth and merging from the top layer to the plate.

#include "engine/support/organic/LayerPathing.hpp"

#include "engine/support/organic/BranchMerging.hpp"
#include "engine/support/organic/InfluenceAreaOffsets.hpp"
#include "engine/support/organic/LayerGrowth.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/TreeSupportError.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <algorithm>
#include <chrono>

namespace Plyvex {

namespace {

// Carries influence areas from the top support layer down, one layer per round. A round makes one
// candidate per element of the upper layer, grows it, and either appends it below at once or holds
// it for a possible merge before appending it. What one round appends is the input of the next, so
// the rounds must run in descending order. A merge cadence and a flag for elements already waiting
// below pass between rounds and decide when the next merge runs.
void pathing_append(ElementLayer& below, BranchCandidate& c, Polygons area) {
    BranchElement e;
    e.state = c.state;
    e.parents = std::move(c.parents);
    e.influence_area = std::move(area);
    below.push_back(std::move(e));
}

} // namespace

void grow_influence_areas(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                          BranchLayers& layers, const TreeCancel& cancel) {
    using Clock = std::chrono::steady_clock;
    auto& log = scrivo::KVLog::Instance();
    // Merging may skip layers that brought no reduction, up to cap apart; with
    // scaled distances cap is 0 for any real setting.
    const int64_t cap =
        std::min({int64_t(5000) / std::max<int64_t>(params.max_move_fast(), 100),
                  int64_t(1000) / std::max<int64_t>(params.max_move_slow(), 20),
                  params.layer_height > 0 ? int64_t(3000) / params.layer_height : int64_t(0)});
    // Number of layers that must lie between two merges. It grows by one after a merge without
    // gain. For 10 layers, cap 3 and no new elements, fruitless merges run on layers 9, 7 and 4,
    // then every third layer.
    uint64_t cadence = 1;
    int64_t last_merge = int64_t(layers.size());
    bool new_element = false;
    Clock::duration growth_time{}, total_time{};
    // Stops after index 1, because a round writes to layer_idx - 1. With no layer or just one the
    // body does not run.
    for (size_t layer_idx = layers.size(); layer_idx-- > 1;) {
        ElementLayer& upper = layers[layer_idx];
        if (upper.empty())
            continue;
        const bool had_new = new_element;
        // Elements that were on this layer before the grown ones joined them have not been through
        // a merge here, so they force one whatever the cadence says.
        const bool merge_pass = had_new || last_merge - int64_t(layer_idx) >= int64_t(cadence);
        if (had_new)
            cadence = 1;
        const Clock::time_point t0 = Clock::now();
        std::vector<BranchCandidate> candidates(upper.size());
        for (size_t j = 0; j < upper.size(); ++j) {
            candidates[j].state = upper[j].state;
            // A parent is an index into `upper`. Merging can leave a candidate with several, and
            // they go unchanged into the element below.
            candidates[j].parents = {int32_t(j)};
        }
        grow_candidates_one_layer(cache, params, candidates, int32_t(layer_idx), upper, merge_pass,
                                  cancel);
        ElementLayer& below = layers[layer_idx - 1];
        size_t kept = 0;
        for (BranchCandidate& c : candidates) {
            if (c.areas.all_areas.empty())
                continue;
            // A candidate with neither a plate nor a model area bypasses merging: it goes below
            // directly and leaves the list.
            if (c.areas.plate_areas.empty() && c.areas.model_areas.empty()) {
                if (!area_present(c.areas.all_areas)) {
                    log.warn("Insert Error of Influence area bypass on layer {}", layer_idx - 1);
                    report_tree_error("Insert error of area after bypassing merge.\n", true);
                }
                pathing_append(below, c, std::move(c.areas.all_areas));
                continue;
            }
            // Compacts the list in place, keeping its order. The address test avoids moving a
            // candidate onto itself, which could empty its areas.
            if (&candidates[kept] != &c)
                candidates[kept] = std::move(c);
            ++kept;
        }
        candidates.resize(kept);
        growth_time += Clock::now() - t0;
        // Must be read before the remaining candidates are appended further down. At this point
        // `below` holds just its own tips and the bypassed areas; later the flag would be set by
        // ordinary growth too and force a merge on the next layer.
        new_element = !below.empty();
        if (merge_pass) {
            bool reduced = false;
            if (candidates.size() >= 2) {
                const size_t n = candidates.size();
                merge_layer_candidates(cache, params, int32_t(layer_idx), candidates, cancel);
                reduced = candidates.size() < n;
            }
            last_merge = int64_t(layer_idx);
            // Fewer than two candidates also count as no reduction. A cap of 0 brings the cadence
            // to 0, so a merge then runs on each layer that has elements.
            if (!reduced && !had_new)
                cadence = uint64_t(std::min<int64_t>(int64_t(cadence) + 1, cap));
        }
        // Taken before the appending loop, so the merge time logged at the end, total minus
        // growth, leaves out the final unions.
        total_time += Clock::now() - t0;
        for (BranchCandidate& c : candidates) {
            if (c.areas.all_areas.empty())
                continue;
            Polygons area = union_or_thicken(c.areas.all_areas);
            if (!area_present(area)) {
                log.warn("Insert Error of Influence area on layer {}. Origin of {} areas. Was to "
                         "bp {}",
                         layer_idx - 1, c.parents.size(), int(c.state.to_buildplate));
                report_tree_error("Insert error of area after merge.\n", true);
            }
            pathing_append(below, c, std::move(area));
        }
        cancel();
    }
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    log.info("Time spent with creating influence areas' subtasks: Increasing areas {} ms merging "
             "areas: {} ms",
             duration_cast<milliseconds>(growth_time).count(),
             duration_cast<milliseconds>(total_time - growth_time).count());
}

} // namespace Plyvex
