#pragma once

// What the wipe-tower step leaves for the G-code: the tower's blocks for each
// tool change and its measurements.

#include "engine/geometry/Vec.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {

// One point of a block's extruded path: `width` 0 starts a run, any other
// width closes a segment of that width (mm) from the previous point.
struct BlockExtrusion {
    float x = 0;
    float y = 0;
    float width = 0;
    uint32_t tool = 0;
};

// The tower's G-code of one tool change (or of the priming or the final
// purge), as the tower generators hand it over.
struct ToolChangeBlock {
    std::string gcode;
    float print_z = 0;
    float layer_height = 0;
    // Extruder before and after the change; -1 for none.
    int32_t initial_tool = -1;
    int32_t new_tool = -1;
    bool priming = false;
    // mm³ purged into the tower.
    float purge_volume = 0;
    // Where the block starts and ends, in the tower's frame (the machine's for priming).
    Vec2f start_pos = Vec2f::Zero();
    Vec2f end_pos = Vec2f::Zero();
    // A wipe after the block, in the tower's frame.
    std::vector<Vec2f> wipe_path;
    // The block only finishes or fills a tower layer (no tool change in it).
    bool finishes_layer = false;
    // The head must travel to the tower before the block.
    bool force_travel = false;
    // Extruded segments in the tower's frame, for preview and collision checks.
    std::vector<BlockExtrusion> preview_extrusions;
    // Seconds of printing the tower counted for the block.
    float duration = 0;
};

struct WipeTowerResults {
    std::unique_ptr<std::vector<ToolChangeBlock>> priming;
    // One list per tower layer.
    std::vector<std::vector<ToolChangeBlock>> tool_changes;
    std::unique_ptr<ToolChangeBlock> final_purge;
    // Filament the tower used, per extruder.
    std::vector<float> used_filament;
    // -1 until counted.
    int32_t tool_change_count = -1;
    // Millimetres.
    float depth = 0;
    // (z, depth) pairs of the ramming tower.
    std::vector<std::pair<float, float>> z_and_depth_pairs;
    float brim_width = 0;
    float height = 0;

    // Leaves the depth profile and the height alone.
    void clear() {
        priming.reset();
        tool_changes.clear();
        final_purge.reset();
        used_filament.clear();
        tool_change_count = -1;
        depth = 0;
        brim_width = 0;
    }
};

} // namespace Plyvex
