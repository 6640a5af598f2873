/*
 * Copies its starting values from cached defaults; the function-local static builds that cache
 * once, even if several threads ask for it first.
 */
#include "engine/config/MachineEnvelopeConfig.hpp"

namespace Plyvex {

MachineEnvelopeConfig::MachineEnvelopeConfig() : MachineEnvelopeConfig(0) {
    *this = *cache().defaults;
}

const StaticConfigCache<MachineEnvelopeConfig>& MachineEnvelopeConfig::cache() {
    static const auto instance = StaticConfigCache<MachineEnvelopeConfig>::build(
        [](StaticConfigCache<MachineEnvelopeConfig>& cache) { register_members(cache); });
    return instance;
}

} // namespace Plyvex
