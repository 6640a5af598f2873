#pragma once

// One-line text form of strings and string lists: carriage return, line feed,
// backslash and double quote are escaped with a backslash; every other byte
// passes unchanged.

#include <string>
#include <string_view>
#include <vector>

namespace Plyvex {

std::string escape_c_string(std::string_view str);
// Decodes into `out`; false, with `out` untouched, when the text ends in a
// backslash that escapes nothing.
bool unescape_c_string(std::string_view str, std::string& out);

// Items separated by ";", quoted where they hold blanks, quotes, backslashes,
// line breaks or ";" (and a lone empty item, to tell it from the empty list).
std::string escape_c_string_list(const std::vector<std::string>& strs);
// Appends the items of `str` to `out` (never clears it); false on malformed
// text, keeping the items read before the fault.
bool unescape_c_string_list(std::string_view str, std::vector<std::string>& out);

} // namespace Plyvex
