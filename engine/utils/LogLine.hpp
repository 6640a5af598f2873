#pragma once

#include <scrivo/KVLog.h>

#include <ostream>
#include <sstream>

// Diagnostic lines through the process logger. A line is gathered first and
// handed on in one piece, so lines from worker threads neither run together
// nor interleave. Most are notes for the engine's developers (debug); a line
// that tells the user of a fault names its level.
namespace Plyvex {

// LogLine() << "parse " << path << " failed"; logs the line when the
// statement ends. A line end at the end of the text is not doubled.
class LogLine {
public:
    explicit LogLine(scrivo::Level level = scrivo::Level::debug) : level_(level) {}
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
    scrivo::Level level_;
    std::ostringstream text_;
};

// The same for printf-style callers, at debug level.
void log_line_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Plyvex
