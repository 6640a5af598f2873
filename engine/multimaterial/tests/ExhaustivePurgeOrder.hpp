#pragma once

// The plain search the pruned extruder order must agree with: every
// permutation of the free extruders in std::next_permutation order, each
// costed in full.

#include "engine/multimaterial/MinimumPurgeOrder.hpp"

#include <algorithm>

namespace Plyvex::test {

inline std::vector<unsigned> exhaustive_purge_order(const PurgeVolumeTable& volumes,
                                                    const std::vector<unsigned>& extruders,
                                                    unsigned previous) {
    if (extruders.size() < 2)
        return extruders;
    std::vector<unsigned> list = extruders;
    auto free_begin = list.begin();
    if (auto it = std::find(list.begin(), list.end(), previous); it != list.end()) {
        std::iter_swap(list.begin(), it);
        ++free_begin;
    }
    std::sort(free_begin, list.end());
    float best_cost = float(list.size()) * 10000.f;
    std::vector<unsigned> best;
    do {
        float cost = 0.f;
        for (size_t i = 1; i < list.size(); ++i)
            cost += purge_volume(volumes, list[i - 1], list[i]);
        if (cost < best_cost) {
            best_cost = cost;
            best = list;
        }
    } while (std::next_permutation(free_begin, list.end()));
    return best.empty() ? extruders : best;
}

} // namespace Plyvex::test
