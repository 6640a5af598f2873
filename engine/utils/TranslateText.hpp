#pragma once

// The process-wide translation of user-facing messages: the host may install a
// callback; without one a message stays as written.

#include <functional>
#include <string>

namespace Plyvex {

void set_translation_callback(std::function<std::string(const std::string&)> callback);
std::string translate_text(const std::string& message);

} // namespace Plyvex
