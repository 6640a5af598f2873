#pragma once

#include <string>

namespace Prismbake {

// Writes `text` to `path` byte for byte (LF line ends), replacing what was there. Throws
// PackError when the path exists but is not a regular file (a FIFO, a device), or when the file
// cannot be opened or fully written; a partly written file is removed so that no truncated
// source is left for the build to pick up.
void write_output_file(const std::string& path, const std::string& text);

} // namespace Prismbake
