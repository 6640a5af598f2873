#pragma once

// The process-wide record of how long each stage of the layer-based tree
// support took, in milliseconds. Concurrent generators share it; its
// counters are atomic, so they never tear (the totals of concurrent runs may
// mix).

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace Plyvex {

enum class TreeSupportStage : size_t {
    Overhangs,
    ContactNodes,
    DropDownNodes,
    DrawCircles,
    Toolpaths,
    SpanningTree,
    GetAvoidance,
    ProjectionOntoAreas,
    GetCollision,
    LineIntersection,
    Total,
};
inline constexpr size_t tree_support_stage_count = 11;

class TreeSupportStageTimes {
public:
    static TreeSupportStageTimes& instance();

    void set(TreeSupportStage stage, uint32_t ms);
    void add(TreeSupportStage stage, uint32_t ms);
    uint32_t get(TreeSupportStage stage) const;
    // "total overhange cost: T; STAGE_DETECT_OVERHANGS: a; ..." in record order.
    std::string text() const;

private:
    std::array<std::atomic<uint32_t>, tree_support_stage_count> m_ms{};
};

// Microseconds of a monotonic clock since `start`, as whole milliseconds.
uint32_t elapsed_ms_since(std::chrono::steady_clock::time_point start);

// Adds the lifetime of the scope to a stage's counter.
class ScopedStageTimer {
public:
    explicit ScopedStageTimer(TreeSupportStage stage)
        : m_stage(stage), m_start(std::chrono::steady_clock::now()) {}
    ScopedStageTimer(const ScopedStageTimer&) = delete;
    ScopedStageTimer& operator=(const ScopedStageTimer&) = delete;
    ~ScopedStageTimer() {
        TreeSupportStageTimes::instance().add(m_stage, elapsed_ms_since(m_start));
    }

private:
    TreeSupportStage m_stage;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace Plyvex
