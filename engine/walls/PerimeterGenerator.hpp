#pragma once

// The wall generator of one region (or group of regions with equal wall
// settings) of one layer: filled from what the region layer hands over, run
// through one road, destroyed. Both roads share this record, the wall-count
// rule and the preparation below.

#include "engine/geometry/Polygon.hpp"
#include "engine/print/PerimeterGeneratorInput.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/Surface.hpp"

#include <cstdint>
#include <map>

namespace Plyvex {

// Lower-layer outlines keyed by overhang degree.
using OverhangSeries = std::map<int32_t, Polygons>;

class PerimeterGenerator : public PerimeterGeneratorInput {
public:
    // The outer-wall flow narrowed for islands too thin for a normal outer wall.
    Flow narrow_outer_wall_flow{0, 0, 0, 0, false};
    OverhangSeries inner_overhang_series;
    OverhangSeries outer_overhang_series;
    OverhangSeries narrow_overhang_series;
    // Cross-sections; -1 until a road sets them.
    double outer_wall_mm3_per_mm = -1;
    double inner_wall_mm3_per_mm = -1;
    double overhang_mm3_per_mm = -1;
    double narrow_outer_wall_mm3_per_mm = -1;
    // The lower islands grown by half the wall nozzle, when overhangs are detected.
    Polygons lower_islands_grown;

    explicit PerimeterGenerator(const PerimeterGeneratorInput& input)
        : PerimeterGeneratorInput(input) {}

    // Walls of constant width by repeated inward offsets.
    void generate_fixed_width_walls();
    // Walls of variable width from the skeleton of each surface.
    void generate_variable_width_walls();

    // Walls of an island counting from 0 for the outer wall; -1 for none.
    int32_t wall_count(const Surface& surface) const;
    // Nozzle diameter (mm) of the wall filament; the first nozzle when the
    // filament has none of its own.
    double wall_nozzle_diameter() const;
    // Tolerance (units) for simplifying island outlines.
    double island_simplify_tolerance() const;

    // Cross-sections and grown lower islands, then a copy of the slices after
    // the counterbore bridging, which the walls are made from.
    Surfaces prepare(int32_t bridging_spacing, int32_t outer_width);

    // Lower islands offset by five steps across the loop width (mm); empty
    // without a lower layer.
    OverhangSeries build_overhang_series(float width) const;

    // Takes the bridgeable part of counterbore overhangs out of the surfaces
    // and hands it to the fill surfaces.
    void bridge_counterbore_holes(Surfaces& surfaces, int32_t spacing, int32_t outer_width) const;

    // Splits a wall outline into the area under open sky (added to top_fills),
    // the part keeping every wall and the infill boundary.
    void split_top_region(const ExPolygons& outline, ExPolygons& top_fills, ExPolygons& non_top,
                          ExPolygons& fill_clip) const;

    // Extra overhang walls over the unsupported part of an island's infill area.
    void add_overhang_extra_walls(const ExPolygons& infill_area);
};

// Moves each polyline of two points or more into a new reversible path; the
// list is left empty.
void append_paths_from_polylines(ExtrusionPaths& paths, Polylines& polylines, ExtrusionRole role,
                                 double mm3_per_mm, float width, float height,
                                 int32_t overhang_degree = 0, int32_t curve_degree = 0);

// Installs the wall generator of this area in the print's hook.
void install_wall_generator();

} // namespace Plyvex
