#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Prismbake {

// The lines of a shader file, each whole and without its line end. A CR directly before a line
// feed belongs to the line end, so files saved with CR LF pack like LF files. Throws PackError
// when the file cannot be read.
std::vector<std::string> read_shader_lines(const std::filesystem::path& path);

} // namespace Prismbake
