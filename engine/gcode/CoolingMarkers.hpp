#pragma once

// The private marker comments the generator writes into a layer's G-code for the layer
// post-processors. None of them reaches the file: the cooling buffer removes its own and
// the pressure equaliser its role lines.

#include <string_view>

namespace Plyvex {

namespace CoolingMarker {

// On the G1 line with an F word that opens an extrusion block whose speed may be lowered.
inline constexpr std::string_view extrude_set_speed = ";_EXTRUDE_SET_SPEED";
// A line of its own that closes that block.
inline constexpr std::string_view extrude_end = ";_EXTRUDE_END";
// On a move of an outer wall.
inline constexpr std::string_view external_perimeter = ";_EXTERNAL_PERIMETER";
// On a wipe move; a wipe never opens an adjustable block.
inline constexpr std::string_view wipe = ";_WIPE";
// Lines of their own around a region that takes the overhang fan speed.
inline constexpr std::string_view overhang_fan_start = ";_OVERHANG_FAN_START";
inline constexpr std::string_view overhang_fan_end = ";_OVERHANG_FAN_END";
// Lines of their own around a support interface that takes its own fan speed.
inline constexpr std::string_view interface_fan_start = ";_SUPP_INTERFACE_FAN_START";
inline constexpr std::string_view interface_fan_end = ";_SUPP_INTERFACE_FAN_END";
// A line of its own after a tool change, whose G-code may have changed the fan.
inline constexpr std::string_view force_resume_fan = ";_FORCE_RESUME_FAN_SPEED";
// A line of its own at the start of every layer; the layer's fan command opens the flush.
inline constexpr std::string_view layer_change_fan = ";_SET_FAN_SPEED_CHANGING_LAYER";
// A line of its own, followed by the decimal ExtrusionRole of the extrusions that follow;
// written only for the pressure equaliser.
inline constexpr std::string_view extrusion_role = ";_EXTRUSION_ROLE:";

} // namespace CoolingMarker

} // namespace Plyvex
