#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace Plyvex {

// Zones and kinds of format_time_stamp; other values give an empty text.
inline constexpr int time_zone_local = 0;
inline constexpr int time_zone_utc = 1;
inline constexpr int time_stamp_readable = 0; // "%Y-%m-%d at %T"
inline constexpr int time_stamp_compact = 1;  // "%Y%m%dT%H%M%SZ"

// Whole seconds since 1970-01-01 00:00:00 UTC.
int64_t seconds_since_epoch_now();

std::string format_time_stamp(int64_t time, int zone, int kind);

// The readable format in UTC gets " UTC" appended.
std::string time_format_for_zone(const std::string& format, int zone);

// What strftime writes for the format into 200 characters.
std::string format_tm_text(const std::tm& tm, const std::string& format);

} // namespace Plyvex
