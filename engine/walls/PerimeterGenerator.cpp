/*
 * Holds what both wall roads share: how many walls an island gets, the nozzle they are sized for,
 * and the preparation of flows and lower outlines. install_wall_generator() registers run_walls,
 * which builds a generator for one input, runs a single road on it and lets it go. The
 * cross-sections and grown outlines set by prepare() are what the overhang handling reads later.
 */
#include "engine/walls/PerimeterGenerator.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/utils/Exception.hpp"

namespace Plyvex {

int32_t PerimeterGenerator::wall_count(const Surface& surface) const {
    // The result is the index of the innermost wall: 3 loops and no extras give 2, for walls 0, 1
    // and 2, while 0 loops give -1.
    int32_t n = region_config->wall_loops.value + int32_t(surface.extra_perimeters) - 1;
    if (region_config->alternate_extra_wall.value && layer_id % 2 == 1 && !spiral_layer &&
        int32_t(region_config->sparse_infill_density.value) > 0)
        ++n;
    if (layer_id == 0 && region_config->only_one_wall_first_layer.value)
        n = 0;
    else if (n > 0 && region_config->only_one_wall_top.value && upper_layer_islands == nullptr)
        n = 0;
    return n;
}

double PerimeterGenerator::wall_nozzle_diameter() const {
    const std::vector<double>& nozzles = print_config->nozzle_diameter.values;
    if (nozzles.empty())
        throw InvalidArgument("No nozzle diameter is set: walls cannot be sized");
    // Filaments count from 1: 2 picks the second nozzle, while 0 or a number past the list falls
    // back to the first.
    const int64_t index = int64_t(region_config->wall_filament.value) - 1;
    return index >= 0 && index < int64_t(nozzles.size()) ? nozzles[size_t(index)] : nozzles.front();
}

double PerimeterGenerator::island_simplify_tolerance() const {
    // Arc fitting gets a tolerance five times finer, unless fuzzy skin is on.
    if (print_config->enable_arc_fitting.value && region_config->fuzzy_skin.value == fstNone)
        return 0.2 * scaled_resolution;
    return scaled_resolution;
}

Surfaces PerimeterGenerator::prepare(int32_t bridging_spacing, int32_t outer_width) {
    inner_wall_mm3_per_mm = inner_wall_flow.mm3_per_mm();
    outer_wall_mm3_per_mm = outer_wall_flow.mm3_per_mm();
    overhang_mm3_per_mm = overhang_wall_flow.mm3_per_mm();
    // A 0.4 mm nozzle grows the islands by 0.2 mm, cut to whole units.
    if (lower_layer_islands != nullptr && region_config->detect_overhang_wall.value)
        lower_islands_grown = offset_polygons(
            *lower_layer_islands, float(int32_t(wall_nozzle_diameter() / 2 / mm_per_unit)));
    Surfaces surfaces = slices->surfaces;
    bridge_counterbore_holes(surfaces, bridging_spacing, outer_width);
    return surfaces;
}

void append_paths_from_polylines(ExtrusionPaths& paths, Polylines& polylines, ExtrusionRole role,
                                 double mm3_per_mm, float width, float height,
                                 int32_t overhang_degree, int32_t curve_degree) {
    paths.reserve(paths.size() + polylines.size());
    for (Polyline& polyline : polylines) {
        // Shorter ones make no path, and the clear() at the end discards them too.
        if (polyline.points.size() < 2)
            continue;
        ExtrusionPath& path = paths.emplace_back(role);
        path.polyline = std::move(polyline);
        path.mm3_per_mm = mm3_per_mm;
        path.width = width;
        path.height = height;
        path.overhang_degree = overhang_degree;
        path.curve_degree = curve_degree;
    }
    polylines.clear();
}

namespace {

void run_walls(const PerimeterGeneratorInput& input, WallGeneratorRoad road) {
    PerimeterGenerator generator(input);
    if (road == WallGeneratorRoad::VariableWidth)
        generator.generate_variable_width_walls();
    else
        generator.generate_fixed_width_walls();
}

} // namespace

void install_wall_generator() {
    set_wall_generator(&run_walls);
}

} // namespace Plyvex
