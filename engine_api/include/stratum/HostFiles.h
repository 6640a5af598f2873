#pragma once
// Checks a host makes on the files around a slice, the same ones the engine
// makes on its own output: a model file that would block or never end the
// read, and an output that would destroy something other than an old output.

#include <string>
#include <vector>

namespace stratum {

// Throws std::runtime_error naming the path when `path` exists but is not a
// regular file: "<path> is a directory", or "Not a regular file: <path>" for
// a FIFO, device or socket. A missing path passes (the reader reports it).
void checkInputFile(const std::string& path);

// Throws std::runtime_error naming the path when the folder of `output` is
// missing, no folder or not writable, or when `output` exists and is not a
// regular file (a FIFO, a device such as /dev/full, a directory) or is the
// same file, by device and inode with links followed, as one of `inputs`.
// The engine's G-code export makes the same check against the model's own
// files.
void checkOutputFile(const std::string& output, const std::vector<std::string>& inputs);

} // namespace stratum
