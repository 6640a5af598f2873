#include "engine/config/SLAPrintObjectConfig.hpp"

namespace Plyvex {

SLAPrintObjectConfig::SLAPrintObjectConfig() : SLAPrintObjectConfig(0) {
    *this = *cache().defaults;
}

const StaticConfigCache<SLAPrintObjectConfig>& SLAPrintObjectConfig::cache() {
    static const auto instance = StaticConfigCache<SLAPrintObjectConfig>::build(
        [](StaticConfigCache<SLAPrintObjectConfig>& cache) { register_members(cache); });
    return instance;
}

} // namespace Plyvex
