/*
 * Settles depths from the top layer down, carrying each settled depth into the layers below before
 * their own needs are weighed.
 */
#include "engine/multimaterial/TowerDepths.hpp"

#include <algorithm>

namespace Plyvex {

float settle_tower_depths(const std::vector<float>& required, float line_width, float empty_depth,
                          std::vector<float>& depths) {
    depths.assign(required.size(), 0.f);
    float depth = 0;
    // Needs of 1, 3 and 2 with a line of 0.5 settle to 3, 3 and 2, and the tower becomes 3.5 deep.
    for (size_t i = required.size(); i-- > 0;) {
        float d = std::max(depths[i], required[i]);
        if (d < 0.0001f)
            d = std::max(d, empty_depth);
        depths[i] = d;
        if (d > depth - line_width)
            depth = d + line_width;
        for (size_t j = 0; j < i; ++j)
            if (2.f * line_width > depths[j] - d)
                depths[j] = d;
    }
    // Nothing to purge anywhere: no tower, not a tower one line deep.
    if (std::all_of(depths.begin(), depths.end(), [](float d) { return d == 0.f; }))
        return 0.f;
    return depth;
}

} // namespace Plyvex
