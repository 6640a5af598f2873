#pragma once

// The purge tower that changes filament itself: for every change it rams the
// old filament, unloads and cools it, loads the new one and purges it; every
// tower layer is completed with a fill, an outline widened by a stabilising
// cone and, on the first layer, a brim.

#include "engine/geometry/Polygon.hpp"
#include "engine/multimaterial/PurgeTowerState.hpp"
#include "engine/multimaterial/RammingTowerWriter.hpp"
#include "engine/multimaterial/TowerPlanLayer.hpp"
#include "engine/print/PurgeTower.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace Plyvex {

class PrintConfig;
class PrintRegionConfig;

// What the ramming tower reads of one filament beyond the writer's record.
struct RammingFilamentParams {
    int temperature = 0;
    int first_layer_temperature = 0;
    // mm/s.
    float load_speed = 0;
    float load_speed_start = 0;
    float unload_speed = 0;
    float unload_speed_start = 0;
    // Seconds.
    float park_delay = 0;
    int cooling_moves = 0;
    float cooling_speed_first = 0;
    float cooling_speed_last = 0;
    float ramming_width_factor = 1.f;
    float ramming_step_factor = 1.f;
    // mm³/s of each ramming step.
    std::vector<float> ramming_flows;
    float nozzle_diameter = 0;
    bool multitool_ramming = false;
    // Seconds.
    float ramming_step_time = 0;
};

struct RammingToolChange {
    size_t from_tool = 0;
    size_t to_tool = 0;
    float depth_needed = 0;
    float ramming_depth = 0;
    float first_line_rest = 0;
    // mm³.
    float purge_amount = 0;

    bool operator==(const RammingToolChange&) const = default;
};

using RammingTowerLayer = TowerPlanLayer<RammingToolChange>;

class RammingWipeTower final : public PurgeTower, private PurgeTowerState<RammingTowerLayer> {
public:
    // Single-threaded.
    RammingWipeTower(const PrintConfig& config, const PrintRegionConfig& region, size_t plate_index,
                     size_t initial_tool);

    void add_filament(size_t index, const PrintConfig& config);
    void plan_purge(float z, float layer_height, size_t from, size_t to, float volume);
    void compute_depths();
    // The per-layer set-up: cursor, direction, counts and flow.
    void begin_layer(float z, float layer_height);
    std::vector<std::pair<float, float>> depth_profile() const;

    ToolChangeBlock make_tool_change(size_t tool);
    void generate_blocks(std::vector<std::vector<ToolChangeBlock>>& out);
    void credit_sparse_infill();
    ToolChangeBlock make_layer_fill();

    const std::vector<RammingTowerLayer>& plan() const { return plan_; }
    float line_width() const { return line_width_; }
    float layer_flow() const { return layer_flow_; }
    int direction() const { return direction_; }
    int32_t layer_count() const { return layer_count_; }
    bool layer_done() const { return layer_done_; }
    const std::vector<RammingFilamentParams>& ramming_params() const { return ramming_; }

    // The print's step drives the tower through these.
    void set_extruder(size_t index, const PrintConfig& config) override {
        add_filament(index, config);
    }
    // The ramming tower purges by volume: `purge_amount`.
    void plan_tool_change(float z, float h, uint32_t from, uint32_t to, float,
                          float purge_amount) override {
        plan_purge(z, h, from, to, purge_amount);
    }
    void set_last_layer_fill(bool) override {}
    void generate(std::vector<std::vector<ToolChangeBlock>>& out) override { generate_blocks(out); }
    void set_layer(float z, float h) { begin_layer(z, h); }
    void move_to_layer(float z, float h) override { begin_layer(z, h); }
    bool layer_full() const override { return layer_done_; }
    ToolChangeBlock final_tool_change() override { return make_tool_change(no_tool); }
    float depth() const override { return depth_; }
    float brim_width_used() const override { return brim_width_used_; }
    float height() const override { return height_; }
    float width() const override { return width_; }
    float layer_height() const override { return layer_height_; }
    std::pair<float, float> position() const override { return position_; }
    std::vector<float> used_filament() const override { return used_length_; }
    int32_t tool_change_count() const override { return change_count_; }
    std::vector<std::pair<float, float>> depth_by_height() const override {
        return depth_profile();
    }

    static constexpr size_t no_tool = std::numeric_limits<size_t>::max();

private:
    bool tool_valid(size_t tool) const { return tool < filaments_.size(); }
    bool cursor_valid() const { return cursor_ < plan_.size(); }
    bool first_layer() const { return cursor_ == first_tower_layer_; }
    bool first_like() const;
    bool soluble(size_t tool) const { return tool_valid(tool) && filaments_[tool].soluble; }
    // Everything a sparse-fill credit pass reads or changes (but the filament
    // used, which generation resets): equal before and after a pass means every
    // further pass repeats it.
    auto credit_state() const {
        return std::make_tuple(plan_, depth_, height_, stacked_height_, z_, layer_height_,
                               layer_flow_, depth_used_, brim_width_used_, cursor_, active_tool_,
                               layer_count_, change_count_, direction_, last_temperature_,
                               layer_done_, rightward_);
    }
    void book_used(TowerGCodeWriter& writer);
    ToolChangeBlock close_block(TowerGCodeWriter& writer, size_t from_tool,
                                bool finishes_layer) const;
    void write_unload(RammingTowerWriter& writer, const TowerBox& box, int temperature);
    void write_filament_switch(RammingTowerWriter& writer, size_t tool);
    void write_load(RammingTowerWriter& writer, const TowerBox& box);
    void write_purge_lines(RammingTowerWriter& writer, const TowerBox& box, float purge_amount);
    Polygon write_outline(RammingTowerWriter& writer, const TowerBox& box, float feed,
                          bool cone_infill);

    static constexpr float epsilon = 0.001f;
    bool semm_ = false;
    bool ramming_enabled_ = false;
    float cone_angle_ = 0;
    int last_temperature_ = -1;
    float infill_speed_ = 0;
    float perimeter_speed_ = 0;
    float cooling_tube_retraction_ = 0;
    float cooling_tube_length_ = 0;
    float parking_pos_retraction_ = 0;
    float extra_loading_move_ = 0;
    float grid_gap_ = 0;
    bool high_current_ = false;
    uint8_t flavour_ = 0;
    std::vector<RammingFilamentParams> ramming_;
    int direction_ = 1;
    size_t active_tool_ = 0;
    float stacked_height_ = 0;
    // Set while a credit pass only measures blocks: their writers keep no text.
    bool measuring_ = false;
};

} // namespace Plyvex
