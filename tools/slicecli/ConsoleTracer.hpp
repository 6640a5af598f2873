#pragma once
// The tracer of the command line: a progress bar on standard error, Ctrl-C
// asks the running slice to stop, failures are kept for the exit status.

#include "tools/slicecli/StageTimings.hpp"

#include <wqglobal/Tracer.h>

#include <cstdint>
#include <string>
#include <vector>

namespace slicecli {

class ConsoleTracer : public wqglobal::Tracer {
public:
    // Installs the Ctrl-C handler for the life of the tracer.
    // `timings` (may be null) times the stages the engine's status texts name.
    ConsoleTracer(bool show_progress, StageTimings* timings = nullptr);
    ~ConsoleTracer() override;
    ConsoleTracer(const ConsoleTracer&) = delete;
    ConsoleTracer& operator=(const ConsoleTracer&) = delete;

    void progress(float fraction) override;
    bool interrupt() override;
    void message(const char* text) override;
    void failed(const char* text) override;
    void objectWarning(const std::string& key, const std::string& text,
                       std::uint64_t objectId) override;

    // Shows a step of slicecli's own (reading the model) at the bar's start;
    // no stage of the timings.
    void note(const char* text);

    const std::vector<std::string>& failures() const { return failures_; }
    // The texts of the warnings about objects, in the order they came.
    const std::vector<std::string>& object_warnings() const { return object_warnings_; }
    // Ends the progress line.
    void finish();

private:
    void draw();

    bool show_progress_;
    StageTimings* timings_;
    float fraction_ = 0;
    std::string text_;
    bool drawn_ = false;
    std::vector<std::string> failures_;
    std::vector<std::string> object_warnings_;
};

} // namespace slicecli
