#pragma once

#include <ostream>
#include <sstream>

// Diagnostic lines on standard output. A line is gathered first and written
// with its line end in one piece, so lines from worker threads neither run
// together nor interleave.
namespace Plyvex {

// LogLine() << "parse " << path << " failed"; writes the line when the
// statement ends. A line end at the end of the text is not doubled.
class LogLine {
public:
    LogLine() = default;
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;
    ~LogLine();

    template <class T>
    LogLine& operator<<(const T& value) {
        text_ << value;
        return *this;
    }
    LogLine& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
        text_ << manipulator;
        return *this;
    }

private:
    std::ostringstream text_;
};

// The same for printf-style callers.
void log_line_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Plyvex
