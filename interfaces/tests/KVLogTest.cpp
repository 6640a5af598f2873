#include "scrivo/KVLog.h"
#include "testing/DecimalCommaLocale.hpp"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(KVLogFormat, MarksAndPositions) {
    struct Case {
        std::string fmt;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"{} of {}", "1 of 2.5"},
        {"%2% before %1%", "2.5 before 1"},
        {"{} {} {}", "1 2.5 {}"},           // a missing value leaves the mark
        {"100% done, %s", "100% done, %s"}, // printf marks and lone percents pass through
        {"%3%", "%3%"},                     // out of range stays literal
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scrivo::format(c.fmt, 1, 2.5), c.expected) << c.fmt;
    }
}

TEST(KVLogFormat, IgnoresGlobalLocale) {
    // A decimal comma in the user's locale must not leak into log lines.
    const testing_support::DecimalCommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "de_DE.UTF-8 locale not generated";
    EXPECT_EQ(scrivo::format("{}", 0.5), "0.5");
}

TEST(KVLogCapture, CapturesLevelsAndRestores) {
    {
        scrivo::ScopedCapture capture;
        scrivo::KVLog::Instance().warn("bad face {}", 7);
        scrivo::KVLog::Instance().debug("detail");
        auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].level, scrivo::Level::warn);
        EXPECT_EQ(lines[0].text, "bad face 7");
        EXPECT_TRUE(capture.contains("detail"));
    }
    // After the capture ends, lines go back to the default sink.
    scrivo::ScopedCapture second;
    scrivo::KVLog::Instance().error("again");
    EXPECT_EQ(second.lines().size(), 1u);
}

TEST(KVLogCapture, MinimumLevelFilters) {
    scrivo::ScopedCapture capture;
    scrivo::KVLog::Instance().set_min_level(scrivo::Level::error);
    scrivo::KVLog::Instance().warn("dropped");
    scrivo::KVLog::Instance().main("kept");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "kept");
}

// Streams count how often they are formatted.
struct Counted {
    int* formatted;
};
std::ostream& operator<<(std::ostream& out, const Counted& value) {
    ++*value.formatted;
    return out << "counted";
}

TEST(KVLogCapture, DroppedLinesAreNotFormatted) {
    // Hot loops log debug lines; below the kept level they must cost no
    // formatting.
    scrivo::ScopedCapture capture;
    scrivo::KVLog& log = scrivo::KVLog::Instance();
    int formatted = 0;
    log.set_min_level(scrivo::Level::warn);
    log.debug("{}", Counted{&formatted});
    log.info("{}", Counted{&formatted});
    EXPECT_EQ(formatted, 0);
    log.warn("{}", Counted{&formatted});
    EXPECT_EQ(formatted, 1);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, "counted");
}

} // namespace
