#pragma once

// The pressure-advance line test: one line per value, each printed slow, fast, slow so that
// the corners of the speed changes show the effect of the value, an anchor line joining
// them and, optionally, a filled box beside them with every second value drawn on top in
// seven-segment digits. Written in place of the layers when a print calibrates pressure
// advance with lines.

#include "engine/geometry/Vec.hpp"

#include <cstdint>
#include <string>

namespace Plyvex {

class FullPrintConfig;
class GCodeComposer;
class GCodeEmitter;

// Print speed (mm/s) of the test for a line of this width and height: the outer wall speed
// (at least 100), capped by the filament's volumetric limit, rounded down.
float pattern_speed(const FullPrintConfig& config, float line_width, float layer_height);
// Filament length per mm of a line of this width and height.
double pattern_e_per_mm(double line_width, double layer_height, double nozzle_diameter,
                        double filament_diameter, double flow_ratio);
// The value as the digits draw it: six decimals, trailing zeros and point dropped.
std::string format_pattern_number(double value);

class PressureAdvanceTestPattern {
public:
    struct BoxParams {
        bool fill = false;
        // Lowered in place to what fits the box.
        int32_t perimeters = 0;
        double layer_height = 0;
        double line_width = 0;
        // mm/min.
        double speed = 0;
    };

    explicit PressureAdvanceTestPattern(GCodeComposer& composer);

    // The test placed in the middle of the bed, `count` values from `start` on (fewer when
    // the bed is not deep enough).
    std::string generate(double start, double step, int32_t count);
    std::string print_lines(double x, double y, double start, double step, int32_t count);
    std::string draw_box(GCodeEmitter& writer, double x, double y, double width, double height,
                         BoxParams& params);
    std::string draw_number(double x, double y, double value, double line_width, double e_per_mm,
                            double feedrate, GCodeEmitter& writer);
    std::string draw_digit(double x, double y, char character, double line_width, double e_per_mm,
                           GCodeEmitter& writer);
    // Retract, travel, unretract.
    std::string move_to(const Vec2d& point, GCodeEmitter& writer, const std::string& comment);
    // An extruding line from the last position, with the box's flow.
    std::string draw_line(GCodeEmitter& writer, const Vec2d& point, double line_width,
                          double layer_height, double speed, const std::string& comment);

    double slow_speed = 0;
    double fast_speed = 0;
    bool draw_numbers = true;
    double line_width() const { return line_width_; }
    double line_spacing() const { return line_spacing_; }
    double long_length() const { return long_length_; }

private:
    GCodeComposer& composer_;
    const FullPrintConfig& config_;
    Vec2d last_position_ = Vec2d::Zero();
    double nozzle_diameter_ = 0;
    double first_layer_height_ = 0;
    double line_width_ = 0;
    double number_line_width_ = 0;
    double line_spacing_ = 3.5;
    double short_length_ = 20;
    double long_length_ = 40;
};

} // namespace Plyvex
