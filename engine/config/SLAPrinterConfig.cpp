#include "engine/config/SLAPrinterConfig.hpp"

namespace Plyvex {

SLAPrinterConfig::SLAPrinterConfig() : SLAPrinterConfig(0) {
    *this = *cache().defaults;
}

const StaticConfigCache<SLAPrinterConfig>& SLAPrinterConfig::cache() {
    static const auto instance = StaticConfigCache<SLAPrinterConfig>::build(
        [](StaticConfigCache<SLAPrinterConfig>& cache) { register_members(cache); });
    return instance;
}

} // namespace Plyvex
