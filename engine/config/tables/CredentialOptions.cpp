// The options that hold the print host's secrets.

#include "engine/config/tables/CredentialOptions.hpp"

#include <algorithm>
#include <array>

namespace Plyvex {

bool is_credential_option(std::string_view key) {
    static constexpr std::array<std::string_view, 3> credentials = {
        "printhost_apikey", "printhost_password", "printhost_user"};
    return std::find(credentials.begin(), credentials.end(), key) != credentials.end();
}

} // namespace Plyvex
