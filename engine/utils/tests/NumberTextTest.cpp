/*
 * Checks that numbers are written and read with a decimal point while the global locale uses a
 * comma. The fixture sets that locale, and printf_fixed shows which separator is in force at a
 * given moment. The tests cover general formatting, exponent-free text, parsing, and a guard that
 * switches the separator for one thread and one scope.
 */
#include "engine/utils/NumberText.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/FixedPointText.hpp"
#include "engine/utils/NumericLocaleGuard.hpp"
#include "testing/DecimalCommaLocale.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>

namespace Plyvex {
namespace {

using GermanLocale = testing_support::DecimalCommaLocaleTest;

std::string printf_fixed(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

TEST_F(GermanLocale, FloatToStringUsesDecimalPoint) {
    ASSERT_EQ(printf_fixed(1.5), "1,5"); // the locale is really in force
    const double quiet = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        int precision;
        const char* text;
    };
    // Precision -1 keeps up to six significant digits and drops trailing zeros, with an exponent
    // for 1e6 and for 0.000015. Other precisions count decimals, and 1234.5 lies exactly halfway,
    // so it goes to the even 1234.
    const Case cases[] = {
        {0.1, -1, "0.1"},
        {100000, -1, "100000"},
        {1000000, -1, "1e+06"},
        {0.000015, -1, "1.5e-05"},
        {0.0001, -1, "0.0001"},
        {123456789, -1, "1.23457e+08"},
        {2.5, 2, "2.50"},
        {-0.0, 2, "-0.00"},
        {2.675, 2, "2.67"}, // correctly rounded from the binary value
        {1234.5, 0, "1234"},
        {std::numeric_limits<double>::infinity(), 2, "inf"},
        {-std::numeric_limits<double>::infinity(), -1, "-inf"},
        {quiet, -1, "nan"},
        {std::bit_cast<double>(uint64_t(0xFFF8000000000000)), -1, "-nan(ind)"},
        {std::bit_cast<double>(uint64_t(0xFFF8000000000001)), -1, "-nan"},
        {std::numeric_limits<double>::signaling_NaN(), -1, "nan(snan)"},
        {-123456789012.0, 6, "-123456789012.000000"}, // exactly 20 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(float_to_string_decimal_point(c.value, c.precision), c.text);
    }
    // 1e20 with two decimals needs 21 digits, a point and 2 more digits, 24 characters, where the
    // last row of the table fills 20.
    try {
        float_to_string_decimal_point(1e20, 2);
        FAIL() << "an over-long text was accepted";
    } catch (const InvalidArgument& e) {
        EXPECT_STREQ(e.what(), "float_to_string_decimal_point conversion failed.");
    }
}

// G-code numbers: no exponent however large or small, and nothing a firmware cannot read.
TEST_F(GermanLocale, FixedPointTextsHaveNoExponent) {
    struct Case {
        double value;
        int digits;
        const char* text;
    };
    // The digit count limits rounding but never the whole part: 1234567 at 6 digits stays
    // complete, while 9.99996 at 4 rounds up and loses its zeros to give 10.
    const Case significant[] = {
        {9, 6, "9"},
        {8.5, 6, "8.5"},
        {0.045, 4, "0.045"},
        {5e-05, 4, "0.00005"},
        {0.02, 4, "0.02"},
        {1234567, 6, "1234567"},
        {1e20, 4, "100000000000000000000"},
        {9.99996, 4, "10"},
        {-0.8, 4, "-0.8"},
        {0, 4, "0"},
        {-1e-30, 2, "-0.000000000000000000000000000001"},
    };
    for (const Case& c : significant)
        EXPECT_EQ(significant_decimal_text(c.value, c.digits), c.text) << c.value;
    EXPECT_EQ(fixed_decimal_text(8, 2), "8.00");
    // 1e300 has 301 digits before the point, and the point and two decimals make 304.
    EXPECT_EQ(fixed_decimal_text(1e300, 2).size(), 304u);
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(significant_decimal_text(bad, 4), InvalidArgument);
        EXPECT_THROW(fixed_decimal_text(bad, 2), InvalidArgument);
    }
}

TEST_F(GermanLocale, ParseDoubleUsesDecimalPoint) {
    struct Case {
        const char* text;
        double value;
        size_t consumed;
    };
    // Parsing stops at the first character that does not fit: "1,5" gives 1 after one character. A
    // leading blank is not skipped, so " 1" consumes nothing and gives 0.
    const Case cases[] = {
        {"1.5abc", 1.5, 3}, {"-2.25e2;", -225, 7}, {"1,5", 1, 1},
        {"abc", 0, 0},      {" 1", 0, 0},          {"7", 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a value no case expects, so a count of 0 must have been written by the call.
        size_t consumed = 99;
        EXPECT_EQ(parse_double_decimal_point(c.text, &consumed), c.value);
        EXPECT_EQ(consumed, c.consumed);
    }
    EXPECT_EQ(parse_double_decimal_point("0.25"), 0.25);
}

TEST_F(GermanLocale, GuardAffectsOnlyItsThreadAndScope) {
    {
        NumericLocaleGuard guard;
        EXPECT_EQ(printf_fixed(1.5), "1.5");
        std::string other;
        // This thread starts while the guard is alive and still prints a comma; join ends it
        // before other is read.
        std::thread([&] { other = printf_fixed(1.5); }).join();
        EXPECT_EQ(other, "1,5");
        {
            NumericLocaleGuard nested;
            EXPECT_EQ(printf_fixed(2.5), "2.5");
        }
        // The end of the nested guard must bring back the outer guard's state, not the global
        // locale.
        EXPECT_EQ(printf_fixed(2.5), "2.5");
    }
    EXPECT_EQ(printf_fixed(1.5), "1,5");
}

} // namespace
} // namespace Plyvex
