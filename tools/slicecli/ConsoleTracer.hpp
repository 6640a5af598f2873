#pragma once
// The tracer of the command line: progress on standard error, Ctrl-C asks
// the running slice to stop, failures are kept for the exit status.

#include "tools/slicecli/StageTimings.hpp"

#include <wqglobal/Tracer.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace slicecli {

enum class ProgressStyle : int32_t {
    None,  // nothing
    Bar,   // one line redrawn in place, for a terminal
    Lines, // one line per stage, for a file or a pipe
};

class ConsoleTracer : public wqglobal::Tracer {
public:
    // Installs the Ctrl-C handler for the life of the tracer: the first
    // Ctrl-C asks the slice to stop, a second one ends the process at once.
    // `timings` (may be null) times the stages the engine's status texts name.
    ConsoleTracer(ProgressStyle style, StageTimings* timings = nullptr);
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
    // Called with each stage's name (the status text before its colon) when the stage begins.
    void on_stage(std::function<void(const std::string&)> begun) { on_stage_ = std::move(begun); }

    const std::vector<std::string>& failures() const { return failures_; }
    // The texts of the warnings about objects, in the order they came.
    const std::vector<std::string>& object_warnings() const { return object_warnings_; }
    // Whether Ctrl-C was pressed since the tracer was made.
    bool stop_requested() const;
    // Ends the progress line.
    void finish();

private:
    void show();

    ProgressStyle style_;
    StageTimings* timings_;
    float fraction_ = 0;
    std::string text_;
    std::string shown_stage_; // the stage of the last line written (Lines)
    std::string stage_;       // the stage begun last
    std::function<void(const std::string&)> on_stage_;
    bool drawn_ = false;
    std::vector<std::string> failures_;
    std::vector<std::string> object_warnings_;
};

} // namespace slicecli
