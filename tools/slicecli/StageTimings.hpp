#pragma once
// The wall time and the process's CPU time of each stage of a run (reading,
// the engine's stages as their status texts name them, the summary), for
// --timings. Their ratio is how many threads a stage kept busy on average: a
// stage that stays near one on several threads runs serially.

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace slicecli {

class StageTimings {
public:
    // Ends the running stage and starts `stage`; a stage met again adds to
    // its first entry, and the running stage named again goes on.
    void begin(const std::string& stage);
    void end();
    // "  stage: 1.234 s, CPU 4.567 s" per stage in the order they first
    // began; the CPU time is that of all the process's threads.
    void print(std::ostream& out) const;

private:
    struct Stage {
        std::string name;
        double wall = 0; // s
        double cpu = 0;  // s
    };
    std::vector<Stage> stages_;
    size_t running_ = 0; // index in stages_; stages_.size(): none
    std::chrono::steady_clock::time_point started_;
    double started_cpu_ = 0; // s
};

} // namespace slicecli
