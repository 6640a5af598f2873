/*
 * Default construction goes through the 0 constructor, then copies all values from the defaults in
 * a lazily built cache.
 */
#include "engine/config/GCodeConfig.hpp"

namespace Plyvex {

GCodeConfig::GCodeConfig() : GCodeConfig(0) {
    *this = *cache().defaults;
}

const StaticConfigCache<GCodeConfig>& GCodeConfig::cache() {
    static const auto instance = StaticConfigCache<GCodeConfig>::build(
        [](StaticConfigCache<GCodeConfig>& cache) { register_members(cache); });
    return instance;
}

} // namespace Plyvex
