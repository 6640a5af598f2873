#pragma once

// The engine's log lines as text, for tests that check what the engine said:
// start_log_capture() begins collecting every line at every level,
// take_log_capture() ends it and returns the lines, each ended by "\n".

#include <scrivo/KVLog.h>

#include <memory>
#include <string>

namespace testing_support {

inline std::unique_ptr<scrivo::ScopedCapture>& captured_log_slot() {
    static std::unique_ptr<scrivo::ScopedCapture> capture;
    return capture;
}

inline void start_log_capture() {
    captured_log_slot().reset();
    captured_log_slot() = std::make_unique<scrivo::ScopedCapture>();
}

inline std::string take_log_capture() {
    std::string text;
    if (captured_log_slot())
        for (const scrivo::ScopedCapture::Line& line : captured_log_slot()->lines())
            text += line.text + "\n";
    captured_log_slot().reset();
    return text;
}

} // namespace testing_support
