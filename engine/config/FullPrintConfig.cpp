/*
 * Fills a combined print, object and region configuration by copying the defaults from a cache
 * that is built once, on first use.
 */
#include "engine/config/FullPrintConfig.hpp"

namespace Plyvex {

FullPrintConfig::FullPrintConfig() : PrintObjectConfig(0), PrintRegionConfig(0), PrintConfig(0) {
    *this = *cache().defaults;
}

const StaticConfigCache<FullPrintConfig>& FullPrintConfig::cache() {
    static const auto instance = StaticConfigCache<FullPrintConfig>::build(
        [](StaticConfigCache<FullPrintConfig>& cache) { register_members(cache); });
    return instance;
}

} // namespace Plyvex
