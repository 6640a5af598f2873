#pragma once

// Regular expressions of the macro language: Perl syntax, default flags, a match of the
// whole subject. Patterns come from templates, so every failure of the regular-expression
// engine, at compilation or while matching, becomes a macro error.

#include "engine/macro/SourceRange.hpp"

#include <string>
#include <string_view>

namespace Plyvex::client {

enum class RegexCompileReport {
    Plain,           // "Regular expression compilation failed"
    WithDescription, // the same, then ": " and the engine's description
};

// Whether `pattern` matches all of `subject`. Failures are raised at `pattern_range`.
bool regex_full_match(const std::string& subject, std::string_view pattern,
                      SourceRange pattern_range, RegexCompileReport report);

} // namespace Plyvex::client
