/*
 * Each check looks a path up with stat and throws FileIOError with a message fit for the user when
 * the path is unsuitable. The output check runs the folder check first, then compares the existing
 * target with every input. Nothing is opened or changed, so the answers describe only the moment
 * of the call.
 */
#include "engine/utils/FileChecks.hpp"

#include "engine/utils/Exception.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace Plyvex {

namespace {

// stat(2) of the path, links followed; false when nothing is there.
bool file_status(const std::string& path, struct stat& info) {
    // Every failure of stat gives false, not only a missing path.
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

void refuse_non_regular_file(const std::string& path) {
    struct stat info {};
    if (!file_status(path, info))
        return;
    if (S_ISDIR(info.st_mode))
        throw FileIOError(path + " is a directory");
    if (!S_ISREG(info.st_mode))
        throw FileIOError("Not a regular file: " + path);
}

void refuse_unwritable_output_folder(const std::string& output) {
    const std::filesystem::path parent = std::filesystem::path(output).parent_path();
    // A bare name such as "part.out" has an empty parent and goes into the current directory.
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    struct stat info {};
    if (!file_status(folder, info))
        throw FileIOError("Cannot write the output " + output + ": the folder " + folder +
                          " does not exist");
    if (!S_ISDIR(info.st_mode))
        throw FileIOError("Cannot write the output " + output + ": " + folder + " is not a folder");
    // Creating an entry in a folder needs search permission as well as write permission.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw FileIOError("Cannot write the output " + output + ": the folder " + folder +
                          " is not writable");
}

void refuse_unsafe_output_file(const std::string& output, const std::vector<std::string>& inputs) {
    refuse_unwritable_output_folder(output);
    struct stat target {};
    // What does not exist can be neither an input nor something worth keeping, so the remaining
    // checks are skipped.
    if (!file_status(output, target))
        return;
    if (S_ISDIR(target.st_mode))
        throw FileIOError("Cannot write the output " + output + ": it is a directory");
    if (!S_ISREG(target.st_mode))
        throw FileIOError("Cannot write the output " + output +
                          ": it exists and is not a regular file (a FIFO, device or socket), "
                          "which the output would replace");
    for (const std::string& input : inputs) {
        struct stat source {};
        // Comparing device and inode also catches hard links, symbolic links and other spellings
        // of the path, which comparing names would miss. An input that cannot be looked up is
        // passed over.
        if (file_status(input, source) && source.st_dev == target.st_dev &&
            source.st_ino == target.st_ino)
            throw FileIOError("Cannot write the output " + output + ": it is the input file " +
                              input + ", which the output would overwrite");
    }
}

} // namespace Plyvex
