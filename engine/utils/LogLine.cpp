/*
 * Both ways of logging, the stream-like object that writes when destroyed and the printf-style
 * function, end in one helper that passes the text to the shared log. Exceptions from that write
 * are swallowed.
 */
#include "engine/utils/LogLine.hpp"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {
namespace {

void write_line(scrivo::Level level, std::string text) {
    // Line breaks at the end are dropped, so callers may keep a printf-style "\n".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    scrivo::KVLog::Instance().write(level, text);
}

} // namespace

LogLine::~LogLine() {
    // A diagnostic must never take the program down.
    try {
        write_line(level_, text_.str());
    } catch (...) {
    }
}

void log_line_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its argument list, so the second pass needs its own.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(size_t(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), size_t(length));
    }
    va_end(args);
    try {
        write_line(scrivo::Level::debug, std::move(text));
    } catch (...) {
    }
}

} // namespace Plyvex
