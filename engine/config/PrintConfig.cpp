/*
 * Default-constructs a PrintConfig as a copy of shared defaults, kept in a cache that is built
 * once, when first asked for.
 */
#include "engine/config/PrintConfig.hpp"

namespace Plyvex {

PrintConfig::PrintConfig() : MachineEnvelopeConfig(0), GCodeConfig(0) {
    *this = *cache().defaults;
}

const StaticConfigCache<PrintConfig>& PrintConfig::cache() {
    static const auto instance = StaticConfigCache<PrintConfig>::build(
        [](StaticConfigCache<PrintConfig>& cache) { register_members(cache); });
    return instance;
}

} // namespace Plyvex
