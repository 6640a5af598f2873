#include "engine/config/SLAFullPrintConfig.hpp"

namespace Plyvex {

SLAFullPrintConfig::SLAFullPrintConfig()
    : SLAPrinterConfig(0), SLAPrintConfig(0), SLAPrintObjectConfig(0), SLAMaterialConfig(0) {
    *this = *cache().defaults;
}

const StaticConfigCache<SLAFullPrintConfig>& SLAFullPrintConfig::cache() {
    static const auto instance = StaticConfigCache<SLAFullPrintConfig>::build(
        [](StaticConfigCache<SLAFullPrintConfig>& cache) { register_members(cache); });
    return instance;
}

} // namespace Plyvex
