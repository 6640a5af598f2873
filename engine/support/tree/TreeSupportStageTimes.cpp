// The process-wide stage time record of the layer-based tree support.

#include "engine/support/tree/TreeSupportStageTimes.hpp"

namespace Plyvex {

// Keeps one set of atomic millisecond counters for the whole process and prints them as one line.
// Timers add to a counter from whichever thread they run on, and the relaxed order keeps the
// counts right without ordering other memory.
TreeSupportStageTimes& TreeSupportStageTimes::instance() {
    static TreeSupportStageTimes record;
    return record;
}

void TreeSupportStageTimes::set(TreeSupportStage stage, uint32_t ms) {
    m_ms[size_t(stage)].store(ms, std::memory_order_relaxed);
}

void TreeSupportStageTimes::add(TreeSupportStage stage, uint32_t ms) {
    m_ms[size_t(stage)].fetch_add(ms, std::memory_order_relaxed);
}

uint32_t TreeSupportStageTimes::get(TreeSupportStage stage) const {
    return m_ms[size_t(stage)].load(std::memory_order_relaxed);
}

std::string TreeSupportStageTimes::text() const {
    // The stage's enum value is the index here, so the labels must follow the enum's order. Total
    // has no label because it opens the line.
    static constexpr const char* labels[tree_support_stage_count - 1] = {
        "; STAGE_DETECT_OVERHANGS: ",   "; STAGE_GENERATE_CONTACT_NODES: ",
        "; STAGE_DROP_DOWN_NODES: ",    "; STAGE_DRAW_CIRCLES: ",
        "; STAGE_GENERATE_TOOLPATHS: ", "; STAGE_MinimumSpanningTree: ",
        "; STAGE_GET_AVOIDANCE: ",      "; STAGE_projection_onto_ex: ",
        "; STAGE_get_collision: ",      "; STAGE_intersection_ln: "};
    std::string out = "total overhange cost: " + std::to_string(get(TreeSupportStage::Total));
    for (size_t i = 0; i + 1 < tree_support_stage_count; ++i)
        out += labels[i] + std::to_string(get(TreeSupportStage(i)));
    return out;
}

uint32_t elapsed_ms_since(std::chrono::steady_clock::time_point start) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    // The division drops the remainder: 1999 microseconds count as 1 ms, and a scope shorter than
    // 1 ms adds 0.
    return uint32_t(us / 1000);
}

} // namespace Plyvex
