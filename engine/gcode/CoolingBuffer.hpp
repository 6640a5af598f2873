#pragma once

// The cooling stage of the layer pipeline: collects the layers' G-code up to a flush, times
// the moves, slows the adjustable extrusion blocks of a layer that would print faster than
// its minimum layer time, decides the part-cooling and auxiliary fan speeds per layer and
// tool, and writes the text back with the new feedrates, the fan commands and without the
// generator's private markers.

#include "engine/gcode/CoolingLines.hpp"
#include "engine/gcode/CoolingSlowDown.hpp"
#include "engine/geometry/Vec.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Plyvex {

class GCodeEmitter;
class PrintConfig;

class CoolingBuffer {
public:
    // Reads the options of `config` (which must outlive the buffer) and, from `writer`, its
    // tool-select prefix, its extruder ids (tool 0 alone when it has none) and its position.
    CoolingBuffer(const PrintConfig& config, const GCodeEmitter& writer);

    // Moves the tracked position (mm) and forgets the fan speeds, so that the next flush
    // writes them again.
    void reset_position(const Vec3d& position);

    // The lines of `text` as feed_layer reads them. Reads nothing but the options: it may run
    // on any thread, for several texts at once, while the buffer cools others.
    CoolingLines read_ahead(std::string_view text) const;
    // Appends `text`; without `flush` returns nothing. With `flush`, times, slows down and
    // rewrites everything collected as the layer `layer_index` and returns it. `ahead` (may
    // be null) is what read_ahead gave for `text`. Never throws for any text.
    std::string feed_layer(std::string_view text, uint64_t layer_index, bool flush,
                           const CoolingLines* ahead = nullptr);

    // The timed lines of `text`, one group per tool in the writer's order; moves the
    // tracked position to where the text leaves the tool.
    std::vector<ToolCoolingGroup> scan_moves(std::string_view text);
    // `text` with feedrates, fan commands and without markers, for the layer `layer_index`
    // that takes `layer_time` seconds.
    std::string rewrite_layer(std::string_view text, uint64_t layer_index, float layer_time,
                              const std::vector<ToolCoolingGroup>& groups);

    // The tool printing at the start of the collected text; the generator sets it.
    unsigned current_tool = 0;

private:
    // Times, slows down and rewrites `text`, whose lines are `lines`.
    std::string cool_text(std::string_view text, uint64_t layer_index, const CoolingLines& lines);
    // The timed lines of `text`, read as `read`, as scan_moves gives them.
    std::vector<ToolCoolingGroup> time_lines(std::string_view text, const CoolingLines& read);
    // The fan state of one rewrite.
    struct FanState;
    void update_layer_fans(uint64_t layer_index, float layer_time, FanState& state,
                           std::string& out);
    void edit_feedrate(std::string_view text, const TimedLine& line, FanState& state,
                       std::string& out) const;
    // Index of the group of `tool` in the tool list.
    size_t group_of(unsigned tool) const;

    const PrintConfig& config_;
    std::string tool_prefix_;
    std::vector<unsigned> tool_ids_;
    // Group index by tool id.
    std::vector<size_t> group_index_;
    std::string pending_;
    // The lines of pending_ read ahead, when pending_read_.
    CoolingLines pending_lines_;
    bool pending_read_ = true;
    // By CoolingAxis; I and J absolute.
    std::array<float, cooling_axis_count> position_{};
    int layer_fan_speed_ = -1;
    int auxiliary_fan_speed_ = -1;
    int commanded_fan_speed_ = -1;
    // The part-cooling speed of the last fan command written (-1: none yet).
    int written_fan_speed_ = -1;
    int special_area_countdown_ = 0;
};

} // namespace Plyvex
