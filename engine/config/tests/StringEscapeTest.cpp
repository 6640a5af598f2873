/*
 * Pins down the text form of the string and string-list escaping functions and checks that their
 * readers undo what the writers produce. Table-driven cases compare both the returned flag and the
 * output left behind, so they also fix what a failed read may change. The single-string reader
 * replaces its output on success, while the list reader appends to it.
 */
#include "engine/config/options/StringEscape.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using Strings = std::vector<std::string>;

TEST(StringEscape, SingleStringEscapesOnlyLineBreaksBackslashAndQuote) {
    // The tab, semicolon and comma must come through unchanged; the quote, backslash, carriage
    // return and line feed each gain a backslash.
    const std::string raw = "a\tb\"c\\d\re\nf;g,h";
    const std::string escaped = escape_c_string(raw);
    EXPECT_EQ(escaped, "a\tb\\\"c\\\\d\\re\\nf;g,h");
    std::string back;
    // A failed read stops the test here, since comparing its leftover output would say nothing.
    ASSERT_TRUE(unescape_c_string(escaped, back));
    EXPECT_EQ(back, raw);
}

TEST(StringEscape, SingleStringReader) {
    struct Case {
        const char* text;
        bool ok;
        const char* decoded;
    };
    const Case cases[] = {
        {"abc\\", false, "kept"}, // a lone backslash at the end escapes nothing
        {"abc\\\\", true, "abc\\"},
        {"\\t\\q\\r\\n", true, "tq\r\n"}, // any other letter stands for itself
        {"say \"hi\"", true, "say \"hi\""},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The marker shows whether a call wrote to its output: a failing read must leave it, and
        // reading an empty text must clear it.
        std::string out = "kept";
        EXPECT_EQ(unescape_c_string(c.text, out), c.ok);
        EXPECT_EQ(out, c.decoded);
    }
}

TEST(StringEscape, ListWriterQuotesOnlyWhereNeeded) {
    // A lone empty item needs quotes because an empty text already means an empty list; with two
    // items the separator is enough, so {"a", ""} becomes a; without quotes.
    const std::pair<Strings, std::string> cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", ""}, "a;"},
        {{"", ""}, ";"},
        {{"a;b"}, "\"a;b\""},
        {{"a b", "c,d", "e\"f"}, "\"a b\";c,d;\"e\\\"f\""},
        {{"line\nbreak", "tab\there"}, "\"line\\nbreak\";\"tab\there\""},
    };
    for (const auto& [list, text] : cases)
        EXPECT_EQ(escape_c_string_list(list), text);
}

TEST(StringEscape, ListRoundTripsAwkwardLists) {
    const Strings cases[] = {
        {},
        {""},
        {"", ""},
        {"", "", ""},
        {"a", ""},
        {"", "a"},
        {" lead", "trail ", "  "},
        {"\"", "\\", "\\\"", "\"\""},
        {";", ";;", "a;b", ";x;"},
        {"M104 S200\nG28", "\r\n", "tab\tend"},
        {"nil", "0", ","},
        {"\\n literally"},
    };
    for (const Strings& list : cases) {
        const std::string text = escape_c_string_list(list);
        SCOPED_TRACE(text);
        Strings back;
        EXPECT_TRUE(unescape_c_string_list(text, back));
        EXPECT_EQ(back, list);
    }
}

TEST(StringEscape, ListReader) {
    struct Case {
        const char* text;
        bool ok;
        Strings items;
    };
    // For failing texts the items column holds what was completed before the error, so x survives
    // an unclosed second item.
    const Case cases[] = {
        {"a;", true, {"a", ""}},
        {"a; ", true, {"a"}},
        {" \t ", true, {}},
        {"  a  ;b", true, {"a  ", "b"}}, // leading blanks skipped, trailing kept
        {"\"a\\\"b\" ; c", true, {"a\"b", "c"}},
        {"x;\"abc", false, {"x"}},       // no closing quote
        {"x;\"a\"b", false, {"x", "a"}}, // text after the closing quote
        {"\"a\\", false, {}},
        {"plain\\n", true, {"plain\\n"}}, // plain items decode nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Strings items;
        EXPECT_EQ(unescape_c_string_list(c.text, items), c.ok);
        EXPECT_EQ(items, c.items);
    }
    // Existing items stay in front of the new ones, so a caller wanting a fresh list must clear it
    // first.
    Strings appended{"kept"};
    EXPECT_TRUE(unescape_c_string_list("new", appended));
    EXPECT_EQ(appended, (Strings{"kept", "new"}));
}

} // namespace
} // namespace Plyvex
