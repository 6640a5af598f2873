/*
 * Formats printf-style messages and sends them to a replaceable hook, or to stderr while no hook
 * is set. The hooks and the verbosity level are process-wide atomics whose setters return the old
 * value. ScopedLogCapture uses that to divert both channels into shared strings and to put
 * everything back when it ends.
 */
#include "trimesh/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace trimesh {
namespace {

std::atomic<int> verbose{1};
std::atomic<LogHook> message_hook{nullptr};
std::atomic<LogHook> error_hook{nullptr};

// Formats into a buffer of exactly the needed length and hands it on.
void emit(LogHook hook, const char* format, va_list args) {
    va_list again;
    // The first vsnprintf, which only measures, uses up args, so the real formatting needs its own
    // copy.
    va_copy(again, args);
    int needed = std::vsnprintf(nullptr, 0, format, args);
    if (needed < 0) {
        va_end(again);
        return;
    }
    // One extra char holds the terminator: "abc" measures 3 and needs 4.
    std::vector<char> text(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    if (hook) {
        hook(text.data());
    } else {
        std::fputs(text.data(), stderr);
        std::fflush(stderr);
    }
}

// Shared by all captures: constructing a nested one empties what the outer one has gathered.
std::string captured_messages;
std::string captured_errors;
void capture_message(const char* text) {
    captured_messages += text;
}
void capture_error(const char* text) {
    captured_errors += text;
}

} // namespace

void logMessage(const char* format, ...) {
    if (verbose.load() == 0)
        return;
    va_list args;
    va_start(args, format);
    emit(message_hook.load(), format, args);
    va_end(args);
}

void logError(const char* format, ...) {
    // Errors ignore the verbosity level.
    va_list args;
    va_start(args, format);
    emit(error_hook.load(), format, args);
    va_end(args);
}

int setVerbose(int level) {
    return verbose.exchange(level);
}
LogHook setLogMessageHook(LogHook hook) {
    return message_hook.exchange(hook);
}
LogHook setLogErrorHook(LogHook hook) {
    return error_hook.exchange(hook);
}

ScopedLogCapture::ScopedLogCapture()
    : previous_message_(setLogMessageHook(capture_message)),
      previous_error_(setLogErrorHook(capture_error)), previous_verbose_(setVerbose(1)) {
    reset();
}

ScopedLogCapture::~ScopedLogCapture() {
    // Nested captures must end in reverse order, or a stale hook is restored.
    setLogMessageHook(previous_message_);
    setLogErrorHook(previous_error_);
    setVerbose(previous_verbose_);
}

const std::string& ScopedLogCapture::messages() const {
    return captured_messages;
}
const std::string& ScopedLogCapture::errors() const {
    return captured_errors;
}

void ScopedLogCapture::reset() {
    captured_messages.clear();
    captured_errors.clear();
}

} // namespace trimesh
