/*
 * Support, enabled or enforced, needs at least two layers but a raft only one, so a single-layer
 * object without a raft gives false.
 */
#include "engine/print/SupportLayersWanted.hpp"

#include "engine/print/PrintObject.hpp"

namespace Plyvex {

bool makes_support_layers(const PrintObject& object) {
    const PrintObjectConfig& config = object.config();
    const size_t layers = object.layers().size();
    return ((config.enable_support.value || config.enforce_support_layers.value > 0) &&
            layers >= 2) ||
           (config.raft_layers.value > 0 && layers > 0);
}

} // namespace Plyvex
