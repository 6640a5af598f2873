#pragma once

// Lines of a G-code file, read in large chunks into one reused buffer and handed out as
// views; only a line that spans two chunks is copied.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Plyvex {

class GCodeFileLines {
public:
    static constexpr size_t chunk_size = 655360;

    // Opens the file (UTF-8 name, byte mode); throws FileIOError when it cannot be opened.
    // With `line_ends`, the offset just past every line feed is appended to it in file order.
    explicit GCodeFileLines(const std::string& path, std::vector<size_t>* line_ends = nullptr);
    ~GCodeFileLines();
    GCodeFileLines(const GCodeFileLines&) = delete;
    GCodeFileLines& operator=(const GCodeFileLines&) = delete;

    // The next line without its line end, valid until the next call. CR, LF and CRLF each
    // end one line, consecutive ends give empty lines, a last line without an end is
    // delivered too. False at the end of the file or when a read fails.
    bool next(std::string_view& line);
    bool failed() const { return failed_; }

private:
    struct BufferDelete {
        void operator()(char* p) const;
    };
    bool read_chunk();
    void note_line_feed(const char* at) {
        if (line_ends_)
            line_ends_->push_back(chunk_offset_ + size_t(at - buffer_.get()) + 1);
    }

    std::FILE* file_;
    std::unique_ptr<char, BufferDelete> buffer_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    // File offset and length of the chunk in the buffer.
    size_t chunk_offset_ = 0;
    size_t chunk_length_ = 0;
    std::vector<size_t>* line_ends_;
    // Start of a line whose first piece lay in an earlier chunk.
    std::string carried_;
    bool carried_handed_out_ = false;
    // The last chunk ended with CR: a LF opening the next one completes that line end.
    bool pending_cr_ = false;
    // Most files end lines with LF alone: without a CR in the chunk, lines are found by the
    // library's vectorised search.
    bool chunk_has_cr_ = false;
    bool at_eof_ = false;
    bool failed_ = false;
};

} // namespace Plyvex
