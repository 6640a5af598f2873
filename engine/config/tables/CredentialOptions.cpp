// The options that say how to reach and log into the print host.

#include "engine/config/tables/CredentialOptions.hpp"

#include <algorithm>
#include <array>

namespace Plyvex {

bool is_credential_option(std::string_view key) {
    // A host address may be written "http://user:password@host".
    static constexpr std::array<std::string_view, 7> credentials = {
        "print_host",         "print_host_webui", "printhost_apikey", "printhost_cafile",
        "printhost_password", "printhost_port",   "printhost_user"};
    return std::find(credentials.begin(), credentials.end(), key) != credentials.end();
}

} // namespace Plyvex
