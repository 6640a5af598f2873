/*
 * Writes the G-code of a pressure advance test: a stack of lines, each printed slow, fast, slow at
 * its own value, beside a filled box that carries the values as digits. generate() fits the
 * drawing to the bed and hands over to print_lines(), which draws lines, box and digits in that
 * order. Box strokes get their extrusion from the distance to last_position_, which move_to() and
 * draw_line() keep up to date; test lines and digits pass their amounts explicitly.
 */
#include "engine/gcode/PressureAdvancePattern.hpp"

#include "engine/gcode/GCodeComposer.hpp"
#include "engine/slicing/Flow.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace Plyvex {

namespace {

constexpr double fill_overlap = 1. / 3.;
constexpr double digit_segment = 2.0;
constexpr double digit_gap = 1.0;
// At most this many characters plus one are drawn.
constexpr size_t last_character = 5;
// Shrinks the bed of a round printer to the square inside it.
constexpr double round_bed_scale = 0.7071085572242737;

double mm3_per_mm(double width, double height, double nozzle) {
    return Flow(float(width), float(height), 0.f, float(nozzle), false).mm3_per_mm();
}

} // namespace

// Takes the speed at which the first filament reaches its volumetric limit, capped by the outer
// wall speed or 100, whichever is higher, and rounds down. At 12 mm³/s and 0.09 mm³ per mm the
// limit is 133.3: an outer wall speed of 200 gives 133, one of 60 gives 100.
float pattern_speed(const FullPrintConfig& config, float line_width, float layer_height) {
    const double volumetric = config.filament_max_volumetric_speed.get_at(0);
    const double nozzle = config.nozzle_diameter.get_at(0);
    const double flow = mm3_per_mm(line_width, layer_height, nozzle);
    return float(
        std::floor(std::min(volumetric / flow, std::max(config.outer_wall_speed.value, 100.))));
}

// Divides the line's volume per millimetre by the filament's cross-section. A 1.75 mm filament has
// 2.405 mm², so 0.12 mm³ per mm at flow ratio 1 feeds about 0.05 mm.
double pattern_e_per_mm(double line_width, double layer_height, double nozzle_diameter,
                        double filament_diameter, double flow_ratio) {
    const float radius = float(filament_diameter) * 0.5f;
    return double(float(flow_ratio)) * mm3_per_mm(line_width, layer_height, nozzle_diameter) /
           (std::numbers::pi * double(radius) * double(radius));
}

std::string format_pattern_number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    std::string text(buffer);
    // The point ends this loop, so zeros of the whole part survive: 0.040000 becomes 0.04, while
    // 10.000000 stops at its point, which goes next, leaving 10.
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// nozzle_diameter_ must stay declared before both widths, as members initialise in declaration
// order and the widths read it. A 0.4 nozzle gets 0.6 mm lines, a 0.6 nozzle 0.63 mm.
PressureAdvanceTestPattern::PressureAdvanceTestPattern(GCodeComposer& composer)
    : composer_(composer), config_(composer.config),
      nozzle_diameter_(composer.config.nozzle_diameter.get_at(0)),
      first_layer_height_(composer.config.initial_layer_print_height.value),
      line_width_(nozzle_diameter_ * (nozzle_diameter_ < 0.51 ? 1.5 : 1.05)),
      number_line_width_(nozzle_diameter_) {}

std::string PressureAdvanceTestPattern::generate(double start, double step, int32_t count) {
    Vec2d low(0, 0), high(0, 0);
    const std::vector<Vec2d>& bed = config_.printable_area.values;
    if (!bed.empty()) {
        low = high = bed.front();
        for (const Vec2d& point : bed) {
            low = low.cwiseMin(point);
            high = high.cwiseMax(point);
        }
    }
    // More than four outline points are taken to mean a round bed, whose bounding box has corners
    // the printer can't reach.
    if (bed.size() > 4) {
        low *= round_bed_scale;
        high *= round_bed_scale;
    }
    const Vec2d size = high - low;
    // Keeps 10 mm of the depth free and drops lines that don't fit, so the last values may be
    // missing from the print.
    const int32_t lines = std::min(count, int32_t(std::max((size.y() - 10) / line_spacing_, 0.)));
    // Beds narrower than 120 mm shorten the fast part by the difference: 100 mm leaves 20 mm. Both
    // x below and print_lines() read this member, so it is set first.
    long_length_ = 40 + std::min(size.x() - 120, 0.);
    const double x = (size.x() - 2 * short_length_ - long_length_ - 20) * 0.5 + low.x();
    const double y = (size.y() - lines * line_spacing_) * 0.5 + low.y();
    return print_lines(x, y, start, step, lines);
}

std::string PressureAdvanceTestPattern::print_lines(double x, double y, double start, double step,
                                                    int32_t count) {
    GCodeEmitter& writer = composer_.writer;
    const double e_per_mm =
        pattern_e_per_mm(line_width_, first_layer_height_, nozzle_diameter_,
                         config_.filament_diameter.get_at(0), config_.print_flow_ratio.value);
    const double slow = double(int64_t(slow_speed * 60));
    const double fast = double(int64_t(fast_speed * 60));
    const double spacing = line_spacing_;
    std::string text = writer.travel_z(first_layer_height_);
    // The anchor line joins the starts of all lines, with 20 % more material to stick.
    text += move_to(Vec2d(x, y + count * spacing), writer, "");
    text += writer.emit_feedrate(slow);
    text += writer.extrude_line_to(Vec2d(x, y), e_per_mm * spacing * count * 1.2);
    for (int32_t i = 0; i < count; ++i) {
        const double yi = y + i * spacing;
        text += writer.emit_pressure_advance(start + i * step);
        text += move_to(Vec2d(x, yi), writer, "");
        text += writer.emit_feedrate(slow);
        text += writer.extrude_line_to(Vec2d(x + short_length_, yi), short_length_ * e_per_mm);
        // All three parts get the same material per millimetre, so just the speed changes; a wrong
        // pressure advance value shows as a thick or thin spot at the two changes.
        text += writer.emit_feedrate(fast);
        text += writer.extrude_line_to(Vec2d(x + short_length_ + long_length_, yi),
                                       long_length_ * e_per_mm);
        text += writer.emit_feedrate(slow);
        text += writer.extrude_line_to(Vec2d(x + 2 * short_length_ + long_length_, yi),
                                       short_length_ * e_per_mm);
    }
    // Comes before the early return, so the last test value doesn't carry over into the digits or
    // whatever is printed next.
    text += writer.emit_pressure_advance(0);
    if (!draw_numbers)
        return text;
    const double box_x = x + 2 * short_length_ + long_length_;
    BoxParams box;
    box.fill = true;
    box.perimeters = 2;
    box.layer_height = first_layer_height_;
    box.line_width = line_width_;
    box.speed = fast;
    text += draw_box(writer, box_x, y - spacing, 8 * (digit_segment + digit_gap),
                     (count + 1) * spacing, box);
    // The digits form a second layer of the same height on top of the box, which is why their
    // extrusion still uses the first layer height.
    text += writer.travel_z(first_layer_height_ * 2);
    const double number_e_per_mm =
        pattern_e_per_mm(number_line_width_, first_layer_height_, nozzle_diameter_,
                         config_.filament_diameter.get_at(0), config_.print_flow_ratio.value);
    for (int32_t j = 0; j < count; j += 2)
        text += draw_number(box_x + 3 + line_width_, y + j * spacing + spacing * 0.5,
                            start + j * step, number_line_width_, number_e_per_mm, 3600, writer);
    return text;
}

// Draws perimeters from the outside in, then fills the rest with diagonals. params.perimeters is
// lowered in place when the box is too small, so a caller that reuses params gets the reduced
// count.
std::string PressureAdvanceTestPattern::draw_box(GCodeEmitter& writer, double x, double y,
                                                 double width, double height, BoxParams& params) {
    const double sin45 = std::sin(std::numbers::pi / 4);
    // Lines sit s apart, a little less than their width so that they overlap; d is the same pitch
    // measured along an edge that the diagonals meet at 45 degrees. Width 0.6 and height 0.2 give
    // s 0.557 and d 0.788.
    const double s = params.line_width - params.layer_height * 0.21460183660255172;
    const double d = s / sin45;
    const int32_t fitting =
        int32_t(std::min(std::floor(sin45 * height) / d, std::floor(sin45 * width) / d));
    params.perimeters = std::min(fitting, params.perimeters);
    const auto line = [&](const Vec2d& point, const char* comment) {
        return draw_line(writer, point, params.line_width, params.layer_height, params.speed,
                         comment);
    };

    std::string text = move_to(Vec2d(x, y), writer, "Move to box start");
    double px = x, py = y;
    for (int32_t i = 0; i < params.perimeters; ++i) {
        if (i > 0) {
            px += s;
            py += s;
            text += move_to(Vec2d(px, py), writer, "Step inwards to print next perimeter");
        }
        const double inner_width = width - 2 * i * s, inner_height = height - 2 * i * s;
        text += line(Vec2d(px, py + inner_height), "Draw perimeter (up)");
        text += line(Vec2d(px + inner_width, py + inner_height), "Draw perimeter (right)");
        text += line(Vec2d(px + inner_width, py), "Draw perimeter (down)");
        text += line(Vec2d(px, py), "Draw perimeter (left)");
    }
    if (!params.fill)
        return text;

    // The fill stops two thirds of a line width inside the innermost perimeter's centre line. With
    // two perimeters, width 0.6 and s 0.557 the inset is 0.4 + 0.557 = 0.957.
    const double inset = (1 - fill_overlap) * params.line_width + (params.perimeters - 1) * s;
    const double L = x + inset, R = x + width - inset, B = y + inset, T = y + height - inset;
    const double Wf = R - L, Hf = T - B;
    const int32_t nx = int32_t(std::floor(Wf / d)), ny = int32_t(std::floor(Hf / d));
    double rx = std::fmod(Wf, d), ry = std::fmod(Hf, d);
    const int32_t m = std::min(nx, ny), M = std::max(nx, ny);
    px = L;
    py = B;
    text += move_to(Vec2d(L, B), writer, "Move to fill start");
    // Diagonals alternate, even ones up to the left and odd ones down to the right, so the head
    // moves just d along the edges between them. They sweep from the lower left corner to the
    // upper right: i below m joins the left and bottom edges, i below M spans the two longer
    // edges, and the rest join the right and top edges.
    for (int32_t i = 0; i < nx + ny + (rx + ry >= d ? 1 : 0); ++i) {
        const bool even = i % 2 == 0;
        Vec2d step_to, end;
        bool step_right;
        if (i < m) {
            step_right = even;
            if (even) {
                px += d;
                step_to = Vec2d(px, B);
                end = Vec2d(L, px - L + B);
            } else {
                py += d;
                step_to = Vec2d(L, py);
                end = Vec2d(py - B + L, B);
            }
        } else if (i < M && nx > ny) {
            step_right = true;
            if (even) {
                px += d;
                step_to = Vec2d(px, B);
                end = Vec2d(px - Hf, T);
            } else {
                if (i == ny) {
                    px += d - ry;
                    ry = 0;
                } else {
                    px += d;
                }
                step_to = Vec2d(px, T);
                end = Vec2d(px + Hf, B);
            }
        } else if (i < M) {
            step_right = false;
            if (even) {
                // The mirrored case at the lower right corner: the previous line ended on the
                // bottom edge rx short of R, leaving d - rx to climb.
                if (i == nx) {
                    py += d - rx;
                    rx = 0;
                } else {
                    py += d;
                }
                step_to = Vec2d(R, py);
                end = Vec2d(L, py + Wf);
            } else {
                py += d;
                step_to = Vec2d(L, py);
                end = Vec2d(R, py - Wf);
            }
        } else {
            step_right = !even;
            if (even) {
                // If the longer side's count runs out on an even line, the lower right corner is
                // turned here; an odd line turns the upper left one below.
                py += i == nx ? d - rx : d;
                step_to = Vec2d(R, py);
                end = Vec2d(R - (T - py), T);
            } else {
                px += i == ny ? d - ry : d;
                step_to = Vec2d(px, T);
                end = Vec2d(R, T - (R - px));
            }
        }
        text += move_to(step_to, writer, step_right ? "Fill: Step right" : "Fill: Step up");
        text += line(end, even ? "Fill: Print up/left" : "Fill: Print down/right");
        px = end.x();
        py = end.y();
    }
    return text;
}

std::string PressureAdvanceTestPattern::draw_number(double x, double y, double value,
                                                    double line_width, double e_per_mm,
                                                    double feedrate, GCodeEmitter& writer) {
    const std::string digits = format_pattern_number(value);
    std::string text = writer.emit_feedrate(feedrate);
    // Stops after six characters without rounding: 0.0425 is drawn whole, 0.12345 as 0.1234.
    for (size_t i = 0; i < digits.size() && i <= last_character; ++i)
        text += draw_digit(x + double(i) * (digit_segment + digit_gap), y, digits[i], line_width,
                           e_per_mm, writer);
    return text;
}

std::string PressureAdvanceTestPattern::draw_digit(double x, double y, char character,
                                                   double line_width, double e_per_mm,
                                                   GCodeEmitter& writer) {
    // The glyph hangs down from its top left corner at x, y. e1 feeds one 2 mm segment, e2 the
    // full 4 mm height.
    const double g = digit_segment, h = g / 2, w = line_width / 2;
    const double e1 = g * e_per_mm, e2 = 2 * e1;
    const Vec2d TL(x, y), TR(x + g, y), ML(x, y - g), MR(x + g, y - g), BL(x, y - 2 * g),
        BR(x + g, y - 2 * g), TM(x + h, y), BM(x + h, y - 2 * g);
    std::string text;
    const auto start = [&](const Vec2d& point) {
        text += move_to(point, writer, std::string("Glyph: ") + character);
    };
    // These strokes leave last_position_ behind, so a draw_line() after a glyph needs a move_to()
    // first.
    const auto to = [&](std::initializer_list<std::pair<Vec2d, double>> points) {
        for (const auto& [point, e] : points)
            text += writer.extrude_line_to(point, e);
    };
    switch (character) {
    case '0':
        start(TL);
        // Ends half a line width below the start, so the bead doesn't run into its own beginning.
        to({{TR, e1}, {BR, e2}, {BL, e1}, {Vec2d(x, y - w), e2}});
        break;
    case '1':
        start(TM);
        to({{BM, e2}});
        break;
    case '2':
        start(TL);
        to({{TR, e1}, {MR, e1}, {ML, e1}, {BL, e1}, {BR, e1}});
        break;
    case '3':
        start(TL);
        to({{TR, e1}, {BR, e2}, {BL, e1}});
        // The middle bar starts half a line width in from the right stroke, which is already
        // printed.
        text += move_to(Vec2d(x + g - w, y - g), writer, "");
        to({{ML, e1}});
        break;
    case '4':
        start(TL);
        to({{ML, e1}, {MR, e1}});
        text += move_to(TR, writer, "");
        to({{BR, e2}});
        break;
    case '5':
        start(TR);
        to({{TL, e1}, {ML, e1}, {MR, e1}, {BR, e1}, {BL, e1}});
        break;
    case '6':
        start(TR);
        to({{TL, e1}, {BL, e2}, {BR, e1}, {MR, e1}, {ML, e1}});
        break;
    case '7':
        start(TL);
        to({{TR, e1}, {BR, e2}});
        break;
    case '8':
        start(MR);
        to({{ML, e1}, {BL, e1}, {BR, e1}, {TR, e2}, {TL, e1}, {ML, e1}});
        break;
    case '9':
        start(BR);
        to({{TR, e2}, {TL, e1}, {ML, e1}, {MR, e1}});
        break;
    case '.':
        // Half a segment long with a full segment's material: a dot that shows.
        start(BM);
        to({{Vec2d(x + h, y - 2 * g + h), e1}});
        break;
    // A character without a glyph, such as a minus sign, draws nothing but keeps its 3 mm cell in
    // draw_number().
    default:
        break;
    }
    return text;
}

// Retracts before the travel and restores the filament after it, so that the nozzle doesn't ooze
// across the gap.
std::string PressureAdvanceTestPattern::move_to(const Vec2d& point, GCodeEmitter& writer,
                                                const std::string& comment) {
    std::string text = writer.retract();
    text += writer.travel_xy(point, comment);
    text += writer.emit_unretract();
    last_position_ = point;
    return text;
}

std::string PressureAdvanceTestPattern::draw_line(GCodeEmitter& writer, const Vec2d& point,
                                                  double line_width, double layer_height,
                                                  double speed, const std::string& comment) {
    const double e_per_mm = pattern_e_per_mm(
        line_width, layer_height, config_.nozzle_diameter.get_at(0),
        config_.filament_diameter.get_at(0), config_.filament_flow_ratio.get_at(0));
    std::string text = writer.emit_feedrate(speed);
    // The length must be taken before last_position_ moves to the new point; the other order would
    // extrude nothing.
    text += writer.extrude_line_to(point, (point - last_position_).norm() * e_per_mm, comment);
    last_position_ = point;
    return text;
}

} // namespace Plyvex
