#pragma once

// Places the wipe tower's blocks into the layer G-code: decides when a block is due,
// travels to the tower and back, turns the block's moves from the tower's frame into
// machine coordinates, and fills the places the tower left for the filament change.

#include "engine/geometry/Vec.hpp"
#include "engine/print/WipeTowerResults.hpp"

#include <string>
#include <vector>

namespace Plyvex {

class GCodeComposer;

class WipeTowerIntegration {
public:
    // The tower of `composer`'s plate: position, rotation and offsets from its options.
    WipeTowerIntegration(const GCodeComposer& composer,
                         const std::vector<std::vector<ToolChangeBlock>>& tool_changes,
                         const ToolChangeBlock& final_purge, const Vec3d& plate_origin);

    // Whether tool_change_gcode would write nothing for `extruder_id`. Throws RuntimeError
    // when a change is due and the tower layer has no block left.
    bool nothing_to_emit(const GCodeComposer& composer, int extruder_id, bool finish_layer) const;
    // The due block (or blocks) of the current tower layer.
    std::string tool_change_gcode(GCodeComposer& composer, int extruder_id, bool finish_layer);
    // The final purge (towers that do not carry their changes themselves).
    std::string final_purge_gcode(GCodeComposer& composer);
    // Block whose change the generator writes (`new_id` -1: none; `z` -1: current height).
    std::string append_tcr(GCodeComposer& composer, const ToolChangeBlock& block, int new_id,
                           double z);
    // Block that carries the change itself, with places for the filament G-code.
    std::string append_tcr_inline(GCodeComposer& composer, const ToolChangeBlock& block, int new_id,
                                  double z);
    // Block text with its moves rotated by `angle` (radians) and shifted by `translation`,
    // less the extruder offset; the words around the rewritten ones keep their blanks.
    std::string rewrite_tower_gcode(const ToolChangeBlock& block, const Vec2f& translation,
                                    float angle) const;
    // A tower point in machine coordinates.
    Vec2f place_tower_point(const Vec2f& point) const;

    // The pipeline's walk over the tower layers.
    void next_layer() {
        ++layer_idx;
        tool_change_idx = 0;
    }

    Vec2f tower_pos = Vec2f::Zero();
    float rotation_deg = 0;
    std::vector<Vec2d> extruder_offsets;
    bool single_extruder_mm = false;
    bool smooth_timelapse = false;
    bool no_sparse_layers = false;
    bool first_print_pending = true;
    int layer_idx = -1;
    int tool_change_idx = 0;
    double last_tower_z = 0;

private:
    float angle() const;
    Vec2f extruder_offset(int id) const;
    // Travel to the block's start: retraction, routed travel, deretraction.
    std::string travel_to_block(GCodeComposer& composer, const Vec2f& start);
    std::string finish(GCodeComposer& composer, const ToolChangeBlock& block, const Vec2f& end,
                       double z, double current_z, std::string text);

    const std::vector<std::vector<ToolChangeBlock>>& tool_changes_;
    const ToolChangeBlock& final_purge_;
    Vec2f plate_origin_;
};

} // namespace Plyvex
