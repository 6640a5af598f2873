#pragma once

// How a template evaluation fails: the parser stops at the first element it expected and
// did not find, or at the first value it could not evaluate, and unwinds to the driver,
// which turns the failure into the user's report.

#include "engine/macro/SourceRange.hpp"

#include <exception>
#include <string>
#include <string_view>

namespace Plyvex::client {

class ExpectationFailure : public std::exception {
public:
    // `tag` names what was expected: a rule name, a generic tag ("literal-char",
    // "distinct", "eoi"), or "*" followed by the message of an evaluation error.
    ExpectationFailure(const char* first, const char* last, std::string tag)
        : first(first), last(last), tag(std::move(tag)) {}

    const char* what() const noexcept override { return tag.c_str(); }

    const char* first;
    const char* last;
    std::string tag;
};

// An evaluation error over `range`: reported as `message` with the caret at its begin.
[[noreturn]] void throw_macro_error(const SourceRange& range, std::string_view message);

} // namespace Plyvex::client
