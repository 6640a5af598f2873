#pragma once

// Regular expressions of the macro language: Perl syntax, default flags, a match of the
// whole subject. Patterns come from templates, so every failure of the regular-expression
// engine, at compilation or while matching, becomes a macro error.

#include "engine/macro/SourceRange.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace Plyvex::client {

enum class RegexCompileReport {
    Plain,           // "Regular expression compilation failed"
    WithDescription, // the same, then ": " and the engine's description
};

// Longer patterns are refused: compiling one costs time that grows faster than its length.
constexpr size_t max_regex_pattern_size = 4096;

// Steps (reads and moves in the subject) that the matches of one template evaluation may
// take together. The engine's own limit grows with the square of the pattern's size, so
// a long pattern could backtrack for hours before it gave up.
constexpr size_t max_regex_steps = 20'000'000;

// Whether `pattern` matches all of `subject`. The match takes its steps from
// `steps_left`. Failures are raised at `pattern_range`.
bool regex_full_match(const std::string& subject, std::string_view pattern,
                      SourceRange pattern_range, RegexCompileReport report, size_t& steps_left);

} // namespace Plyvex::client
