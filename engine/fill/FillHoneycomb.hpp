#pragma once

// Zig-zags mirrored in pairs into a field of hexagons, and the 3D variant
// whose cells shift with the height.

#include "engine/fill/Fill.hpp"

#include <map>
#include <numbers>
#include <utility>
#include <vector>

namespace Plyvex {

// Sizes of one hexagon field, scaled units.
struct HexagonGeometry {
    int32_t line_distance = 0;
    int32_t side = 0;
    int32_t width = 0;
    int32_t period_height = 0;
    int32_t short_rise = 0;
    int32_t x_inset = 0;
    int32_t y_inset = 0;
    Point center;
};

class FillHoneycomb : public Fill {
public:
    // By (density, spacing in mm); grows for every new pair, copied with the filler.
    std::map<std::pair<float, double>, HexagonGeometry> hexagon_cache;

    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillHoneycomb>(*this); }
    // A third of a turn per step.
    float layer_angle_step(size_t index) const override {
        return float(index % 3) * float(std::numbers::pi / 3.);
    }
    // Columns of mirrored zig-zag pairs in the frame turned by the
    // direction's angle, aligned to the hexagon grid and clipped to the
    // region. Density 0 or less, no number, or a line distance outside
    // [1, 2^30] units gives no lines.
    void fill_region(const InfillParams& params, unsigned int thickness_layers,
                     const FillDirection& direction, ExPolygon region, Polylines& out) override;
};

// The hexagon sizes for a density and a spacing (mm); false when they give
// no usable line distance.
bool hexagon_geometry_for(float density, double spacing, HexagonGeometry& out);

// The section at height z of a stack of truncated octahedra: columns or rows
// of trapezoid waves whose amplitude follows a triangle wave in z. Scaled
// units as doubles; g is the grid size.
//
// Triangle wave of period 2g and amplitude g/2, zero at v = 0.
double honeycomb3d_triangle_wave(double v, double g);
// The wave at position t along a line at height z.
double honeycomb3d_octagon_wave(double t, double g, double z);
// Where a line at height z turns within one period: [0] on a straight layer.
std::vector<double> honeycomb3d_turn_points(double z, double g);
// Coordinates along a line from base to length, and across it about
// offset_base (direction +1 or -1); both lists have the same length.
std::vector<double> honeycomb3d_along_coordinates(double g, const std::vector<double>& turns,
                                                  double base, double length);
std::vector<double> honeycomb3d_across_coordinates(double z, double g,
                                                   const std::vector<double>& turns, double base,
                                                   double length, double offset_base,
                                                   double direction);
// The lines of one layer over width x height from the origin: columns
// (alternately up and down) or rows (from y = g, alternately left and right).
std::vector<Vec2ds> honeycomb3d_grid_lines(double z, double g, uint32_t width, uint32_t height);
Polylines honeycomb3d_grid_polylines(double z, double g, uint32_t width, uint32_t height);

class Fill3DHoneycomb : public Fill {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<Fill3DHoneycomb>(*this);
    }
    // thickness_layers is taken as a height of that many millimetres. Density
    // 0 or less, no number, a grid size outside [1, 2^30] units or
    // thickness_layers 0 give no lines; the direction is ignored.
    void fill_region(const InfillParams& params, unsigned int thickness_layers,
                     const FillDirection& direction, ExPolygon region, Polylines& out) override;
};

} // namespace Plyvex
