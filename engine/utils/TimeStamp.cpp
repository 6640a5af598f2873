/*
 * Turns a count of seconds since the epoch into text: the kind picks a strftime format, the zone
 * picks localtime_r or gmtime_r, and the broken-down time is then printed. An unknown zone or a
 * failed conversion gives an empty text.
 */
#include "engine/utils/TimeStamp.hpp"

#include <chrono>

namespace Plyvex {

namespace {

constexpr const char* readable_format = "%Y-%m-%d at %T";

} // namespace

int64_t seconds_since_epoch_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string time_format_for_zone(const std::string& format, int zone) {
    if (format == readable_format && zone == time_zone_utc)
        return format + " UTC";
    return format;
}

std::string format_tm_text(const std::tm& tm, const std::string& format) {
    char buffer[200];
    const size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &tm);
    // strftime returns 0 when the result does not fit, so a text too long for the buffer comes out
    // empty, not cut off.
    return std::string(buffer, n);
}

std::string format_time_stamp(int64_t time, int zone, int kind) {
    std::string format;
    if (kind == time_stamp_readable)
        format = readable_format;
    else if (kind == time_stamp_compact)
        format = "%Y%m%dT%H%M%SZ";
    format = time_format_for_zone(format, zone);
    const std::time_t t = std::time_t(time);
    std::tm tm{};
    if (zone == time_zone_local) {
        if (!localtime_r(&t, &tm))
            return {};
    } else if (zone == time_zone_utc) {
        if (!gmtime_r(&t, &tm))
            return {};
    } else {
        return {};
    }
    return format_tm_text(tm, format);
}

} // namespace Plyvex
