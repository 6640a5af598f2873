#pragma once

#include <cstdint>
#include <string>

namespace Plyvex {

// Largest preset or settings file the INI and JSON loaders read: presets are
// kilobytes, and a project's settings with long custom G-code stay far below.
// A file past it is refused rather than parsed into gigabytes of memory.
inline constexpr uintmax_t config_file_max_bytes = 16u * 1024u * 1024u;

// Throws FileIOError for an existing path that is not a regular file
// (refuse_non_regular_file: a FIFO or a device would block the reader or never
// end) or, when max_bytes is not 0, for a file larger than max_bytes. A missing file is left to the
// reader, which reports it its own way.
void refuse_unreadable_config_file(const std::string& path, uintmax_t max_bytes);
// The same for any file the engine reads whole; the size message names the `kind` of file
// ("G-code file") and what the limit is `kept_for` ("for an analysed file").
void refuse_unreadable_file(const std::string& path, uintmax_t max_bytes, const char* kind,
                            const char* kept_for);

} // namespace Plyvex
