#include "tools/slicecli/StageTimings.hpp"

#include <cstdio>

namespace slicecli {

void StageTimings::begin(const std::string& stage) {
    if (running_ < stages_.size() && stages_[running_].first == stage)
        return;
    end();
    running_ = 0;
    while (running_ < stages_.size() && stages_[running_].first != stage)
        ++running_;
    if (running_ == stages_.size())
        stages_.emplace_back(stage, 0.);
    started_ = std::chrono::steady_clock::now();
}

void StageTimings::end() {
    if (running_ < stages_.size())
        stages_[running_].second +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    running_ = stages_.size();
}

void StageTimings::print(std::ostream& out) const {
    for (const auto& [stage, seconds] : stages_) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f s", seconds);
        out << "  " << stage << ": " << text << "\n";
    }
}

} // namespace slicecli
