#pragma once
// A Tracer that records every call; for tests of long operations.

#include "wqglobal/Tracer.h"

#include <string>
#include <vector>

namespace testing_support {

class RecordingTracer : public wqglobal::Tracer {
public:
    // interrupt() answers true from its `stop_after`-th call on (0 = never).
    explicit RecordingTracer(int stop_after = 0) : stop_after_(stop_after) {}

    void progress(float fraction) override { progress_values.push_back(fraction); }
    bool interrupt() override {
        ++interrupt_calls;
        return stop_after_ > 0 && interrupt_calls >= stop_after_;
    }
    void message(const char* text) override { messages.emplace_back(text ? text : ""); }
    void failed(const char* text) override { failures.emplace_back(text ? text : ""); }

    std::vector<float> progress_values;
    std::vector<std::string> messages;
    std::vector<std::string> failures;
    int interrupt_calls = 0;

private:
    int stop_after_;
};

} // namespace testing_support
