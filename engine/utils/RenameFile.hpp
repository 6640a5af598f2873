#pragma once

#include <string>
#include <system_error>

namespace Plyvex {

// Moves a file to a new name, replacing an existing file of that name. Across
// file systems the file is copied to a temporary file in the target folder,
// which then takes the target name, and the source is removed. Returns the
// error (0 on success); names are UTF-8.
std::error_code rename_file(const std::string& from, const std::string& to);

} // namespace Plyvex
