#pragma once

// The file of one export: every text goes to the file and then to the analyser, which
// reads it as it arrives. Write failures are remembered and reported by close(), which
// also makes the bytes durable before the file is renamed into place.

#include <cstdio>
#include <string>
#include <string_view>

namespace Plyvex {

class ExportAnalyser;
class TextAhead;

class GCodeOutputStream {
public:
    // Creates `path` for writing, owner-only (create_exclusive_file): anything already
    // there, a symbolic link above all, is refused. Throws FileIOError with the reason
    // when the file cannot be created.
    GCodeOutputStream(const std::string& path, ExportAnalyser* analyser);
    // Closes the file when close() was not called (the outcome is then lost).
    ~GCodeOutputStream();
    GCodeOutputStream(const GCodeOutputStream&) = delete;
    GCodeOutputStream& operator=(const GCodeOutputStream&) = delete;

    void write(std::string_view text);
    // The text, which the analyser has read ahead (`ahead` from its read_ahead, may be null).
    void write(std::string_view text, const TextAhead* ahead);
    // The text to the file alone: the analyser has read it or reads it apart.
    void write_file(std::string_view text);
    // A null text writes nothing.
    void write(const char* text) {
        if (text)
            write(std::string_view(text));
    }
    // The text and a line feed unless it ends with one; an empty text writes nothing.
    void write_line(std::string_view text);

    // Reads every written text; null when the export runs without one.
    ExportAnalyser* analyser() const { return analyser_; }

    // A write has failed so far.
    bool failed() const { return failed_; }
    // Flushes, syncs to disk unless told not to (a file rewritten and synced later) and
    // closes; false when any write or one of these failed.
    bool close(bool sync = true);

private:
    std::FILE* file_;
    ExportAnalyser* analyser_;
    bool failed_ = false;
};

} // namespace Plyvex
