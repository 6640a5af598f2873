#pragma once

// Resin print-wide settings: the output file name.

#include "engine/config/static/StaticPrintConfig.hpp"

namespace Plyvex {

// clang-format off
#define PLYVEX_SLA_PRINT_CONFIG_MEMBERS(X) \
    X(ConfigOptionString, filename_format)
// clang-format on

class SLAPrintConfig : public StaticPrintConfig {
public:
    PLYVEX_SLA_PRINT_CONFIG_MEMBERS(PLYVEX_DECLARE_CONFIG_MEMBER)

    template <class Outer>
    static void register_members([[maybe_unused]] StaticConfigCache<Outer>& cache){
        PLYVEX_SLA_PRINT_CONFIG_MEMBERS(PLYVEX_REGISTER_CONFIG_MEMBER)}

    PLYVEX_STATIC_PRINT_CONFIG_INTERFACE(SLAPrintConfig)
        // Zero values everywhere; composes classes and builds the defaults instance.
        explicit SLAPrintConfig(int) {}
};

} // namespace Plyvex
