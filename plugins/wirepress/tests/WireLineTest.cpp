#include "WireLine.hpp"

#include <gtest/gtest.h>

namespace {

TEST(WireLine, NumberedLinesCarryTheirChecksum) {
    struct Case {
        int number;
        const char* stored;
        const char* wire;
    };
    const Case cases[] = {
        {0, "M110", "N0M110*3"},
        {1, "M79 S1", "N1M79 S1*126"},
        {2, "M72 filename", "N2M72 filename*21"},
        {3, "M24", "N3M24*54"},
        {7, "G1 X10 ; move", "N7G1 X10*118"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wirepress::numberedLine(c.number, wirepress::commandOfLine(c.stored)), c.wire)
            << c.stored;
}

TEST(WireLine, CommandOfStoredLine) {
    struct Case {
        const char* stored;
        const char* command;
    };
    const Case cases[] = {
        {"", "M105"},
        {"   ", "M105"},
        {"\r", "M105"},
        {"; only", "M105"},
        {"M0", "M105"},
        {"M1", "M105"},
        // A bare stop however it is followed: no stop that waits for a button.
        {"M0 ; wait", "M105"},
        {"M0\r", "M105"},
        {"M1 \t; wait", "M105"},
        {"M0 S5", "M0 S5"},
        {"G1 X1\r", "G1 X1"},
        {"G1 X1 \t", "G1 X1"},
        {"M104 S200", "M104 S200"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wirepress::commandOfLine(c.stored), c.command) << "'" << c.stored << "'";
}

TEST(WireLine, ProgressEstimateAndPercentage) {
    // Before any line the request's time is the estimate.
    EXPECT_EQ(wirepress::estimatedTotal(0, 100, 600, 0), 600);
    // Half the lines in 200 s of a 600 s request: 300 s left plus 200 spent.
    EXPECT_EQ(wirepress::estimatedTotal(50, 100, 600, 200), 500);
    EXPECT_EQ(wirepress::progressPercent(0, 600), 0);
    EXPECT_EQ(wirepress::progressPercent(6, 600), 1);
    EXPECT_EQ(wirepress::progressPercent(300, 600), 50);
    // A print time of 0: divisor 1, capped at 100.
    EXPECT_EQ(wirepress::progressPercent(2, 0), 100);
    EXPECT_EQ(wirepress::progressPercent(5000, 600), 100);
    EXPECT_EQ(wirepress::progressPercent(2147483, 1), 100) << "no overflow";
}

} // namespace
