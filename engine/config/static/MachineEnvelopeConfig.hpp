/*
 * Declares and registers the machine limits from one list macro, so that an entry added there
 * becomes both a member and a cache entry. Apart from the leading switch, every limit is a
 * ConfigOptionFloats, not a single ConfigOptionFloat, so code reading one has to pick an element.
 */
#pragma once

// Machine limits: accelerations, speeds and jerks per axis, and whether the G-code
// states them.

#include "engine/config/static/StaticPrintConfig.hpp"

namespace Plyvex {

// clang-format off
#define PLYVEX_MACHINE_ENVELOPE_CONFIG_MEMBERS(X) \
    X(ConfigOptionBool, emit_machine_limits_to_gcode) \
    X(ConfigOptionFloats, machine_max_acceleration_x) \
    X(ConfigOptionFloats, machine_max_acceleration_y) \
    X(ConfigOptionFloats, machine_max_acceleration_z) \
    X(ConfigOptionFloats, machine_max_acceleration_e) \
    X(ConfigOptionFloats, machine_max_speed_x) \
    X(ConfigOptionFloats, machine_max_speed_y) \
    X(ConfigOptionFloats, machine_max_speed_z) \
    X(ConfigOptionFloats, machine_max_speed_e) \
    X(ConfigOptionFloats, machine_max_acceleration_extruding) \
    X(ConfigOptionFloats, machine_max_acceleration_retracting) \
    X(ConfigOptionFloats, machine_max_acceleration_travel) \
    X(ConfigOptionFloats, machine_max_jerk_x) \
    X(ConfigOptionFloats, machine_max_jerk_y) \
    X(ConfigOptionFloats, machine_max_jerk_z) \
    X(ConfigOptionFloats, machine_max_jerk_e) \
    X(ConfigOptionFloats, machine_min_travel_rate) \
    X(ConfigOptionFloats, machine_min_extruding_rate)
// clang-format on

class MachineEnvelopeConfig : public StaticPrintConfig {
public:
    // Expands to one declaration per entry; removing or renaming an entry breaks every use of that
    // member at compile time.
    PLYVEX_MACHINE_ENVELOPE_CONFIG_MEMBERS(PLYVEX_DECLARE_CONFIG_MEMBER)

    template <class Outer>
    static void register_members([[maybe_unused]] StaticConfigCache<Outer>& cache){
        // Runs over the same list as the declarations, so no limit can be declared yet left
        // unregistered.
        PLYVEX_MACHINE_ENVELOPE_CONFIG_MEMBERS(PLYVEX_REGISTER_CONFIG_MEMBER)}

    PLYVEX_STATIC_PRINT_CONFIG_INTERFACE(MachineEnvelopeConfig)
        // Zero values everywhere; composes classes and builds the defaults instance.
        explicit MachineEnvelopeConfig(int) {}
};

} // namespace Plyvex
