#include "tools/prismbake/OutputFile.hpp"

#include "tools/prismbake/PackError.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace Prismbake {

void write_output_file(const std::string& path, const std::string& text) {
    // A FIFO would block the build until someone reads it, and a device is no
    // source file; neither may be removed after a failed write either.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        throw PackError("cannot open output file " + path + ": not a regular file");
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw PackError("cannot open output file " + path +
                        " for writing: " + std::strerror(errno));
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int write_errno = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && closed) {
        return;
    }
    const int reason = written ? errno : write_errno;
    std::remove(path.c_str());
    throw PackError("cannot write output file " + path + ": " + std::strerror(reason));
}

} // namespace Prismbake
