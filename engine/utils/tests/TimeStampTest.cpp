/*
 * Checks that time stamps are formatted by zone and kind, with one fixed moment as input, and that
 * the clock runs later than that moment.
 */
#include "engine/utils/TimeStamp.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace Plyvex {
namespace {

constexpr int64_t may_first_2024 = 1714566896; // 2024-05-01 12:34:56 UTC

TEST(TimeStamp, FormatsByZoneAndKind) {
    EXPECT_EQ(format_time_stamp(may_first_2024, time_zone_utc, time_stamp_compact),
              "20240501T123456Z");
    EXPECT_EQ(format_time_stamp(may_first_2024, time_zone_utc, time_stamp_readable),
              "2024-05-01 at 12:34:56 UTC");
    const std::string local =
        format_time_stamp(may_first_2024, time_zone_local, time_stamp_readable);
    // Local zones lie between 12 hours behind and 14 ahead of UTC, so the date is May 1 or 2.
    // Local text has no zone suffix.
    EXPECT_TRUE(std::regex_match(local, std::regex(R"(2024-05-0[12] at \d\d:\d\d:\d\d)"))) << local;
    // An unknown zone or kind gives an empty text.
    EXPECT_EQ(format_time_stamp(may_first_2024, 2, time_stamp_readable), "");
    EXPECT_EQ(format_time_stamp(may_first_2024, time_zone_utc, 7), "");
    EXPECT_EQ(time_format_for_zone("%Y-%m-%d at %T", time_zone_local), "%Y-%m-%d at %T");
    EXPECT_EQ(time_format_for_zone("%Y", time_zone_utc), "%Y");
}

TEST(TimeStamp, NowIsRecent) {
    EXPECT_GT(seconds_since_epoch_now(), may_first_2024);
}

} // namespace
} // namespace Plyvex
