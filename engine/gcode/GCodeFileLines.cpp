/*
 * Splits a file into lines chunk by chunk. next() searches the current chunk for a line end and
 * calls read_chunk() once the chunk is used up. Pieces cut off by a chunk's end gather in
 * carried_, and a CR as the last byte is remembered so that a LF opening the next chunk ends no
 * second line.
 */
#include "engine/gcode/GCodeFileLines.hpp"

#include "engine/utils/Exception.hpp"

#include <cstring>
#include <new>

namespace Plyvex {

namespace {
constexpr std::align_val_t buffer_alignment{32};
} // namespace

// Memory from an aligned new must be deleted with the same alignment, which the default deleter
// would not pass.
void GCodeFileLines::BufferDelete::operator()(char* p) const {
    ::operator delete(p, buffer_alignment);
}

GCodeFileLines::GCodeFileLines(const std::string& path, std::vector<size_t>* line_ends)
    : file_(std::fopen(path.c_str(), "rb")), line_ends_(line_ends) {
    if (!file_)
        throw FileIOError("Cannot open the G-code file " + path);
    buffer_.reset(static_cast<char*>(::operator new(chunk_size, buffer_alignment)));
}

GCodeFileLines::~GCodeFileLines() {
    std::fclose(file_);
}

bool GCodeFileLines::read_chunk() {
    // Adds the previous chunk's length before it is overwritten; the first call adds 0.
    chunk_offset_ += chunk_length_;
    const size_t n = std::fread(buffer_.get(), 1, chunk_size, file_);
    pos_ = buffer_.get();
    end_ = pos_ + n;
    chunk_length_ = n;
    if (n == 0) {
        failed_ = std::ferror(file_) != 0;
        at_eof_ = true;
        return false;
    }
    // If this LF was the chunk's only byte, the chunk is now used up and next() reads on.
    if (pending_cr_ && *pos_ == '\n') {
        note_line_feed(pos_);
        ++pos_;
    }
    pending_cr_ = false;
    chunk_has_cr_ = std::memchr(pos_, '\r', size_t(end_ - pos_)) != nullptr;
    return true;
}

bool GCodeFileLines::next(std::string_view& line) {
    if (carried_handed_out_) {
        // The last line may be a view into carried_, so it is cleared only now.
        carried_.clear();
        carried_handed_out_ = false;
    }
    for (;;) {
        if (pos_ == end_) {
            if (at_eof_ || !read_chunk()) {
                // A file that ends with a line end gives no extra empty line, and after a read
                // error the unfinished piece is dropped.
                if (failed_ || carried_.empty())
                    return false;
                line = carried_;
                carried_handed_out_ = true;
                return true;
            }
            continue;
        }
        const char* p;
        if (chunk_has_cr_) {
            p = pos_;
            while (p != end_ && *p != '\n' && *p != '\r')
                ++p;
        } else {
            const void* lf = std::memchr(pos_, '\n', size_t(end_ - pos_));
            p = lf ? static_cast<const char*>(lf) : end_;
        }
        if (p == end_) {
            carried_.append(pos_, end_);
            pos_ = end_;
            continue;
        }
        if (carried_.empty()) {
            line = std::string_view(pos_, size_t(p - pos_));
        } else {
            carried_.append(pos_, p);
            line = carried_;
            carried_handed_out_ = true;
        }
        if (*p == '\r') {
            if (p + 1 == end_) {
                pending_cr_ = true;
            } else if (p[1] == '\n') {
                ++p;
                note_line_feed(p);
            }
        } else {
            note_line_feed(p);
        }
        pos_ = p + 1;
        return true;
    }
}

} // namespace Plyvex
