#pragma once

// Resin material settings: bottle, exposure, corrections and print speed.

#include "engine/config/static/StaticPrintConfig.hpp"

namespace Plyvex {

// clang-format off
#define PLYVEX_SLA_MATERIAL_CONFIG_MEMBERS(X) \
    X(ConfigOptionFloat, initial_layer_height) \
    X(ConfigOptionFloat, bottle_cost) \
    X(ConfigOptionFloat, bottle_volume) \
    X(ConfigOptionFloat, bottle_weight) \
    X(ConfigOptionFloat, material_density) \
    X(ConfigOptionFloat, exposure_time) \
    X(ConfigOptionFloat, initial_exposure_time) \
    X(ConfigOptionFloats, material_correction) \
    X(ConfigOptionFloat, material_correction_x) \
    X(ConfigOptionFloat, material_correction_y) \
    X(ConfigOptionFloat, material_correction_z) \
    X(ConfigOptionEnum<SLAMaterialSpeed>, material_print_speed)
// clang-format on

class SLAMaterialConfig : public StaticPrintConfig {
public:
    PLYVEX_SLA_MATERIAL_CONFIG_MEMBERS(PLYVEX_DECLARE_CONFIG_MEMBER)

    template <class Outer>
    static void register_members([[maybe_unused]] StaticConfigCache<Outer>& cache){
        PLYVEX_SLA_MATERIAL_CONFIG_MEMBERS(PLYVEX_REGISTER_CONFIG_MEMBER)}

    PLYVEX_STATIC_PRINT_CONFIG_INTERFACE(SLAMaterialConfig)
        // Zero values everywhere; composes classes and builds the defaults instance.
        explicit SLAMaterialConfig(int) {}
};

} // namespace Plyvex
