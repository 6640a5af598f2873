// Templates come from project files: hostile text must end in a macro error, never in a
// crash, a hang or an exhausted stack.

#include "MacroFixture.hpp"

#include "engine/macro/MacroGrammar.hpp"

#include <pthread.h>

#include <array>
#include <functional>
#include <string_view>
#include <vector>

namespace Plyvex {
namespace {

using MacroHostileInput = MacroFixture;

std::string repeated(std::string_view piece, size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t k = 0; k < count; ++k)
        text += piece;
    return text;
}

TEST_F(MacroHostileInput, DeepNestingIsRefused) {
    const std::string too_deep[] = {
        "{" + repeated("(", 100000) + "1" + repeated(")", 100000) + "}",
        "{" + repeated("(", 100000),
        repeated("{if true}", 100000),
        "{" + repeated("-", 100000) + "1}",
        "{" + repeated("!", 100000) + "true}",
        "{(" + repeated("true ? 1 : ", 100000) + "1)}",
        "{min(" + repeated("min(", 100000),
    };
    for (const std::string& tmpl : too_deep) {
        const std::string text = error(tmpl);
        EXPECT_TRUE(text.starts_with(at_line_1("Nesting too deep"))) << text;
    }
    // Realistic depths stay far below the limit (the grammar's, not the test
    // fixture named after it).
    const int depth = Plyvex::MacroGrammar::max_nesting / 2;
    EXPECT_EQ(expand("{" + repeated("(", depth) + "1" + repeated(")", depth) + "}"), "1");
    EXPECT_EQ(expand(repeated("{if true}", depth) + "x" + repeated("{endif}", depth)), "x");
}

// Runs `work` on a thread of its own with `stack_bytes` of stack, as a host's worker thread.
void run_on_small_stack(size_t stack_bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stack_bytes), 0);
    pthread_t thread;
    const auto body = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&work)),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Nested calls take several frames a level: the level limit alone let "int(" nested 500 deep
// overflow a thread of 256 KiB of stack.
TEST_F(MacroHostileInput, DeepNestingFitsASmallThreadStack) {
    const std::string too_deep[] = {
        "{" + repeated("int(", 100000) + "1" + repeated(")", 100000) + "}",
        "{" + repeated("min(1, ", 100000) + "1" + repeated(")", 100000) + "}",
        "{" + repeated("(", 100000),
        repeated("{if true}", 100000),
        "{(" + repeated("true ? 1 : ", 100000) + "1)}",
    };
    // Within the level limit: a result or the nesting error, whichever the build's frames
    // allow, never an overflow.
    const Case within_levels[] = {
        {"{" + repeated("int(", 450) + "1" + repeated(")", 450) + "}", "1"},
        {"{" + repeated("round(", 450) + "1" + repeated(")", 450) + "}", "1"},
        {"{" + repeated("min(1, ", 450) + "1" + repeated(")", 450) + "}", "1"},
    };
    std::vector<std::string> errors, results;
    run_on_small_stack(size_t(256) << 10, [&] {
        for (const std::string& tmpl : too_deep)
            errors.push_back(error(tmpl));
        for (const Case& c : within_levels)
            results.push_back(report(c.tmpl));
    });
    ASSERT_EQ(errors.size(), std::size(too_deep));
    for (const std::string& text : errors)
        EXPECT_TRUE(text.starts_with(at_line_1("Nesting too deep"))) << text;
    ASSERT_EQ(results.size(), std::size(within_levels));
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_TRUE(results[i] == "no error: " + within_levels[i].expected ||
                    results[i].starts_with(at_line_1("Nesting too deep")))
            << results[i].substr(0, 200);
}

TEST_F(MacroHostileInput, CatastrophicBacktrackingEndsInAnError) {
    put(parser.own_variables(), "subject",
        std::make_unique<ConfigOptionString>(std::string(5000, 'a')));
    // The engine's own limit grows with the square of the pattern: padded with a hundred
    // alternatives, this one backtracked for minutes.
    const std::string padded = "{(subject =~ /(a|aa)+c" + repeated("|x", 100) + "/)}";
    // Matches that each stay within the engine's limit share one budget per template.
    put(parser.own_variables(), "long_subject",
        std::make_unique<ConfigOptionString>(std::string(100000, 'a')));
    const std::string many = repeated("{(long_subject =~ /.*b/)}", 100);
    for (const std::string& tmpl :
         {std::string("{(subject =~ /(a|aa)+c/)}"), std::string("{one_of(subject, /(a|aa)+c/)}"),
          std::string("{one_of(subject, ~\"(a|aa)+c\")}"), padded, many}) {
        const std::string text = error(tmpl);
        EXPECT_TRUE(text.starts_with(at_line_1("Regular expression matching failed: ")))
            << text.substr(0, 200);
    }
    // Compiling a pattern costs more than its length: long ones are refused.
    EXPECT_EQ(error("{(s =~ /" + repeated("a|", 3000) + "b/)}"),
              at_line_1("Regular expression too long: more than 4096 bytes"));
    EXPECT_EQ(expand("{(s =~ /" + repeated("a|", 2000) + "abc/)}"), "true");
}

// Every text a template builds counts against one budget, so that a short template cannot
// fill the memory.
TEST_F(MacroHostileInput, TextGrowthIsBounded) {
    put(outputs, "doubled", std::make_unique<ConfigOptionString>("x"));
    put(parser.own_variables(), "chunk",
        std::make_unique<ConfigOptionString>(std::string(size_t(1) << 20, 'c')));
    const std::string too_much[] = {
        repeated("{doubled = doubled + doubled}", 40),
        repeated("{chunk}", 20),
        repeated("[chunk]", 20),
        // A built-in's text is built text too: 300,000 times 64 digits would be 19.2 MB.
        repeated("{digits(1,64)}", 300000),
    };
    for (const std::string& tmpl : too_much)
        EXPECT_TRUE(error(tmpl).starts_with(at_line_1("Text too long: "))) << tmpl;
    EXPECT_EQ(expand("{chunk}").size(), size_t(1) << 20);
}

// Random token soups: every one expands or fails with the parser's own error.
TEST_F(MacroHostileInput, RandomTemplatesExpandOrFailCleanly) {
    put(outputs, "o", std::make_unique<ConfigOptionInt>(0));
    put(outputs, "os", std::make_unique<ConfigOptionFloats>(std::vector<double>{1, 2}));
    constexpr std::array<std::string_view, 46> tokens{
        "{",      "}",      "[",      "]",
        "(",      ")",      ",",      "+",
        "-",      "*",      "/",      "%",
        "==",     "<",      ">=",     "<>",
        "=~",     "=",      "?",      ":",
        " ",      "\n",     "if ",    "elsif ",
        "else",   "endif",  "and",    "or",
        "not ",   "!",      "1",      "2.5",
        "-0.0",   "\"t\"",  "/a.*/",  "i",
        "f",      "s",      "floats", "o",
        "os",     "digits", "one_of", "interpolate_table",
        "random", "\xc3"};
    std::mt19937 draw(20240103u);
    size_t expanded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string tmpl;
        const uint32_t length = 1 + draw() % 40;
        for (uint32_t k = 0; k < length; ++k)
            tmpl += tokens[draw() % tokens.size()];
        try {
            expand(tmpl);
            ++expanded;
        } catch (const PlaceholderParserError&) {
        }
    }
    // Some of the soup is valid.
    EXPECT_GT(expanded, 0u);
}

} // namespace
} // namespace Plyvex
