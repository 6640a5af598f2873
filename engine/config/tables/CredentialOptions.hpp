#pragma once

// The options that say how to reach and log into the print host: addresses that may carry a
// user and password, keys, passwords, certificates. They stay out of every text the engine
// writes or lets a template read.

#include <string_view>

namespace Plyvex {

// "print_host", "print_host_webui", "printhost_apikey", "printhost_cafile",
// "printhost_password", "printhost_port" and "printhost_user".
bool is_credential_option(std::string_view key);

} // namespace Plyvex
