#pragma once

// The options that hold the print host's secrets: they stay out of every text the engine
// writes or lets a template read.

#include <string_view>

namespace Plyvex {

// "printhost_apikey", "printhost_password" and "printhost_user".
bool is_credential_option(std::string_view key);

} // namespace Plyvex
