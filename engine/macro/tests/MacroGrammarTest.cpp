// The template syntax: text, macros, conditional blocks, literals and precedence, and the
// tags and positions of syntax errors.

#include "MacroFixture.hpp"

namespace Plyvex {
namespace {

class MacroGrammar : public MacroFixture {
protected:
    MacroGrammar() {
        put(parser.own_variables(), "iffy", std::make_unique<ConfigOptionInt>(1));
        put(parser.own_variables(), "int_x", std::make_unique<ConfigOptionInt>(2));
        put(parser.own_variables(), "nothing", std::make_unique<ConfigOptionInt>(3));
        put(outputs, "v", std::make_unique<ConfigOptionInt>(0));
    }
};

TEST_F(MacroGrammar, TemplatesExpand) {
    const Case cases[] = {
        {"a}b]c", "a}b]c"},
        {R"({"["}{"{"})", "[{"},
        {"{1 + 2}", "3"},
        {"{(1 < 2)}", "true"},
        {"{2 + 3 * 4 - 10 / 5 % 3}", "12"},
        {"{(1 + 2 == 3 and 2 > 1 or false)}", "true"},
        {"{- 5}{--5}{+ -1}", "-55-1"},
        {"{1\xa0+\xa0 2}", "3"},
        // Literals: reals need a point or an exponent.
        {"{1.5 / 2} {1. / 4} {.5 / 2} {2e3 / 4} {1E-1} {2 / 4}", "0.75 0.25 0.25 500 0.1 0"},
        // Identifiers that begin with a keyword.
        {"{iffy}{int_x}{nothing}", "123"},
        {"[iffy][ iffy ]", "11"},
        // A conditional block keeps its branch text as written.
        {"{if i > 1}\n  G1 X{i}\n{else}none{endif}", "\n  G1 X7\n"},
        {"{ if  i == 7 }A{ elsif true }B{ else }C{ endif }|", "A|"},
        {"{if i < 0}A{elsif i > 5}{if f > 1}B1{else}B2{endif}{else}C{endif}", "B2"},
        {"{if false}A{endif}", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand(c.tmpl), c.expected) << c.tmpl;
    for (const auto& [value, expected] : {std::pair{2, "A"}, {1, "B"}, {0, "C"}}) {
        parser.own_variables().option<ConfigOptionInt>("i", false)->value = value;
        EXPECT_EQ(expand("{if i > 1}A{elsif i > 0}B{else}C{endif}"), expected);
    }
}

TEST_F(MacroGrammar, EveryBranchIsEvaluated) {
    EXPECT_EQ(expand("{if true}a{else}{v = 5}b{endif}{v}"), "a5");
    EXPECT_EQ(error("{if true}a{else}{1 / 0}{endif}"), at_line_1("Division by zero"));
    EXPECT_EQ(error("{if true}a{elsif 1 / 0 == 1}{endif}"), at_line_1("Division by zero"));
}

TEST_F(MacroGrammar, BacktrackedAlternativesKeepTheirSideEffects) {
    // The index is evaluated by the assignment alternative, which then gives way to the
    // expression alternative: two draws.
    std::mt19937 reference(5489u);
    generator.seed(5489u);
    expand("{ints[random(0, 1)]}");
    reference.discard(2);
    EXPECT_EQ(generator(), reference());
}

TEST_F(MacroGrammar, SyntaxErrorsNameWhatWasExpected) {
    const Case cases[] = {
        {"{1 < 2}", ". Expecting tag literal-char"},
        {"{i == 1}", ". Expecting an expression."},
        {"{if}", ". Not an {if}{else}{endif} macro."},
        {"{int}", ". Expecting tag literal-char"},
        {"{3000000000}", ". Unknown syntax error"},
        {"{endif}", ". Unknown syntax error"},
        {"{}", ". Unknown syntax error"},
        {"{if true}a{else}b{", ". Expecting tag distinct"},
        {"{if true}a", ". Expecting tag literal-char"},
        {"{if true}a{}b{endif}", ". Expecting tag distinct"},
        {"{if true}a{+}b{endif}", ". Expecting an expression."},
        {"{if true}x{elsif}y{endif}", ". Expecting a boolean expression."},
        {"{1 + }", ". Expecting an expression."},
        {"{(true and )}", ". Expecting tag bool expression"},
        {"{(true or )}", ". Expecting a boolean expression."},
        {"{(true ? )}", ". Expecting a conditional expression."},
        {R"({("a" =~ 1)})", ". Expecting a regular expression."},
        {R"({("a" =~ /abc)})", ". Expecting tag literal-char"},
        // After the literal of a match no operator of a higher level follows.
        {R"({("a" =~ /a/ + "x")})", ". Expecting tag literal-char"},
        {R"({("a" =~ /a/ < "b")})", ". Expecting tag literal-char"},
        {R"({"abc})", ". Expecting tag literal-char"},
        {"{min(1 2)}", ". Expecting tag literal-char"},
        {"{digits(1, 2 3)}", ". Expecting a closing brace or an optional parameter."},
        {"{one_of()}", ". Expecting tag one_of"},
        {"{interpolate_table()}", ". Expecting tag interpolate_table"},
        {"[a[1]]", ". Expecting an identifier."},
        {"{IF true}", ": Not a variable name"},
        {"{x = 1}", ": Not a variable name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error(c.tmpl), "Parsing error at line 1" + c.expected) << c.tmpl;
}

TEST_F(MacroGrammar, SyntaxErrorPositions) {
    const Case cases[] = {
        // A missing character or end of input: past the whitespace before the stray text.
        {"{1   < 2}", "     ^"},
        {"ab{endif}", "  ^"},
        {R"({("a" =~   1)})", "           ^"},
        {R"({("a" =~ /a/ + "x")})", "             ^"},
        // A missing keyword or rule: right after the previous element.
        {"{if true}a{ }b{endif}", "           ^"},
        {"{1 +   }", "    ^"},
        {"{if   }", "   ^"},
    };
    for (const Case& c : cases) {
        const std::string text = report(c.tmpl);
        EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), c.expected + "\n") << c.tmpl;
    }
}

} // namespace
} // namespace Plyvex
