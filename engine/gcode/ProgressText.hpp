#pragma once

// Texts of the time export: durations for the statistics comments and the progress command
// lines that the post-processing inserts.

#include <cstdint>
#include <string>
#include <string_view>

namespace Plyvex {

// "1d 2h 3m 4s", "2h 3m 4s", "3m 4s", "4s", or "%fs" for a second and less.
std::string seconds_to_dhms_text(float seconds);

// `mask` with the two numbers in its two "%s" fields, in order.
std::string format_progress_line(std::string_view mask, int32_t first, int32_t second);
// `mask` with `value` in its one "%s" field.
std::string format_stop_line(std::string_view mask, std::string_view value);

// Whole minutes of `seconds` rounded to the second; clamped to the int32 range so that
// an endless or undefined estimate still gives a number.
int32_t whole_minutes(float seconds);

// Whole percent of `elapsed` out of `total`, within [0, 100]; 0 when there is no total.
int32_t progress_percent(float elapsed, float total);

} // namespace Plyvex
