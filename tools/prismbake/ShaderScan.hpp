#pragma once

#include "tools/prismbake/ShaderRecord.hpp"

#include <string>
#include <vector>

namespace Prismbake {

// The shader files directly inside `directory` whose extension names a stage, sorted by file
// name (bytewise) so that the output does not depend on the file system's listing order.
// Subdirectories are not entered. A directory that does not exist or cannot be opened yields
// an empty list; an error part-way through the listing throws PackError.
std::vector<ShaderRecord> scan_shader_directory(const std::string& directory);

} // namespace Prismbake
