/*
 * Turns the measured print figures into named options for file-name placeholders. short_time_text
 * parses a long time text by its largest unit, rounds it and prints a compact form, and config()
 * passes both time estimates through it before storing them beside the numbers.
 * placeholder_config() fills the same keys with their own names in braces, so the two key lists
 * have to change together.
 */
#include "engine/print/PrintStatistics.hpp"

#include "engine/config/options/ConfigOptionScalars.hpp"

#include <cstdio>
#include <memory>

namespace Plyvex {

std::string short_time_text(const std::string& long_time) {
    int days = 0, hours = 0, minutes = 0;
    float seconds = 0;
    // The first unit letter is also the largest unit present, so it picks the scan pattern. Text
    // without any of the four letters is read as plain seconds, and empty text leaves every number
    // at zero and ends as "0s".
    const size_t letter = long_time.find_first_of("dhms");
    const char unit = letter == std::string::npos ? 's' : long_time[letter];
    int whole_seconds = 0;
    if (unit == 'd')
        std::sscanf(long_time.c_str(), "%dd %dh %dm %ds", &days, &hours, &minutes, &whole_seconds);
    else if (unit == 'h')
        std::sscanf(long_time.c_str(), "%dh %dm %ds", &hours, &minutes, &whole_seconds);
    else if (unit == 'm')
        std::sscanf(long_time.c_str(), "%dm %ds", &minutes, &whole_seconds);
    else
        std::sscanf(long_time.c_str(), "%fs", &seconds);
    if (unit != 's')
        seconds = float(whole_seconds);
    // Seconds are not printed beside days or hours, so they are rounded into the minutes first,
    // and the carry can climb two units: "23h 59m 30s" becomes "1d0h0m". A text such as "59m 40s"
    // skips this and keeps its seconds.
    if ((days > 0 || hours > 0) && seconds >= 30) {
        if (++minutes == 60) {
            minutes = 0;
            if (++hours == 24) {
                hours = 0;
                ++days;
            }
        }
    }
    char text[64];
    // The choice goes by the numbers after the carry, not by the unit found in the text, which is
    // how an hours text can come out with days.
    if (days > 0)
        std::snprintf(text, sizeof text, "%dd%dh%dm", days, hours, minutes);
    else if (hours > 0)
        std::snprintf(text, sizeof text, "%dh%dm", hours, minutes);
    else if (minutes > 0)
        std::snprintf(text, sizeof text, "%dm%ds", minutes, int(seconds));
    else if (seconds > 0 && seconds < 1)
        return "<1s";
    else
        std::snprintf(text, sizeof text, "%ds", int(seconds));
    return text;
}

DynamicConfig PrintStatistics::placeholder_config() {
    DynamicConfig out;
    // Every value here is a string, also for keys that config() stores as floats or integers.
    for (const char* key :
         {"print_time", "normal_print_time", "silent_print_time", "used_filament",
          "extruded_volume", "total_cost", "total_weight", "initial_tool", "total_toolchanges",
          "total_wipe_tower_cost", "total_wipe_tower_filament"})
        out.put_owned_option(key,
                             std::make_unique<ConfigOptionString>("{" + std::string(key) + "}"));
    return out;
}

DynamicConfig PrintStatistics::config() const {
    DynamicConfig out;
    auto text = [&](const char* key, const std::string& value) {
        out.put_owned_option(key, std::make_unique<ConfigOptionString>(value));
    };
    auto number = [&](const char* key, double value) {
        out.put_owned_option(key, std::make_unique<ConfigOptionFloat>(value));
    };
    auto integer = [&](const char* key, int32_t value) {
        out.put_owned_option(key, std::make_unique<ConfigOptionInt>(value));
    };
    const std::string normal = short_time_text(estimated_normal_print_time);
    text("print_time", normal);
    text("normal_print_time", normal);
    text("silent_print_time", short_time_text(estimated_silent_print_time));
    // Millimetres to metres: 12500 becomes 12.5.
    number("used_filament", total_used_filament / 1000.);
    number("extruded_volume", total_extruded_volume);
    number("total_cost", total_cost);
    integer("total_toolchanges", total_toolchanges);
    number("total_weight", total_weight);
    number("total_wipe_tower_cost", total_wipe_tower_cost);
    number("total_wipe_tower_filament", total_wipe_tower_filament);
    integer("initial_tool", initial_tool);
    return out;
}

} // namespace Plyvex
