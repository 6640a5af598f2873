/*
 * Joins the four resin setting groups into one object with a single key lookup, by registering the
 * members of each base in one cache.
 */
#pragma once

// Every resin setting in one object.

#include "engine/config/static/SLAMaterialConfig.hpp"
#include "engine/config/static/SLAPrintConfig.hpp"
#include "engine/config/static/SLAPrintObjectConfig.hpp"
#include "engine/config/static/SLAPrinterConfig.hpp"

namespace Plyvex {

class SLAFullPrintConfig : public SLAPrinterConfig,
                           public SLAPrintConfig,
                           public SLAPrintObjectConfig,
                           public SLAMaterialConfig {
public:
    template <class Outer>
    static void register_members([[maybe_unused]] StaticConfigCache<Outer>& cache) {
        SLAPrinterConfig::register_members(cache);
        SLAPrintConfig::register_members(cache);
        SLAPrintObjectConfig::register_members(cache);
        SLAMaterialConfig::register_members(cache);
    }

    // These overrides are required: the four bases each override get_option of the one shared
    // virtual ConfigBase, and without a final version here the class would not compile.
    PLYVEX_STATIC_PRINT_CONFIG_INTERFACE(SLAFullPrintConfig)
    // Zero values everywhere; composes classes and builds the defaults instance.
    explicit SLAFullPrintConfig(int)
        : SLAPrinterConfig(0), SLAPrintConfig(0), SLAPrintObjectConfig(0), SLAMaterialConfig(0) {}
};

} // namespace Plyvex
