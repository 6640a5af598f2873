// The built-in functions: min, max, random, digits, zdigits, int, round, is_nil, one_of and
// interpolate_table.

#include "MacroFixture.hpp"

#include <cmath>
#include <limits>

namespace Plyvex {
namespace {

class MacroBuiltins : public MacroFixture {
protected:
    // Adds a vector whose element 0 is nil, stored as a quiet NaN, and whose element 1 is a
    // number, for the is_nil cases.
    MacroBuiltins() {
        const double nil = std::numeric_limits<double>::quiet_NaN();
        put(parser.own_variables(), "nullable",
            std::make_unique<ConfigOptionFloatsNullable>(std::vector<double>{nil, 1}));
    }

    void expect_all(std::initializer_list<Case> cases) {
        for (const Case& c : cases)
            EXPECT_EQ(expand(c.tmpl), c.expected) << c.tmpl;
    }
    // Only the first line of each report is compared; cases that check the echoed line or the
    // caret use report() instead.
    void expect_errors(std::initializer_list<Case> cases) {
        for (const Case& c : cases)
            EXPECT_EQ(error(c.tmpl), at_line_1(c.expected)) << c.tmpl;
    }
};

TEST_F(MacroBuiltins, MinAndMaxKeepIntegersOnlyForTwoIntegers) {
    // The division shows the type of the result: two integers keep 2 / 4 at 0, while a single
    // floating operand makes 1 / 4 come out as 0.25.
    expect_all({
        {"{min(3, 2.5)}", "2.5"},
        {"{min(2, 3) / 4}", "0"},
        {"{max(1, 1.0) / 4}", "0.25"},
        {"{max(-2147483647 - 1, 2147483647)}", "2147483647"},
        {"{min(1 < 2 ? 4 : 5, i)}", "4"},
    });
    expect_errors(
        {{R"({min("a", 1)})", "Not a numeric type."}, {"{max(1, true)}", "Not a numeric type."}});
    // The eight spaces put the caret under "true", the offending argument, and not under the
    // function name.
    EXPECT_EQ(report("{max(1, true)}"),
              "Parsing error at line 1: Not a numeric type.\n{max(1, true)}\n        ^\n");
}

// The integer results are the lower bound plus the draw modulo the number of values: 3499211612 %
// 10 is 2, and for -5 to 5 the remainder by 11 is 6, giving 1. The full 32-bit range has 2^32
// values, so the draw is only shifted by -2147483648. The floating results follow the second draw:
// 581869302 / 2^32 is 0.135477, and -5 + 15 * 0.135477 is -2.96784.
TEST_F(MacroBuiltins, RandomDrawsByHandFromTheCallersGenerator) {
    // The first two draws of a generator seeded with 5489 are 3499211612 and 581869302.
    const Case cases[] = {
        {"{random(0, 9)}", "2"},
        {"{random(-5, 5)}", "1"},
        {"{random(1, 1)}", "1"},
        {"{random(0.0, 1)}", "0.135477"},
        {"{random(-5, 10.0)}", "-2.96784"},
        {"{random(-2147483647 - 1, 2147483647)}", "1351727964"},
    };
    for (const Case& c : cases) {
        // Reseeding lets every case start from the same first draw, whatever the cases before it
        // consumed.
        generator.seed(5489u);
        EXPECT_EQ(expand(c.tmpl), c.expected) << c.tmpl;
    }
    // Every draw advances the same generator.
    generator.seed(5489u);
    // The second call gets the second draw, 581869302, which is even and so gives 0 from the range
    // 0 to 1.
    EXPECT_EQ(expand("{random(0, 9)}{random(0, 1)}"), "20");

    expect_errors({
        {"{random(5, 2)}", "random(): The lower bound is greater than the upper bound"},
        {R"({random(1, "2")})", "Not a numeric type."},
    });
    // The fixture's expand() passes a generator, so this test calls a parser directly and leaves
    // the argument at its null default.
    const PlaceholderParser file_names;
    try {
        file_names.evaluate_template("{random(1, 2)}");
        ADD_FAILURE() << "no error without a generator";
    } catch (const PlaceholderParserError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Parsing error at line 1: Random number generator not available in this "
                  "context.\n{random(1, 2)}\n        ^\n");
    }
}

TEST_F(MacroBuiltins, DigitsAlignNumbersInAFieldOfAtMost64Columns) {
    // Without decimals a tie rounds away from zero, 2.5 to 3 and -2.5 to -3, but with one decimal
    // -1.25 becomes -1.2. The sign goes before the zero padding and counts towards the width. A
    // number wider than its field is not cut, a negative width adds no padding, widths and
    // decimals stop at 64, and infinity is padded with spaces even by zdigits.
    expect_all({
        {"|{digits(3.14159, 8, 2)}|", "|    3.14|"},
        {"|{zdigits(3.14159, 8, 2)}|", "|00003.14|"},
        {"|{zdigits(7, 3)}|", "|007|"},
        {"|{digits(2.5, 3)}|", "|  3|"},
        {"|{zdigits(-2.5, 4)}|", "|-003|"},
        {"|{zdigits(-1.25, 7, 1)}|", "|-0001.2|"},
        {"|{digits(12345, 2)}|", "|12345|"},
        {"|{digits(5, -3)}|", "|5|"},
        {"|{zdigits(5, 100)}|", "|" + std::string(63, '0') + "5|"},
        {"|{digits(1, 0, 100)}|", "|1." + std::string(64, '0') + "|"},
        {"|{zdigits(1e308 * 10, 5, 1)}|", "|  inf|"},
    });
    // The widest fixed text a double gives fits.
    const std::string huge = expand("{digits(1.7976931348623157e308, 0, 64)}");
    // The largest double has 309 digits before the point, followed by the point and 64 decimals.
    EXPECT_EQ(huge.size(), 309u + 1 + 64);
    EXPECT_TRUE(huge.starts_with("17976931348623157")) << huge;

    // A whole number written as 8.0 is still floating and is refused. Both functions report under
    // the name "digits".
    expect_errors({
        {"{digits(1, 8.0)}", "digits: second parameter must be integer"},
        {"{zdigits(1, 2, 1.0)}", "digits: third parameter must be integer"},
        {R"({digits("1", 2)})", "Not a numeric type."},
    });
}

TEST_F(MacroBuiltins, IntAndRoundConvertToInteger) {
    // int drops the fraction while round takes ties away from zero. Values outside the 32-bit
    // range, of either sign, and NaN (here infinity minus infinity) give -2147483648. The fraction
    // goes before the range matters, so 2147483647.9 still converts to 2147483647.
    expect_all({
        {"{int(-2.7)}", "-2"},
        {"{round(-2.5)} {round(2.5)} {round(2.49)}", "-3 3 2"},
        {"{int(7) + round(i)}", "14"},
        {"{int(1e10)} {round(-1e10)} {int(1e308 * 10 - 1e308 * 10)}",
         "-2147483648 -2147483648 -2147483648"},
        {"{int(2147483647.9)} {int(-2147483648.9)}", "2147483647 -2147483648"},
    });
    expect_errors({
        {R"({int("1")})", "Cannot convert to integer."},
        {"{round(true)}", "Cannot round a non-numeric value."},
    });
    // The result spans from the function name.
    EXPECT_EQ(report("{(int(1.5) == true)}"),
              "Parsing error at line 1: Cannot compare the types.\n{(int(1.5) == true)}\n  ^\n");
}

TEST_F(MacroBuiltins, IsNilTestsTheElementOrTheScalar) {
    // Index 7 is past the end and falls back to element 0, which is nil, hence the last "true".
    expect_all({
        {"{is_nil(nullable[0])} {is_nil(nullable[1])} {is_nil(nullable[7])}", "true false true"},
        {"{is_nil(i)}", "false"},
    });
    expect_errors({
        {"{is_nil(nullable)}", "Referencing a vector variable when scalar is expected"},
        {"{is_nil(empty[0])}", "Indexing an empty vector variable"},
        {"{is_nil(nothing)}", "Not a variable name"},
        {"{is_nil(i[0])}", "Cannot index a scalar variable"},
    });
    // A literal is refused by the grammar and not by evaluation, so the report has the "Expecting
    // tag" form and at_line_1 does not fit.
    EXPECT_EQ(error("{is_nil(1)}"), "Parsing error at line 1. Expecting tag is_nil test");
}

TEST_F(MacroBuiltins, OneOfStopsTestingAtTheFirstMatch) {
    // A regular expression has to match the whole subject: /a.c/ accepts "abc" but /b/ does not.
    // Patterns after a match are not type-checked, so 5 and ~true do no harm behind a matching
    // "abc". Commas between patterns are optional and a trailing one is accepted. With no patterns
    // at all, even the number 5 is accepted as subject and gives false.
    expect_all({
        {R"({one_of("abc", "x", "abc")})", "true"},
        {R"({one_of(s, "x" "y")})", "false"},
        {"{one_of(5)}", "false"},
        {R"({one_of("abc", /a.c/)})", "true"},
        {R"({one_of("abc", /b/)})", "false"},
        {R"({one_of("abc", ~"a.*")})", "true"},
        {R"({one_of("abc", ~("a" + ".c"))})", "true"},
        {R"({one_of("abc", "abc", 5, ~true)})", "true"},
        {R"({one_of(s, "x" "y" /a.c/,)})", "true"},
    });
    expect_errors({
        {R"({one_of(5, "a")})",
         "one_of(): First parameter (the string to match against) has to be a string value"},
        {R"({one_of("a", 5)})", "one_of(): Pattern has to be a string value"},
        {R"({one_of("a", ~"(")})", "Regular expression compilation failed"},
    });
    // The literal form adds detail after the colon, so only the start of the message is compared.
    EXPECT_TRUE(error(R"({one_of("a", /(/)})")
                    .starts_with(at_line_1("Regular expression compilation failed: ")));
    // A text pattern of the wrong kind is reported at the subject.
    EXPECT_EQ(report(R"({one_of("a", 5)})"),
              "Parsing error at line 1: one_of(): Pattern has to be a string value\n"
              "{one_of(\"a\", 5)}\n        ^\n");
}

TEST_F(MacroBuiltins, InterpolateTableIsPiecewiseLinear) {
    // At 5 the first table gives 50, and 50 / 4 = 12.5 shows that the result is floating. Where
    // two points share X = 10, the earlier segment supplies the value, 100; at 15 the last segment
    // gives 200 + 100 * 5 / 10 = 250. Inputs 0.00005 outside the table take the value of the end
    // point. A segment only 0.00005 wide is not interpolated: it gives the mean of its Y values,
    // 5, where the linear result would be 4.
    expect_all({
        {"{interpolate_table(5, (0, 0), (10, 100)) / 4}", "12.5"},
        {"{interpolate_table(10, (0, 0), (10, 100))}", "100"},
        {"{interpolate_table(10, (0, 0), (10, 100), (10, 200), (20, 300))}", "100"},
        {"{interpolate_table(15, (0, 0) (10, 100) (10, 200) (20, 300),)}", "250"},
        {"{interpolate_table(10.00005, (0, 0), (10, 100))}", "100"},
        {"{interpolate_table(-0.00005, (0, 1), (10, 100))}", "1"},
        {"{interpolate_table(0.00002, (0, 0), (0.00005, 10))}", "5"},
        {"{interpolate_table(3, (3.00005, 7))}", "7"},
        {"{interpolate_table(f, (0, i), ((1), -i))}", "0"},
    });
    // A table without points has no range, so every value is outside it, and NaN is outside any
    // table. In the decreasing table below, the value 1 already lies between X = 0 and X = 2, yet
    // the later step from 2 to 1 still fails, with the caret under the 2.
    expect_errors({
        {"{interpolate_table(11, (0, 0), (10, 100))}",
         "Interpolation value is outside the table range"},
        {"{interpolate_table(1,)}", "Interpolation value is outside the table range"},
        {"{interpolate_table((1e308 * 10 - 1e308 * 10), (0, 0), (1, 1))}",
         "Interpolation value is outside the table range"},
        {R"({interpolate_table("a", (0, 0))})", "Interpolation value must be a number."},
        {R"({interpolate_table(1, ("a", 0))})", "X value of a table point must be a number."},
        {"{interpolate_table(1, (0, true))}", "Y value of a table point must be a number."},
    });
    // A decreasing pair fails even after an earlier segment held the value.
    EXPECT_EQ(report("{interpolate_table(1, (0, 0), (2, 1), (1, 1))}"),
              "Parsing error at line 1. Expecting tag X coordinates of the table must be "
              "increasing\n{interpolate_table(1, (0, 0), (2, 1), (1, 1))}\n" +
                  std::string(31, ' ') + "^\n");
}

} // namespace
} // namespace Plyvex
