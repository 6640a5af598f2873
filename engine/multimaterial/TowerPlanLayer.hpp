#pragma once

// One layer of a purge tower's plan: its height, the depth it takes and the
// tool changes it purges, in planning order.

#include <vector>

namespace Plyvex {

template <class Change>
struct TowerPlanLayer {
    float z = 0;
    float height = 0;
    float depth = 0;
    float spacing_factor = 1.f;
    std::vector<Change> changes;

    // Sum of the changes' depth_needed, in order.
    float changes_depth() const {
        float sum = 0;
        for (const Change& change : changes)
            sum += change.depth_needed;
        return sum;
    }
    bool operator==(const TowerPlanLayer&) const = default;
};

} // namespace Plyvex
