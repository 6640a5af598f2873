#pragma once

// The purge tower of printers that change filament with their own G-code: it
// leaves placeholders for the change, purges in lines across the tower and
// keeps every tower layer solid with fill, walls and a brim.

#include "engine/multimaterial/PurgeTowerState.hpp"
#include "engine/multimaterial/TowerGCodeWriter.hpp"
#include "engine/multimaterial/TowerPlanLayer.hpp"
#include "engine/print/PurgeTower.hpp"

#include <cstdint>
#include <limits>
#include <vector>

namespace Plyvex {

class PrintConfig;

// The no-tool value: the final block changes to nothing.
inline constexpr uint32_t tower_no_tool = std::numeric_limits<uint32_t>::max();

struct TowerToolChange {
    uint64_t from_tool = 0;
    uint64_t to_tool = 0;
    // mm of tower depth the purge takes.
    float depth_needed = 0;
    // mm³ drawn as purge lines.
    float wipe_amount = 0;
    // mm of purge line.
    float purge_length = 0;
    // mm³ carried into the block.
    float purge_amount = 0;
};

using TowerLayer = TowerPlanLayer<TowerToolChange>;

class WipeTower final : public PurgeTower, private PurgeTowerState<TowerLayer> {
public:
    // Reads the print options; `from_tool` is in the nozzle at the start, `height`
    // the top of the print (mm). Single-threaded.
    WipeTower(const PrintConfig& config, size_t plate_index, uint32_t from_tool, float height);

    void add_filament(size_t index, const PrintConfig& config);
    void plan_purge(float z, float layer_height, uint32_t from_tool, uint32_t to_tool,
                    float wipe_amount, float purge_amount);
    void plan_depths();
    void begin_layer(float z, float layer_height);
    float filament_per_length(float height) const;

    ToolChangeBlock make_tool_change(uint32_t tool, bool draw_wall, bool visit_origin);
    void write_filament_change(TowerGCodeWriter& writer, uint32_t tool);
    void write_purge_lines(TowerGCodeWriter& writer, const TowerBox& box, float purge_length);
    bool needs_thick_bridge(float y) const;
    TowerBox snap_to_line_grid(TowerBox box) const;

    void generate_blocks(std::vector<std::vector<ToolChangeBlock>>& result);
    ToolChangeBlock make_layer_finish(bool draw_wall);
    ToolChangeBlock make_wall_only();

    const std::vector<TowerLayer>& plan() const { return plan_; }
    const std::vector<TowerFilamentParams>& filaments() const { return filaments_; }
    float spacing_factor() const { return spacing_factor_; }
    float line_width() const { return line_width_; }
    bool layer_done() const { return layer_done_; }
    bool last_layer_fill() const { return last_layer_fill_; }

    // The print's step drives the tower through these.
    void set_extruder(size_t index, const PrintConfig& config) override {
        add_filament(index, config);
    }
    void plan_tool_change(float z, float h, uint32_t from, uint32_t to, float wipe_amount,
                          float purge_amount) override {
        plan_purge(z, h, from, to, wipe_amount, purge_amount);
    }
    // Kept for the caller; this tower finishes every layer whatever it says.
    void set_last_layer_fill(bool fill) override { last_layer_fill_ = fill; }
    void generate(std::vector<std::vector<ToolChangeBlock>>& result) override {
        generate_blocks(result);
    }
    void move_to_layer(float z, float h) override { begin_layer(z, h); }
    bool layer_full() const override { return layer_done_; }
    ToolChangeBlock final_tool_change() override {
        return make_tool_change(tower_no_tool, false, false);
    }
    float depth() const override { return depth_; }
    float brim_width_used() const override { return brim_width_used_; }
    float height() const override { return height_; }
    float width() const override { return width_; }
    float layer_height() const override { return layer_height_; }
    std::pair<float, float> position() const override { return position_; }
    std::vector<float> used_filament() const override { return used_length_; }
    int32_t tool_change_count() const override { return change_count_; }
    // One depth for the whole tower.
    std::vector<std::pair<float, float>> depth_by_height() const override { return {}; }

private:
    bool first_layer() const { return cursor_ == first_tower_layer_; }
    bool cursor_valid() const { return cursor_ < plan_.size(); }
    const TowerLayer& cursor_layer() const { return plan_[cursor_]; }
    float finish_feedrate() const;
    TowerBox fill_box() const;
    TowerBox wall_box() const;
    void rectangle_with_bridge(TowerGCodeWriter& writer, const Vec2f& corner, float w, float h,
                               float f);
    ToolChangeBlock make_block(TowerGCodeWriter& writer, uint32_t from_tool, bool finishes_layer,
                               float purge_amount) const;
    void book_used(TowerGCodeWriter& writer);

    static constexpr float tower_epsilon = 0.001f;
    bool timelapse_walls_ = false;
    float grid_gap_ = 10.f;
    uint32_t current_tool_ = 0;
    bool last_layer_fill_ = true;
};

} // namespace Plyvex
