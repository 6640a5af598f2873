// Values and operators: literals, arithmetic with wrap-around, comparisons, logic,
// regular-expression matches, the conditional operator and the text of values.

#include "MacroFixture.hpp"

namespace Plyvex {
namespace {

using MacroValues = MacroFixture;

TEST_F(MacroValues, OperatorsGiveTheirValues) {
    const Case cases[] = {
        // Text joining takes any value on the non-text side.
        {R"({"n=" + 3})", "n=3"},
        {R"({1.5 + "x"})", "1.5x"},
        {R"({true + ""})", "true"},
        {R"({"2" + 3})", "23"},
        // Integer and double arithmetic.
        {"{7 / 2}", "3"},
        {"{-7 / 2}", "-3"},
        {"{-7 % 3}", "-1"},
        {"{7 / 2.0}", "3.5"},
        {"{5.5 % 2}", "1.5"},
        {"{2 * 3 + 4 * 5 - 6}", "20"},
        {"{+i - -3}", "10"},
        // Wrap-around instead of overflow, and the one quotient that overflows.
        {"{2147483647 + 1}", "-2147483648"},
        {"{-(-2147483647 - 1)}", "-2147483648"},
        {"{-2147483647 - 2}", "2147483647"},
        {"{65536 * 65536 + 5}", "5"},
        {"{(-2147483647 - 1) / -1}", "-2147483648"},
        {"{(-2147483647 - 1) % -1}", "0"},
        // %g text of doubles.
        {"{1000000.0}", "1e+06"},
        {"{123456.0}", "123456"},
        {"{0.0001}", "0.0001"},
        {"{0.00001}", "1e-05"},
        {"{-0.0}", "-0"},
        {"{1.0 / 3}", "0.333333"},
        {"{2.0}", "2"},
        {"{1234567.0}", "1.23457e+06"},
        // Comparisons: a tolerance for equality of doubles only.
        {"{(1 == 1.000000001)}", "true"},
        {"{(1 < 1.000000001)}", "true"},
        {"{(1 <= 1.000000001)}", "true"},
        {"{(1.000000001 <= 1)}", "false"},
        {"{(2147483647 == 2147483646)}", "false"},
        {"{(true == true)}", "true"},
        {"{(1 <> 2)}{(1 != 2)}{(1 >= 2)}{(1 > 2)}", "truetruefalsefalse"},
        // Text against anything compares by text, byte by byte.
        {R"({("10" < "9")})", "true"},
        {R"({("10" < 9)})", "true"},
        {R"({(0.1 == "0.1")})", "true"},
        {R"({("a" == 5)})", "false"},
        {R"({(1.0 / 3 == "0.333333")})", "true"},
        {R"({(true == "true")})", "true"},
        {"{(\"\xc3\xa9\" > \"z\")}", "true"},
        // Logic and the conditional operator.
        {"{(true and false or true)}", "true"},
        {"{(true && not false || !true)}", "true"},
        {"{(1 < 2 ? 10 : 20)}", "10"},
        {"{(false ? 1 : true ? 2 : 3)}", "2"},
        // Regular expressions match the whole text.
        {R"({("abc" =~ /a.c/)})", "true"},
        {R"({("abcd" =~ /a.c/)})", "false"},
        {R"({("abc" !~ /x/)})", "true"},
        {R"({("abc" =~ /.*b.*/)})", "true"},
        {R"({("a/b" =~ /a\/b/)})", "true"},
        // A match continues at its own level: equality, then "and" and "or".
        {R"({("a" =~ /a/ == true)})", "true"},
        {R"({("a" =~ /b/ or 1 < 2 and "b" !~ /a/)})", "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand(c.tmpl), c.expected) << c.tmpl;
}

TEST_F(MacroValues, StringLiteralsKeepTheirEscapesAsWritten) {
    EXPECT_EQ(expand(R"({"a\"b"})"), R"(a\"b)");
    EXPECT_EQ(expand(R"({"["})"), "[");
    EXPECT_EQ(expand(R"({"{" + "}"})"), "{}");
}

TEST_F(MacroValues, KindErrorsPointAtTheOffendingValue) {
    const Case cases[] = {
        {R"({"2" * 3})", "Cannot multiply with non-numeric type."},
        {"{true + 1}", "Cannot add non-numeric types."},
        {"{1 - true}", "Cannot subtract non-numeric types."},
        {R"({"a" / 2})", "Cannot divide a non-numeric type."},
        {R"({2 % "a"})", "Cannot divide with a non-numeric type."},
        {"{1 / 0}", "Division by zero"},
        {"{1 / 0.0}", "Division by zero"},
        {"{1 / -0.0}", "Division by zero"},
        {"{1 % 0}", "Division by zero"},
        {"{(1 == true)}", "Cannot compare the types."},
        {"{(true < false)}", "Cannot compare the types."},
        {"{(false and (1 / 0 == 1))}", "Division by zero"},
        {R"({(true or "x")})", "Cannot apply logical operation to non-boolean operators."},
        {"{(1 =~ /1/)}", "Left hand side of a regex match must be a string."},
        {"{(1 ? 2 : 3)}", "Not a boolean expression"},
        {"{(true ? 1 : 1 / 0)}", "Division by zero"},
        {"{-true}", "Cannot apply unary minus operator."},
        {"{!1}", "Cannot apply a not operator."},
        {"{if 1}x{endif}", "Not a boolean expression"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error(c.tmpl), at_line_1(c.expected)) << c.tmpl;
    // The caret stands under the begin of the value the error names.
    EXPECT_EQ(report("{1 / 0}"), "Parsing error at line 1: Division by zero\n{1 / 0}\n     ^\n");
    EXPECT_EQ(report("{(1 == true)}"),
              "Parsing error at line 1: Cannot compare the types.\n{(1 == true)}\n  ^\n");
    EXPECT_EQ(
        report("{2 * -true}"),
        "Parsing error at line 1: Cannot apply unary minus operator.\n{2 * -true}\n      ^\n");
}

TEST_F(MacroValues, RegexCompilationErrorsCarryTheLibraryText) {
    const std::string text = error(R"({("(" =~ /(/)})");
    EXPECT_TRUE(text.starts_with(at_line_1("Regular expression compilation failed: "))) << text;
    EXPECT_GT(text.size(), at_line_1("Regular expression compilation failed: ").size());
}

} // namespace
} // namespace Plyvex
