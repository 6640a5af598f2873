/*
 * Holds the resin printer settings as typed members with lookup by key through the class's cache.
 * SLAFullPrintConfig inherits them and registers them once more for its own type.
 */
#pragma once

// Resin printer settings: technology, bed, display, corrections, tilt and exposure limits.

#include "engine/config/static/StaticPrintConfig.hpp"

namespace Plyvex {

// clang-format off
#define PLYVEX_SLA_PRINTER_CONFIG_MEMBERS(X) \
    X(ConfigOptionEnum<PrinterTechnology>, printer_technology) \
    X(ConfigOptionPoints, printable_area) \
    X(ConfigOptionFloat, printable_height) \
    X(ConfigOptionFloat, display_width) \
    X(ConfigOptionFloat, display_height) \
    X(ConfigOptionInt, display_pixels_x) \
    X(ConfigOptionInt, display_pixels_y) \
    X(ConfigOptionEnum<SLADisplayOrientation>, display_orientation) \
    X(ConfigOptionBool, display_mirror_x) \
    X(ConfigOptionBool, display_mirror_y) \
    X(ConfigOptionFloats, relative_correction) \
    X(ConfigOptionFloat, relative_correction_x) \
    X(ConfigOptionFloat, relative_correction_y) \
    X(ConfigOptionFloat, relative_correction_z) \
    X(ConfigOptionFloat, absolute_correction) \
    X(ConfigOptionFloat, elefant_foot_compensation) \
    X(ConfigOptionFloat, elefant_foot_min_width) \
    X(ConfigOptionFloat, gamma_correction) \
    X(ConfigOptionFloat, fast_tilt_time) \
    X(ConfigOptionFloat, slow_tilt_time) \
    X(ConfigOptionFloat, area_fill) \
    X(ConfigOptionFloat, min_exposure_time) \
    X(ConfigOptionFloat, max_exposure_time) \
    X(ConfigOptionFloat, min_initial_exposure_time) \
    X(ConfigOptionFloat, max_initial_exposure_time)
// clang-format on

class SLAPrinterConfig : public StaticPrintConfig {
public:
    // Names must stay distinct from those in the other three bases of SLAFullPrintConfig, or its
    // accessors would become ambiguous.
    PLYVEX_SLA_PRINTER_CONFIG_MEMBERS(PLYVEX_DECLARE_CONFIG_MEMBER)

    template <class Outer>
    static void register_members([[maybe_unused]] StaticConfigCache<Outer>& cache){
        // Only records accessors; the defaults are set later, when bind_defaults runs.
        PLYVEX_SLA_PRINTER_CONFIG_MEMBERS(PLYVEX_REGISTER_CONFIG_MEMBER)}

    // Lookup is virtual, so a SLAPrinterConfig reference to a full config also finds keys of the
    // other groups, while copying through it transfers only the members declared here.
    PLYVEX_STATIC_PRINT_CONFIG_INTERFACE(SLAPrinterConfig)
        // Zero values everywhere; composes classes and builds the defaults instance.
        explicit SLAPrinterConfig(int) {}
};

} // namespace Plyvex
