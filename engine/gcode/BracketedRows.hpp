#pragma once

// Number tables written as option text: a bracketed list of bracketed rows of
// comma-separated numbers, such as [[0,100,150,2000],[100,200,100,1500]].

#include <string_view>
#include <vector>

namespace Plyvex {

// The rows in text order. Text of three characters or fewer, or without an outer bracket
// pair, has none; a row is the text between its last "[" and the "]" that closes it, a
// piece without "[" is skipped, and so is text after the last closing bracket (a flat list
// has no rows). A field that is no number reads as 0, a trailing comma adds a 0, and a row
// without a comma has no numbers.
std::vector<std::vector<double>> parse_bracketed_rows(std::string_view text);

} // namespace Plyvex
