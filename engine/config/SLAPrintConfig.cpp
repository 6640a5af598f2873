#include "engine/config/SLAPrintConfig.hpp"

namespace Plyvex {

SLAPrintConfig::SLAPrintConfig() : SLAPrintConfig(0) {
    *this = *cache().defaults;
}

const StaticConfigCache<SLAPrintConfig>& SLAPrintConfig::cache() {
    static const auto instance = StaticConfigCache<SLAPrintConfig>::build(
        [](StaticConfigCache<SLAPrintConfig>& cache) { register_members(cache); });
    return instance;
}

} // namespace Plyvex
