#include "engine/config/PrintRegionConfig.hpp"

namespace Plyvex {

PrintRegionConfig::PrintRegionConfig() : PrintRegionConfig(0) {
    *this = *cache().defaults;
}

const StaticConfigCache<PrintRegionConfig>& PrintRegionConfig::cache() {
    static const auto instance = StaticConfigCache<PrintRegionConfig>::build(
        [](StaticConfigCache<PrintRegionConfig>& cache) { register_members(cache); });
    return instance;
}

} // namespace Plyvex
