/*
 * Owns everything a PerimeterGenerator reads and writes, so a test can change a setting, add
 * islands, run one of the two generators and look at the results. A run builds its input at that
 * moment from pointers to the fixture's members, so settings and neighbouring layers must be in
 * place before it. The results stay in the fixture, where loop_count and infill_area sum them up.
 */
#pragma once

// A wall generator over hand-made islands with a plain configuration:
// 0.45 mm walls on a 0.4 mm nozzle, 0.2 mm layers.

#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/SurfaceSet.hpp"
#include "engine/walls/PerimeterGenerator.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <cstdint>

namespace Plyvex::walls_test {

using testing_support::mm;

// Counter-clockwise as long as x0 < x1 and y0 < y1; swapping one pair would turn it clockwise and
// make its signed area negative.
inline Polygon rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// The spacing is worked out from the same width and height, so the three values agree whatever a
// test passes.
inline Flow wall_flow(float width = 0.45f, float height = 0.2f) {
    return Flow(width, height, Flow::spacing(width, height), 0.4f, false);
}

struct WallFixture {
    PrintRegionConfig region;
    PrintObjectConfig object;
    PrintConfig print;
    SurfaceSet slices;
    ExPolygons upper, lower;
    // These decide whether the generator gets a layer or a null pointer. With has_upper set and
    // upper left empty it gets an empty layer, which is how the tests express open sky.
    bool has_upper = true, has_lower = false;
    // Not cleared between runs, so use a new fixture for each run whose results are counted.
    ExtrusionEntityCollection walls, gap_fill;
    SurfaceSet fill_surfaces;
    ExPolygons fill_no_overlap;
    int32_t layer_id = 5;

    // Sets the plain case, with thin walls, overhangs, fuzzy skin and the single top wall switched
    // off; a test then turns on the one thing it is about.
    WallFixture() {
        region.wall_loops.value = 3;
        region.wall_filament.value = 1;
        region.sparse_infill_density.value = 15;
        region.gap_infill_speed.value = 30;
        region.detect_thin_wall.value = false;
        region.detect_overhang_wall.value = false;
        region.extra_perimeters_on_overhangs.value = false;
        region.only_one_wall_top.value = false;
        region.only_one_wall_first_layer.value = false;
        region.alternate_extra_wall.value = false;
        region.fuzzy_skin.value = fstNone;
        region.overhang_reverse.value = false;
        region.wall_direction.value = wdAuto;
        region.wall_sequence.value = wsInnerOuter;
        region.infill_wall_overlap.value = 15;
        region.filter_out_gap_fill.value = 0;
        region.counterbore_hole_bridging.value = chbNone;
        object.raft_layers.value = 0;
        object.brim_type.value = btNoBrim;
        print.nozzle_diameter.values = {0.4};
        print.resolution.value = 0.0125;
        print.enable_arc_fitting.value = false;
    }

    void add_island(const ExPolygon& island) {
        slices.surfaces.emplace_back(SurfaceType::Internal, island);
    }

    // The input points into this fixture, which must therefore outlive the generator and stay
    // where it is. One flow serves all four wall kinds. The last value is the 0.0125 mm resolution
    // in coordinate units, 12500.
    PerimeterGeneratorInput input() {
        const Flow wall = wall_flow();
        return PerimeterGeneratorInput{&slices,
                                       has_upper ? &upper : nullptr,
                                       has_lower ? &lower : nullptr,
                                       0.2,
                                       layer_id,
                                       wall,
                                       wall,
                                       wall,
                                       wall,
                                       &region,
                                       &object,
                                       &print,
                                       &walls,
                                       &gap_fill,
                                       &fill_surfaces,
                                       &fill_no_overlap,
                                       false,
                                       0.0125 / 1e-6};
    }

    void run() {
        PerimeterGenerator generator(input());
        generator.generate_fixed_width_walls();
    }

    void run_variable_width() {
        PerimeterGenerator generator(input());
        generator.generate_variable_width_walls();
    }

    // Closed wall loops over all islands.
    size_t loop_count() const {
        // The outer entities are taken to be one collection per island, unchecked; inside them,
        // anything that is not a loop is passed over.
        size_t n = 0;
        for (const ExtrusionEntity* island : walls.entities)
            for (const ExtrusionEntity* e :
                 static_cast<const ExtrusionEntityCollection*>(island)->entities)
                n += dynamic_cast<const ExtrusionLoop*>(e) != nullptr ? 1 : 0;
        return n;
    }

    // Net area left to the infill.
    double infill_area() const {
        // In squared coordinate units: one square millimetre is 1e12.
        double a = 0;
        for (const Surface& s : fill_surfaces.surfaces)
            a += s.expolygon.net_area();
        return a;
    }
};

} // namespace Plyvex::walls_test
