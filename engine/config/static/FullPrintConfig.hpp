#pragma once

// Every fused-filament setting in one object: per object, per region and print-wide.

#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"

namespace Plyvex {

class FullPrintConfig : public PrintObjectConfig, public PrintRegionConfig, public PrintConfig {
public:
    template <class Outer>
    static void register_members([[maybe_unused]] StaticConfigCache<Outer>& cache) {
        PrintObjectConfig::register_members(cache);
        PrintRegionConfig::register_members(cache);
        PrintConfig::register_members(cache);
    }

    PLYVEX_STATIC_PRINT_CONFIG_INTERFACE(FullPrintConfig)
    // Zero values everywhere; composes classes and builds the defaults instance.
    explicit FullPrintConfig(int) : PrintObjectConfig(0), PrintRegionConfig(0), PrintConfig(0) {}
};

} // namespace Plyvex
