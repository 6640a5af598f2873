#pragma once

// The syntax of templates: plain text, macros in braces ({expression}, {name = value},
// {if}{elsif}{else}{endif} blocks) and legacy placeholders in brackets ([name],
// [name[index_name]]). A recursive-descent parser with ordered choice and backtracking
// that evaluates while it parses.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace Plyvex {

namespace client {
class MyContext;
}

class MacroGrammar {
public:
    // Deeper nesting of parentheses, unary operators, conditional operators or {if}
    // blocks is refused with a macro error, so hostile templates cannot exhaust the stack;
    // so is nesting whose frames take more than max_stack_bytes (function calls and
    // sanitizer builds weigh more a level), so that a parse fits a thread of 256 KiB of
    // stack in every build. Real templates nest a few levels.
    static constexpr int max_nesting = 100;
    static constexpr size_t max_stack_bytes = size_t(96) << 10;
    // Text one evaluation may build: texts read from variables, the growth of joined
    // texts and placeholder expansions count, so that a few bytes of template (such as
    // repeated doubling of an output variable) cannot demand gigabytes.
    static constexpr size_t max_built_text = size_t(16) << 20;

    // Expands `tmpl` with `context`; a failure unwinds as client::ExpectationFailure.
    // `tmpl` must outlive every source range of the failure.
    static std::string parse(std::string_view tmpl, client::MyContext& context);

    // The reserved words: no variable can be named by one.
    static bool is_keyword(std::string_view word);
};

// The message of a syntax error naming each grammar rule that has one.
const std::map<std::string, std::string>& rule_error_messages();

} // namespace Plyvex
