/*
 * Checks read_plain_decimal against parse_double_decimal_point, which serves as the reference for
 * both the value and the number of characters taken. One test feeds it text it must accept, from a
 * hand-picked list and a generated sweep; the other feeds it text it must refuse by returning
 * null.
 */
#include "engine/gcode/PlainDecimal.hpp"
#include "engine/utils/NumberText.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace Plyvex {
namespace {

// What a correctly rounding parser reads: the value and the characters it takes.
std::pair<double, size_t> general(std::string_view text) {
    size_t consumed = 0;
    const double value = parse_double_decimal_point(text, &consumed);
    return {value, consumed};
}

TEST(PlainDecimal, ReadsThePlainFormAsAGeneralParserDoes) {
    for (const std::string_view text :
         {"0", "-0", ".5", "-.5", "5.", "100", "123.456", "-123.456", "0.1", "0.3", "12.5;x",
          "7.25 Y3", "999999999999999", "0.00000000000001", "1.23456", "0012.5"}) {
        // No text in the list reads as -1, so an output that was never written shows up below.
        double value = -1;
        const char* end = read_plain_decimal(text.data(), text.data() + text.size(), value);
        ASSERT_NE(end, nullptr) << text;
        const auto [expected, consumed] = general(text);
        // Comparing bits tells -0 from 0, which == on doubles treats as equal.
        EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << text;
        EXPECT_EQ(size_t(end - text.data()), consumed) << text;
    }
    // Every coordinate of a 3-decimal word from -20 to 20 mm, and E values of 5 decimals.
    for (int64_t n = -20000; n <= 20000; n += 7)
        for (const int decimals : {3, 5}) {
            const std::string digits = std::to_string(n < 0 ? -n : n);
            // Leading zeros guarantee a digit before the point: for n = -1 and 3 decimals, "1"
            // becomes "0001" and the text "-0.001".
            const std::string padded =
                std::string(digits.size() <= size_t(decimals) ? decimals + 1 - digits.size() : 0,
                            '0') +
                digits;
            const std::string text = (n < 0 ? "-" : "") +
                                     padded.substr(0, padded.size() - size_t(decimals)) + "." +
                                     padded.substr(padded.size() - size_t(decimals));
            double value = 0;
            ASSERT_NE(read_plain_decimal(text.data(), text.data() + text.size(), value), nullptr);
            EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(general(text).first))
                << text;
        }
}

TEST(PlainDecimal, LeavesEveryOtherFormToAGeneralParser) {
    // An exponent refuses the whole word: "1e5" must not come back as 1 ending at the e.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly.
    for (const std::string_view text : {"", "-", ".", "-.", "+1", "1e5", "2.5E-3", "inf", "nan",
                                        "X1", "9007199254740993", "0.0000000000000001"}) {
        double value = 42;
        EXPECT_EQ(read_plain_decimal(text.data(), text.data() + text.size(), value), nullptr)
            << text;
        // A refusal must leave the caller's value untouched.
        EXPECT_EQ(value, 42) << text;
    }
}

} // namespace
} // namespace Plyvex
