#pragma once

// The slow-down of a layer that would print faster than its minimum layer time: the
// timed lines of each tool, and the stretch that lowers the feedrates of the adjustable
// blocks, fastest first, until the layer takes its minimum time.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace Plyvex {

// Bits of TimedLine::kind; a line may carry several.
namespace TimedLineKind {
enum : uint32_t {
    ToolChange = 1u << 0,                // selects another tool
    ExtrudeEnd = 1u << 1,                // closes an adjustable block
    OverhangFanStart = 1u << 2,          // an overhang region begins
    OverhangFanEnd = 1u << 3,            // it ends
    MoveG0 = 1u << 4,                    // "G0 "
    MoveG1 = 1u << 5,                    // "G1 "
    Adjustable = 1u << 6,                // opens an adjustable block (not a wipe)
    ExternalPerimeter = 1u << 7,         // a move of an outer wall
    SetsFeedrate = 1u << 8,              // a move (not G92) with an F word
    Wipe = 1u << 9,                      // a wipe move
    Dwell = 1u << 10,                    // "G4 "
    SetPosition = 1u << 11,              // "G92 "
    ArcCw = 1u << 12,                    // "G2 "
    ArcCcw = 1u << 13,                   // "G3 "
    ForceResumeFan = 1u << 14,           // the fan speed is to be written again
    SupportInterfaceFanStart = 1u << 15, // a support-interface region begins
    SupportInterfaceFanEnd = 1u << 16,   // it ends
    LayerChangeFan = 1u << 17,           // the generator's layer-start fan marker
};
} // namespace TimedLineKind

// A time_max that allows any slow-down.
inline constexpr float unbounded_time = std::numeric_limits<float>::max();

// One line of a layer's text that the cooling buffer times or rewrites.
struct TimedLine {
    uint32_t kind = 0;
    // Byte offsets of the line's first character and just past its newline.
    size_t line_start = 0;
    size_t line_end = 0;
    // Place among the timed lines of all tools in text order.
    uint32_t order = 0;
    // mm; a block's line holds the length of every move of the block.
    float length = 0;
    // mm/s.
    float feedrate = 0;
    // s.
    float time = 0;
    // Longest time after slow-down, s; unbounded_time for no limit.
    float time_max = 0;
    // The slow-down changed the feedrate.
    bool slowed = false;

    // Can still be slowed down.
    bool adjustable() const { return (kind & TimedLineKind::Adjustable) && time < time_max; }
};

// The timed lines of one tool within a layer's text.
struct ToolCoolingGroup {
    unsigned tool_id = 0;
    bool slow_down_enabled = false;
    // s.
    float min_layer_time = 0;
    // mm/s; 0 for no limit.
    float min_speed = 0;
    // In text order until the slow-down sorts them: adjustable first, fastest first.
    std::vector<TimedLine> lines;
    // Leading lines, after sorting, that can be slowed down.
    size_t adjustable_count = 0;
    // s: the lines after the adjustable ones, all lines, and all lines each at its
    // longest (unbounded_time when one of them has no limit).
    float fixed_time = 0;
    float total_time = 0;
    float max_time = 0;
    // Window of equally fast lines of the search.
    size_t range_begin = 0;
    size_t range_end = 0;
};

// Slows the adjustable lines of the groups with slow-down enabled so that the layer takes at
// least 1.001 times each group's minimum layer time, never below a group's minimum speed;
// the time of groups without slow-down counts as fixed. Returns the layer time in seconds.
float stretch_layer_time(std::vector<ToolCoolingGroup>& groups);

} // namespace Plyvex
