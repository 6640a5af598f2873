#pragma once

// A quick look through the comments of a whole file for any of a few texts, without
// splitting the file into lines: a file whose comments hold none of them needs no slower
// scan line by line.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Plyvex {

// Whether any text from a ';' to the end of its line (CR or LF) holds one of `texts`; empty
// when a read fails. Throws FileIOError when the file cannot be opened.
std::optional<bool> file_comments_contain_any(const std::string& path,
                                              std::span<const std::string_view> texts);

} // namespace Plyvex
