#pragma once
// Progress and error texts of the mesh code. By default both go to the
// standard error stream; hooks redirect them (tests capture them this way).

#include <string>

namespace trimesh {

// printf-style. Silent while the verbosity level is 0.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf-style. Always emitted.
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

using LogHook = void (*)(const char* text);

// Process-wide settings; each setter returns the previous value.
int setVerbose(int level);
LogHook setLogMessageHook(LogHook hook);
LogHook setLogErrorHook(LogHook hook);

// Collects every progress and error text while alive and restores the
// previous hooks afterwards. Not for concurrent use.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    const std::string& messages() const;
    const std::string& errors() const;
    void reset();

private:
    LogHook previous_message_;
    LogHook previous_error_;
    int previous_verbose_;
};

} // namespace trimesh
