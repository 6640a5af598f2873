/*
 * Reads a shader file whole, as bytes, and then cuts it into lines. Failures along the way become
 * PackError with the path and the reason.
 */
#include "tools/prismbake/ShaderSource.hpp"

#include "tools/prismbake/PackError.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>

namespace Prismbake {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string read_whole_file(const std::filesystem::path& path) {
    const auto fail = [&](const std::string& reason) {
        return PackError("cannot read shader " + path.string() + ": " + reason);
    };
    // Opening a FIFO or device would block or never end, so only regular files are read.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A failed status query passes this check, so that fopen meets the same path and its errno
    // supplies the reason.
    if (!error && !std::filesystem::is_regular_file(status)) {
        throw fail("not a regular file");
    }
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        throw fail(std::strerror(errno));
    }
    std::string text;
    char chunk[16384];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        text.append(chunk, count);
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells a complete
    // text from a cut one.
    if (std::ferror(file.get())) {
        throw fail(std::strerror(errno));
    }
    return text;
}

} // namespace

std::vector<std::string> read_shader_lines(const std::filesystem::path& path) {
    const std::string text = read_whole_file(path);
    std::vector<std::string> lines;
    std::string_view rest = text;
    // Text after the last line feed counts as a line, but a closing line feed adds no empty one:
    // "a\r\n\nb" gives a, an empty line and b, and "a\n" gives just a. A CR at the very end
    // without a line feed stays in its line.
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return lines;
}

} // namespace Prismbake
