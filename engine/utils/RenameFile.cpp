/*
 * Renames a file, falling back to copy and delete when source and target lie on different file
 * systems. The fallback fills a temporary file, gives it the source's permissions, flushes it and
 * renames it over the target, and only then removes the source. An error before that last rename
 * removes the temporary file and leaves source and target as they were.
 */
#include "engine/utils/RenameFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace Plyvex {

namespace {

// Reads errno, so it must be called right after the failed call, before another one can overwrite
// it.
std::error_code last_error() {
    return {errno, std::generic_category()};
}

// Closes a descriptor on every path out of a scope.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

std::error_code copy_contents(int in, int out) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            return {};
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return last_error();
        }
        // write may accept fewer bytes than offered, so the rest is offered again from `done`
        // until the whole block is out.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return last_error();
            }
            done += w;
        }
    }
}

// Copy into a fresh temporary file beside the target, then rename it over the
// target so that the target never holds a partial file.
std::error_code move_across_devices(const std::string& from, const std::string& to) {
    FileDescriptor source;
    source.fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source.fd < 0)
        return last_error();
    struct stat info {};
    if (::fstat(source.fd, &info) != 0)
        return last_error();

    const std::filesystem::path target(to);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // The temporary file must sit in the target's folder: the final rename then stays within one
    // file system. mkostemp replaces the six X in place, so `temp` afterwards holds the real name.
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    FileDescriptor copy;
    copy.fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (copy.fd < 0)
        return last_error();
    std::error_code ec = copy_contents(source.fd, copy.fd);
    // mkostemp creates the file readable and writable by its owner alone; the source's permission
    // bits have to be carried over by hand.
    if (!ec && ::fchmod(copy.fd, info.st_mode & 07777) != 0)
        ec = last_error();
    // Puts the data on disk before the rename, so that a crash cannot leave the target name on an
    // empty or partial file.
    if (!ec && ::fsync(copy.fd) != 0)
        ec = last_error();
    if (!ec && ::close(copy.fd) != 0)
        ec = last_error();
    copy.fd = -1;
    if (!ec && std::rename(temp.c_str(), to.c_str()) != 0)
        ec = last_error();
    if (ec) {
        ::unlink(temp.c_str());
        return ec;
    }
    // If this fails the target is already complete; the error then means that the file exists
    // under both names.
    if (::unlink(from.c_str()) != 0)
        return last_error();
    return {};
}

} // namespace

std::error_code rename_file(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return {};
    // Other errors are final: copying is tried for EXDEV alone.
    if (errno != EXDEV)
        return last_error();
    return move_across_devices(from, to);
}

} // namespace Plyvex
