// The variables of a change-filament template.

#include "engine/gcode/ToolChangeVariables.hpp"

#include "engine/config/options/ConfigOptionScalars.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace Plyvex {

namespace {

// The caller names the option type, and the value is converted to what that type takes. The config
// owns the new option.
template <class Option, class Value>
void put_tool_variable(DynamicConfig& config, const std::string& key, Value value) {
    config.put_owned_option(key, std::make_unique<Option>(value));
}

} // namespace

float filament_area(double diameter) {
    // Narrowed before the multiplication, so the whole result is in single precision. A diameter
    // of 1.75 gives about 2.405 mm².
    const float d = float(diameter);
    return float(M_PI / 4.) * d * d;
}

int filament_e_feedrate(double max_volumetric_speed, float area) {
    // Also true for NaN, so the division below always has a positive divisor.
    if (!(area > 0.f))
        return 100;
    // The factor 60 turns mm³ per second into mm per minute: 12 mm³/s over 2.405 mm² is about 299.
    const float rate = 60.f * float(max_volumetric_speed) / area;
    // Converting a float outside the range of int is undefined, so infinite, NaN and huge rates
    // become 0 first. They then end at 100, as does a rate below 1 that is cut to 0.
    const int whole = std::isfinite(rate) && std::fabs(rate) < 2e9f ? int(rate) : 0;
    return whole == 0 ? 100 : whole;
}

// 240 mm³ over 2.405 mm² is about 99.8 mm of filament.
float filament_length_for(float volume, float area) {
    return area > 0.f ? volume / area : 0.f;
}

// Builds a fresh config on each call. The keys are the names templates use, so renaming one breaks
// the templates that read it. flush_length and the feed rates must already be filled in, since
// nothing is derived from the volume here except the number of parts.
DynamicConfig ToolChangeVariables::to_config(bool with_flush_length) const {
    DynamicConfig c;
    put_tool_variable<ConfigOptionInt>(c, "previous_extruder", previous_extruder);
    put_tool_variable<ConfigOptionInt>(c, "next_extruder", next_extruder);
    put_tool_variable<ConfigOptionInt>(c, "layer_num", layer_num);
    put_tool_variable<ConfigOptionFloat>(c, "layer_z", layer_z);
    put_tool_variable<ConfigOptionFloat>(c, "max_layer_z", max_layer_z);
    put_tool_variable<ConfigOptionBool>(c, "relative_e_axis", relative_e_axis);
    put_tool_variable<ConfigOptionInt>(c, "toolchange_count", toolchange_count);
    // A constant: templates can read the name, but it does not carry the real fan speed.
    put_tool_variable<ConfigOptionInt>(c, "fan_speed", 0);
    put_tool_variable<ConfigOptionFloat>(c, "old_retract_length", old_retract_length);
    put_tool_variable<ConfigOptionFloat>(c, "new_retract_length", new_retract_length);
    put_tool_variable<ConfigOptionFloat>(c, "old_retract_length_toolchange",
                                         old_retract_length_toolchange);
    put_tool_variable<ConfigOptionFloat>(c, "new_retract_length_toolchange",
                                         new_retract_length_toolchange);
    put_tool_variable<ConfigOptionInt>(c, "old_filament_temp", old_filament_temp);
    put_tool_variable<ConfigOptionInt>(c, "new_filament_temp", new_filament_temp);
    put_tool_variable<ConfigOptionFloat>(c, "x_after_toolchange", x_after_toolchange);
    put_tool_variable<ConfigOptionFloat>(c, "y_after_toolchange", y_after_toolchange);
    put_tool_variable<ConfigOptionFloat>(c, "z_after_toolchange", z_after_toolchange);
    // Despite the names, both values are lengths in mm, each half of the flush length.
    put_tool_variable<ConfigOptionFloat>(c, "first_flush_volume", flush_length / 2.f);
    put_tool_variable<ConfigOptionFloat>(c, "second_flush_volume", flush_length / 2.f);
    put_tool_variable<ConfigOptionInt>(c, "old_filament_e_feedrate", old_filament_e_feedrate);
    put_tool_variable<ConfigOptionInt>(c, "new_filament_e_feedrate", new_filament_e_feedrate);
    for (size_t i = 0; i < travel_points.size(); ++i) {
        // Keys count from 1 while the array counts from 0, so the first point becomes
        // travel_point_1_x and travel_point_1_y.
        const std::string head = "travel_point_" + std::to_string(i + 1);
        put_tool_variable<ConfigOptionFloat>(c, head + "_x", float(travel_points[i].x()));
        put_tool_variable<ConfigOptionFloat>(c, head + "_y", float(travel_points[i].y()));
    }
    if (with_flush_length)
        put_tool_variable<ConfigOptionFloat>(c, "flush_length", flush_length);
    // Parts of about 135 mm³ each, at most four.
    const int parts = int(std::min(std::lround(std::min(flush_volume / 135.f, 5.f)), 4L));
    // All four keys are set every time, unused ones to 0, so a template can read each of them. Two
    // parts of a 100 mm flush give 50, 50, 0, 0. Testing for parts above 0 also keeps the division
    // from a zero count.
    for (int i = 0; i < 4; ++i)
        put_tool_variable<ConfigOptionFloat>(c, "flush_length_" + std::to_string(i + 1),
                                             parts > 0 && i < parts ? flush_length / float(parts)
                                                                    : 0.f);
    return c;
}

} // namespace Plyvex
