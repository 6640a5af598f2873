/*
 * Creates a temporary file that no other user can read, and later widens its permissions to those
 * of an ordinary new file. Both steps work through a descriptor and refuse a link as the last part
 * of the path.
 */
#include "engine/utils/ExclusiveFile.hpp"

#include "engine/utils/Exception.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

namespace Plyvex {

namespace {

// The process umask read without changing it (umask(2) can only swap it,
// which would race with other threads creating files); 022 when unknown.
mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    constexpr std::string_view key = "Umask:";
    // The line's value is octal text after white space, which stoul skips: "0022" gives 022.
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return mode_t(std::stoul(line.substr(key.size()), nullptr, 8) & 0777);
    return 022;
}

} // namespace

int create_exclusive_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // Saved at once, because the string work below may change errno.
        const int error = errno;
        std::string reason = std::strerror(error);
        if (error == EEXIST)
            reason += " (left by an interrupted run or written by another one; nothing there is "
                      "followed or overwritten)";
        throw FileIOError("Cannot create the temporary file " + path + ": " + reason);
    }
    return fd;
}

std::error_code give_new_file_mode(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer. Type check and mode change share
    // this descriptor, so both concern the same file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {errno, std::generic_category()};
    std::error_code result;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        result = {errno, std::generic_category()};
    else if (!S_ISREG(info.st_mode))
        result = std::make_error_code(std::errc::invalid_argument);
    else if (::fchmod(fd, mode_t(0666) & ~current_umask()) != 0)
        result = {errno, std::generic_category()};
    ::close(fd);
    return result;
}

} // namespace Plyvex
