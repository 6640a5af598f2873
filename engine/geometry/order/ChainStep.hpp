#pragma once

#include <cstdint>
#include <vector>

namespace Plyvex {

// One entry of a travel order: which item comes next and whether it is
// entered at its second end point (traversed backwards).
struct ChainStep {
    uint64_t index;
    bool reversed;

    friend bool operator==(const ChainStep&, const ChainStep&) = default;
};

using ChainSteps = std::vector<ChainStep>;

} // namespace Plyvex
