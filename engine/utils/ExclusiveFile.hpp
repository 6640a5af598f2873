#pragma once

// Temporary files beside an output, created so that nothing planted under
// their name (a link to another file or a device) is ever opened or written.

#include <string>
#include <system_error>

namespace Plyvex {

// Creates `path` for writing, readable and writable by the owner only, and
// returns its descriptor. Anything already under that name (a symbolic link,
// a file left by an interrupted run or by another export to the same target)
// is refused, never followed or truncated: throws FileIOError naming the path
// and the reason.
int create_exclusive_file(const std::string& path);

// Gives the regular file `path` (a link there is refused) the permissions a
// newly created file of this process gets (0666 less the umask), so that an
// output made from an owner-only temporary file is as readable as one
// written directly. Returns the error (0 on success).
std::error_code give_new_file_mode(const std::string& path);

} // namespace Plyvex
