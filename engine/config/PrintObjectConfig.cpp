/*
 * Default-constructs a PrintObjectConfig through its int constructor, then copies in shared
 * defaults from a cache built once, on first use.
 */
#include "engine/config/PrintObjectConfig.hpp"

namespace Plyvex {

PrintObjectConfig::PrintObjectConfig() : PrintObjectConfig(0) {
    *this = *cache().defaults;
}

const StaticConfigCache<PrintObjectConfig>& PrintObjectConfig::cache() {
    static const auto instance = StaticConfigCache<PrintObjectConfig>::build(
        [](StaticConfigCache<PrintObjectConfig>& cache) { register_members(cache); });
    return instance;
}

} // namespace Plyvex
