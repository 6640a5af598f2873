/*
 * Wraps one exclusively created file in a buffered stdio stream. The write overloads funnel into
 * write_file, which latches any failure, and close() folds that latch into a single result.
 */
#include "engine/gcode/GCodeOutputStream.hpp"

#include "engine/gcode/ExportAnalyser.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/ExclusiveFile.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Plyvex {

namespace {

// Large writes go straight through; small ones gather here.
constexpr size_t stream_buffer_size = size_t(1) << 20;

} // namespace

GCodeOutputStream::GCodeOutputStream(const std::string& path, ExportAnalyser* analyser)
    : file_(nullptr), analyser_(analyser) {
    const int fd = create_exclusive_file(path);
    // The stream owns the descriptor only once fdopen succeeds, so the failure path closes it by
    // hand, after copying errno, which ::close may overwrite.
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        const int error = errno;
        ::close(fd);
        throw FileIOError("Cannot open " + path + ": " + std::strerror(error));
    }
    std::setvbuf(file_, nullptr, _IOFBF, stream_buffer_size);
}

GCodeOutputStream::~GCodeOutputStream() {
    if (file_)
        std::fclose(file_);
}

void GCodeOutputStream::write(std::string_view text) {
    write(text, nullptr);
}

void GCodeOutputStream::write(std::string_view text, const TextAhead* ahead) {
    if (text.empty())
        return;
    write_file(text);
    if (analyser_)
        analyser_->analyse_ahead(text, ahead);
}

void GCodeOutputStream::write_file(std::string_view text) {
    if (!file_ || std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        failed_ = true;
}

void GCodeOutputStream::write_line(std::string_view text) {
    if (text.empty())
        return;
    write(text);
    if (text.back() != '\n')
        write(std::string_view("\n", 1));
}

bool GCodeOutputStream::close(bool sync) {
    if (!file_)
        return false;
    bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
    // fsync stands left of && so that it runs even after an earlier failure.
    if (sync)
        ok = ::fsync(::fileno(file_)) == 0 && ok;
    // fclose also runs whatever ok holds, as it releases the stream. With file_ null, a second
    // close() returns false and the destructor does nothing.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    failed_ = failed_ || !ok;
    return ok;
}

} // namespace Plyvex
