#pragma once

// Checks that a path handed in for reading or writing names an ordinary file,
// before a reader blocks on it or a writer replaces something that is not a
// file of ours.

#include <string>
#include <vector>

namespace Plyvex {

// Throws FileIOError when `path` exists but is not a regular file: "<path> is
// a directory" for a folder, "Not a regular file: <path>" for a FIFO, device
// or socket (a reader would block on it or never reach its end). A missing
// path passes: the reader reports it its own way.
void refuse_non_regular_file(const std::string& path);

// Throws FileIOError naming the output and its folder when the folder the
// output goes into is missing, is no folder or is not writable.
void refuse_unwritable_output_folder(const std::string& output);

// Throws FileIOError when `output` cannot be written (refuse_unwritable_output_folder)
// or writing it would destroy something other than an old output: an existing
// path that is not a regular file (a FIFO, a device such as /dev/full, a
// folder), or the same file (device and inode, links followed) as one of
// `inputs`. A missing output in a writable folder passes.
void refuse_unsafe_output_file(const std::string& output, const std::vector<std::string>& inputs);

} // namespace Plyvex
