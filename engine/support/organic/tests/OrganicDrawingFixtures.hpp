#pragma once

// Placed organic elements built by hand for the branch drawing's tests.

#include "engine/support/organic/OrganicBranchRecords.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <vector>

namespace Plyvex::organic_test {

// An element at (x, y) mm on `layer` carried by the given parents above.
inline OrganicElement organic_element(int32_t layer, double x, double y,
                                      std::vector<int32_t> parents, uint32_t to_tip = 3) {
    OrganicElement e;
    e.layer = layer;
    e.position = Point(int32_t(x * testing_support::mm), int32_t(y * testing_support::mm));
    e.parent_indices = std::move(parents);
    e.layers_to_tip = to_tip;
    e.effective_height = to_tip;
    return e;
}

// A straight vertical column of `count` elements at (x, y), tip on top.
inline OrganicElementLayers organic_column(int32_t count, double x, double y) {
    OrganicElementLayers layers(static_cast<size_t>(count));
    for (int32_t l = 0; l < count; ++l)
        layers[size_t(l)].push_back(organic_element(
            l, x, y, l + 1 < count ? std::vector<int32_t>{0} : std::vector<int32_t>{},
            uint32_t(count - 1 - l)));
    return layers;
}

} // namespace Plyvex::organic_test
