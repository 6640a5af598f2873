// The parser object: built-in, environment and time variables, configuration updates, the
// order of variable lookup and the error report.

#include "MacroFixture.hpp"

#include <cstdlib>

namespace Plyvex {
namespace {

// The result refers into the parser's own variables, so the parser must outlive it. The option is
// dereferenced directly, so the key must exist and hold a string.
const std::string& string_value(const PlaceholderParser& parser, const std::string& key) {
    return parser.own_variables().option<ConfigOptionString>(key)->value;
}

TEST(PlaceholderParser, NewParserHoldsVersionEnvironmentAndTime) {
    ::setenv("PLYVEX_A", "  one two", 1);
    ::setenv("PLYVEX_BLANK", "   ", 1);
    ::setenv("plyvex_lower", "x", 1);
    // The environment is read while the parser is built: the variables must be set before this
    // line and can go right after it, which also keeps them from later tests.
    const PlaceholderParser parser;
    ::unsetenv("PLYVEX_A");
    ::unsetenv("PLYVEX_BLANK");
    ::unsetenv("plyvex_lower");

    EXPECT_EQ(string_value(parser, "version"), "1.9.1");
    // Of "  one two" only the first word is kept. A value of blanks alone still creates the
    // variable, with empty text.
    EXPECT_EQ(string_value(parser, "PLYVEX_A"), "one");
    EXPECT_EQ(string_value(parser, "PLYVEX_BLANK"), "");
    EXPECT_FALSE(parser.own_variables().has("plyvex_lower"));
    EXPECT_FALSE(parser.own_variables().has("HOME"));
    for (const char* key : {"timestamp", "year", "month", "day", "hour", "minute", "second"})
        EXPECT_TRUE(parser.own_variables().has(key)) << key;
    // Braces and square brackets both expand a plain variable name.
    EXPECT_EQ(parser.evaluate_template("{version}-[version]"), "1.9.1-1.9.1");
}

// The padding shows only in the timestamp text, where month 1 and second 9 appear as 01 and 09;
// the separate variables are plain integers.
TEST(PlaceholderParser, TimeVariablesAreZeroPaddedExceptTheYear) {
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so 2024 is stored as 124 and January as 0;
    // both must be shifted back.
    time.tm_year = 2024 - 1900;
    time.tm_mon = 0;
    time.tm_mday = 3;
    time.tm_hour = 5;
    time.tm_min = 7;
    time.tm_sec = 9;
    DynamicConfig config;
    PlaceholderParser::set_time_variables(config, time);
    EXPECT_EQ(config.option<ConfigOptionString>("timestamp")->value, "20240103-050709");
    EXPECT_EQ(config.option<ConfigOptionInt>("year")->value, 2024);
    EXPECT_EQ(config.option<ConfigOptionInt>("month")->value, 1);
    EXPECT_EQ(config.option<ConfigOptionInt>("second")->value, 9);
}

TEST(PlaceholderParser, UpdateFromConfigCopiesOnlyWhatDiffers) {
    PlaceholderParser parser;
    DynamicConfig source;
    source.put_owned_option("a", std::make_unique<ConfigOptionInt>(1));
    source.put_owned_option("b", std::make_unique<ConfigOptionString>("x"));
    EXPECT_TRUE(parser.update_from_config(source));
    // The values now match the source, so nothing is copied and no change is reported.
    EXPECT_FALSE(parser.update_from_config(source));

    // The address is remembered, not the value: replacing b with an equal copy would also fail the
    // check below.
    const ConfigOption* kept_b = parser.own_variables().get_option("b");
    source.option<ConfigOptionInt>("a", false)->value = 2;
    EXPECT_TRUE(parser.take_changed_options(source));
    EXPECT_EQ(parser.own_variables().get_option("b"), kept_b);
    // version survives although the source lacks it, so an update leaves such keys alone.
    EXPECT_EQ(parser.evaluate_template("{a}{b}{version}"), "2x1.9.1");

    // A key of another type is replaced, not compared.
    DynamicConfig retyped;
    retyped.put_owned_option("a", std::make_unique<ConfigOptionString>("2"));
    EXPECT_TRUE(parser.update_from_config(retyped));
    // With a now the string "2", the plus joins text and gives "21"; a leftover integer 2 would
    // give 3.
    EXPECT_EQ(parser.evaluate_template("{a + 1}"), "21");
}

TEST(PlaceholderParser, LookupOrderIsOverridesOwnOuterThenOutputs) {
    DynamicConfig outer;
    outer.put_owned_option("k", std::make_unique<ConfigOptionString>("outer"));
    outer.put_owned_option("only_outer", std::make_unique<ConfigOptionString>("o"));
    PlaceholderParser parser(&outer);
    EXPECT_EQ(parser.evaluate_template("{k}{only_outer}"), "outero");

    parser.own_variables().put_owned_option("k", std::make_unique<ConfigOptionString>("own"));
    EXPECT_EQ(parser.evaluate_template("{k}"), "own");

    DynamicConfig overrides;
    overrides.put_owned_option("k", std::make_unique<ConfigOptionString>("override"));
    DynamicConfig outputs;
    outputs.put_owned_option("k", std::make_unique<ConfigOptionString>("output"));
    outputs.put_owned_option("out", std::make_unique<ConfigOptionInt>(1));
    // k exists in all four places and the override wins. The assignment prints nothing itself but
    // stores 1 + 1 in outputs, where the next macro reads 2.
    EXPECT_EQ(parser.evaluate_template("{k}{out = out + 1}{out}", 0, &overrides, &outputs),
              "override2");
    // Without overrides the parser's own k still comes before the one in outputs.
    EXPECT_EQ(parser.evaluate_template("{k}", 0, nullptr, &outputs), "own");

    // The same parser, other overrides: independent results, no error text left behind.
    EXPECT_THROW(parser.evaluate_template("{missing}"), PlaceholderParserError);
    DynamicConfig other;
    other.put_owned_option("k", std::make_unique<ConfigOptionString>("other"));
    EXPECT_EQ(parser.evaluate_template("{k}", 0, &other), "other");
}

// The empty subclass only gives these cases their own suite name; Case and report come from the
// fixture.
class ErrorReport : public MacroFixture {};

TEST_F(ErrorReport, NamesTheLineAndPutsACaretUnderTheColumn) {
    // The caret's indent is the zero-based column within the echoed line: in "y {1/0}" the zero
    // divisor is at column 5, so five spaces precede it. A full stop follows the line number in
    // "Expecting" and unknown syntax errors, a colon in the others.
    const Case cases[] = {
        {"a\n{1+}\nb", "Parsing error at line 2. Expecting an expression.\n{1+}\n   ^\n"},
        {"{1/0}", "Parsing error at line 1: Division by zero\n{1/0}\n   ^\n"},
        // Only line feeds end lines; the carriage return is echoed with its line.
        {"x\r\ny {1/0}\r\nz", "Parsing error at line 2: Division by zero\ny {1/0}\r\n     ^\n"},
        // Malformed UTF-8 is left out of the echoed line.
        {"{1/0} \xff\xfe", "Parsing error at line 1: Division by zero\n{1/0} \n   ^\n"},
        {"ab\xc3", "Parsing error at line 1: Invalid utf8 sequence\nab\n  ^\n"},
        {"{1 < 2}", "Parsing error at line 1. Expecting tag literal-char\n{1 < 2}\n   ^\n"},
        {"{endif}", "Parsing error at line 1. Unknown syntax error\n{endif}\n^\n"},
        {"a\n\n{missing}", "Parsing error at line 3: Not a variable name\n{missing}\n ^\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(report(c.tmpl), c.expected) << c.tmpl;
}

TEST(PlaceholderParser, TextWithoutMacrosIsReturnedUnchanged) {
    const PlaceholderParser parser;
    EXPECT_EQ(parser.evaluate_template(""), "");
    // Closing brackets without an opening one, control characters and a two-byte UTF-8 letter must
    // all pass through as plain text.
    const std::string text = " G28 ; home }]\n\tM104 S200 \xc3\xa9\r\n";
    EXPECT_EQ(parser.evaluate_template(text), text);
}

} // namespace
} // namespace Plyvex
