#pragma once

// User-facing messages with values filled into the translated text.

#include <string>
#include <vector>

namespace Plyvex {

// The translated message with its slots filled: "%1%", "%2%", ... take the
// argument of that number, and each "%s" or "%d" the next argument in turn.
// No format call ever sees the text. When the translation names a slot that
// has no argument, the untranslated message is filled instead (and, should
// that fail too, returned as it stands).
std::string translate_format(const std::string& message, const std::vector<std::string>& args);

} // namespace Plyvex
