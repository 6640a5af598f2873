#pragma once

// What applying a model and settings to a print did.

#include <algorithm>
#include <cstdint>

namespace Plyvex {

// What Print::apply returns: whether anything changed and whether that reset
// a computed result.
enum ApplyStatus : uint32_t {
    APPLY_STATUS_NONE = 0,
    APPLY_STATUS_CHANGED = 1,
    APPLY_STATUS_RESET = 2,
};

// The status of one apply; raise(r) marks a change, a reset when r is true.
struct ApplyStatusTracker {
    ApplyStatus status = APPLY_STATUS_NONE;
    void raise(bool reset) {
        status = std::max(status, reset ? APPLY_STATUS_RESET : APPLY_STATUS_CHANGED);
    }
};

} // namespace Plyvex
