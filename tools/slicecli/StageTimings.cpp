/*
 * Takes a wall and a CPU reading when a stage starts and adds the differences to its entry when it
 * ends, so print() is complete only after end().
 */
#include "tools/slicecli/StageTimings.hpp"

#include <sys/resource.h>

#include <cstdio>

namespace slicecli {

namespace {

// User and system time of every thread of the process so far, in seconds.
double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

void StageTimings::begin(const std::string& stage) {
    if (running_ < stages_.size() && stages_[running_].name == stage)
        return;
    // Must precede the search, which overwrites the index of the stage to be charged.
    end();
    running_ = 0;
    while (running_ < stages_.size() && stages_[running_].name != stage)
        ++running_;
    // The search stopped at the old size, which is the index the new entry gets.
    if (running_ == stages_.size())
        stages_.push_back({stage});
    started_ = std::chrono::steady_clock::now();
    started_cpu_ = process_cpu_seconds();
}

void StageTimings::end() {
    // With no stage running, as on a second end() in a row, nothing is added.
    if (running_ < stages_.size()) {
        Stage& stage = stages_[running_];
        stage.wall +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        stage.cpu += process_cpu_seconds() - started_cpu_;
    }
    running_ = stages_.size();
}

void StageTimings::print(std::ostream& out) const {
    for (const Stage& stage : stages_) {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f s, CPU %.3f s", stage.wall, stage.cpu);
        out << "  " << stage.name << ": " << text << "\n";
    }
}

} // namespace slicecli
