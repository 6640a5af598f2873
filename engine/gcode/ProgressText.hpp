#pragma once

// Texts of the time export: durations for the statistics comments and the progress command
// lines that the post-processing inserts.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace Plyvex {

// "1d 2h 3m 4s", "2h 3m 4s", "3m 4s", "4s", or "%fs" for a second and less ("0.500000s",
// "." whatever the locale is the caller's to ensure). Negative and undefined times read as 0;
// times past 2^31 s (infinite ones too) read as that many, "24855d 3h 14m 8s".
std::string seconds_to_dhms_text(float seconds);

// `mask` with the two numbers in its two "%s" fields, in order.
std::string format_progress_line(std::string_view mask, int32_t first, int32_t second);
// `mask` with `value` in its one "%s" field.
std::string format_stop_line(std::string_view mask, std::string_view value);

// Truncation toward zero that never overflows: NaN gives 0, out-of-range values the nearest
// int32.
inline int32_t truncate_clamped(float value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// The post-processor asks the next two for every motion line: inline.

// Whole minutes of `seconds` rounded to the second; clamped to the int32 range so that
// an endless or undefined estimate still gives a number.
inline int32_t whole_minutes(float seconds) {
    return truncate_clamped((seconds + 0.5f) / 60.f);
}

// Whole percent of `elapsed` out of `total`, within [0, 100]; 0 when there is no total.
inline int32_t progress_percent(float elapsed, float total) {
    if (!(total > 0))
        return 0;
    const int32_t percent = truncate_clamped(elapsed * 100.f / total);
    return percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

} // namespace Plyvex
