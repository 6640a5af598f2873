#pragma once

// The equaliser stage of the layer pipeline: limits how fast the volumetric flow may change
// between consecutive extrusion moves, lowering the flow at the end of a faster move and at
// the start of the next so that it changes at most by the configured slope, and splitting
// long moves into pieces whose feedrates ramp between the two. It answers one layer late,
// so that the flow can be limited across the layer change. It knows roles and adjustable
// blocks only from the generator's markers, and removes the role lines.

#include "engine/config/static/GCodeConfig.hpp"
#include "engine/gcode/LayerPipeline.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace Plyvex {

class PressureEqualizer {
public:
    // Takes "max_volumetric_extrusion_rate_slope" (mm³/s², both directions; the export
    // makes an equaliser only when it is above 0), its segment length (mm), the filament
    // diameters and the E mode.
    explicit PressureEqualizer(const GCodeConfig& config);

    // Parses the layer and returns the one before it, rewritten: the first call returns a
    // no-op token, and a no-op token after the last layer gives that layer back. Throws
    // RuntimeError "PressureEqualizer: Error parsing a float" for a move word whose number
    // does not read (or is not finite).
    LayerResult equalize_layer(LayerResult&& input);

private:
    static constexpr size_t role_count = 20;
    enum class LineKind : uint8_t {
        None,
        Noop,
        Other,
        Retract,
        Unretract,
        ToolChange,
        Travel,
        Extrude
    };
    enum Axis : size_t { ax, ay, az, ae, af, axis_count };

    struct Line {
        LineKind kind = LineKind::None;
        bool modified = false;
        bool adjustable = false;
        // The flow of this line is not limited, nor does it limit others (a tool without a
        // filament diameter, an unknown role, no flow or no feedrate).
        bool unlimited = false;
        uint8_t present = 0; // bit per Axis written on the line
        uint32_t role = 0;
        int64_t extruder = 0;
        // The line's text in text_, without its newline.
        size_t raw_offset = 0;
        size_t raw_length = 0;
        // mm (F in mm/min); in double, so that a long print's absolute E keeps its decimals.
        std::array<double, axis_count> start{};
        std::array<double, axis_count> end{};
        // mm³/min.
        float flow = 0;
        float start_flow = 0;
        float end_flow = 0;
        // mm³/min²: the limits that last lowered the flows going up and going down.
        float positive_used = 0;
        float negative_used = 0;

        // Moves along XY while E grows, and its flow may be limited; set when read.
        bool extrudes = false;
        // mm, 3-D; set when read.
        float move_length = 0;

        bool extruding() const { return extrudes; }
        float length() const { return move_length; }
        float xy_length() const;
        float feedrate() const { return float(end[af]); }
    };

    void parse_layer_text(std::string_view text);
    // False for a line that is not written out (a role marker).
    bool read_line(std::string_view text, Line& line);
    void read_move(std::string_view words, Line& line);
    void limit_flow_changes(size_t first, size_t last);
    void emit_line(size_t index);
    void emit_move(size_t index, float feed, std::string_view comment);
    void append_output(std::string_view text, bool newline);
    std::string_view raw(const Line& line) const {
        return std::string_view(text_).substr(line.raw_offset, line.raw_length);
    }

    std::array<float, role_count> positive_limits_{};
    std::array<float, role_count> negative_limits_{};
    std::vector<float> cross_sections_;
    std::array<double, axis_count> position_{};
    int64_t extruder_ = 0;
    uint32_t role_ = 0;
    bool retracted_ = true;
    bool relative_e_ = false;
    float max_segment_length_ = 2.f;
    // Relative E of the pieces of one move: its start, and the E written so far, so that
    // the rounded pieces add up to the move's E.
    double piece_e_origin_ = 0;
    double piece_e_written_ = 0;
    bool block_open_ = false;
    std::string output_;
    size_t previous_output_length_ = 0;
    std::deque<LayerResult> pending_;
    std::vector<Line> lines_;
    // The texts of the buffered lines.
    std::string text_;
};

} // namespace Plyvex
