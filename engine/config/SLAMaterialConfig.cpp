#include "engine/config/SLAMaterialConfig.hpp"

namespace Plyvex {

SLAMaterialConfig::SLAMaterialConfig() : SLAMaterialConfig(0) {
    *this = *cache().defaults;
}

const StaticConfigCache<SLAMaterialConfig>& SLAMaterialConfig::cache() {
    static const auto instance = StaticConfigCache<SLAMaterialConfig>::build(
        [](StaticConfigCache<SLAMaterialConfig>& cache) { register_members(cache); });
    return instance;
}

} // namespace Plyvex
