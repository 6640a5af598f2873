#include "engine/gcode/ProgressText.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>

namespace Plyvex {

namespace {

// Each "%s" of `mask` in turn takes the next of `values`.
std::string fill_mask(std::string_view mask, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(mask.size() + 16);
    auto next = values.begin();
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '%' && i + 1 < mask.size() && mask[i + 1] == 's' && next != values.end()) {
            out += *next++;
            ++i;
        } else {
            out += mask[i];
        }
    }
    return out;
}

} // namespace

std::string seconds_to_dhms_text(float seconds) {
    // Past the largest count of seconds the fields can hold (about 68 years) the text stays at
    // that count: an endless or overflowing estimate reads as a long time, not as a number
    // per field at its limit. No time is negative or undefined.
    constexpr float longest = 2147483647.f;
    float s = std::isnan(seconds) || seconds < 0 ? 0.f : std::min(seconds, longest);
    const int32_t days = truncate_clamped(s / 86400.f);
    s -= float(days) * 86400.f;
    const int32_t hours = truncate_clamped(s / 3600.f);
    s -= float(hours) * 3600.f;
    const int32_t minutes = truncate_clamped(s / 60.f);
    s -= float(minutes) * 60.f;
    char text[96];
    if (days > 0)
        std::snprintf(text, sizeof text, "%dd %dh %dm %ds", days, hours, minutes,
                      truncate_clamped(s));
    else if (hours > 0)
        std::snprintf(text, sizeof text, "%dh %dm %ds", hours, minutes, truncate_clamped(s));
    else if (minutes > 0)
        std::snprintf(text, sizeof text, "%dm %ds", minutes, truncate_clamped(s));
    else if (s > 1.f)
        std::snprintf(text, sizeof text, "%ds", truncate_clamped(s));
    else
        std::snprintf(text, sizeof text, "%fs", double(s));
    return text;
}

std::string format_progress_line(std::string_view mask, int32_t first, int32_t second) {
    const std::string a = std::to_string(first);
    const std::string b = std::to_string(second);
    return fill_mask(mask, {a, b});
}

std::string format_stop_line(std::string_view mask, std::string_view value) {
    return fill_mask(mask, {value});
}

} // namespace Plyvex
