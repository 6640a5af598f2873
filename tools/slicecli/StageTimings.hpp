#pragma once
// The wall time of each stage of a run (reading, the engine's stages as its
// status texts name them, the summary), for --timings.

#include <chrono>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace slicecli {

class StageTimings {
public:
    // Ends the running stage and starts `stage`; a stage met again adds to
    // its first entry, and the running stage named again goes on.
    void begin(const std::string& stage);
    void end();
    // "  stage: 1.234 s" per stage in the order they first began.
    void print(std::ostream& out) const;

private:
    std::vector<std::pair<std::string, double>> stages_;
    size_t running_ = 0; // index in stages_; stages_.size(): none
    std::chrono::steady_clock::time_point started_;
};

} // namespace slicecli
