/*
 * Derives walls, flows and infill areas for one region on one layer, and simplifies the finished
 * extrusion paths. The settings are reached by walking from the layer to its object and on to its
 * print, so a layer must be attached before a method that needs them runs, or a RuntimeError is
 * thrown. Wall making reads the typed slices and the neighbouring layers' outlines and hands them
 * to the wall generator. Afterwards the typed slices can be clipped by the infill area, and the
 * shell and density settings can retype the fill surfaces. Path simplification ends in one shared
 * routine that picks arcs or plain point reduction.
 */
#include "engine/print/RegionLayer.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PerimeterGeneratorInput.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/ExtrusionPathVisitor.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace Plyvex {

namespace {

const PrintObject& object_of(const Layer& layer) {
    if (!layer.object)
        throw RuntimeError("The layer belongs to no print object");
    return *layer.object;
}

const Print& print_of_layer(const Layer& layer) {
    const Print* print = object_of(layer).print();
    if (!print)
        throw RuntimeError("The layer's object belongs to no print");
    return *print;
}

// Arc fitting when enabled outside spiral vase mode, else point reduction.
void simplify_by_settings(ExtrusionPath& path, const PrintConfig& config, double tolerance) {
    // With arcs on, sparse infill uses a fixed 40000 scaled units and ignores the tolerance passed
    // in; the other roles and the point reduction branch use the caller's value.
    if (config.enable_arc_fitting.value && !config.spiral_mode.value)
        path.simplify_with_arcs(path.role() == ExtrusionRole::SparseInfill ? 40000. : tolerance);
    else
        path.simplify(tolerance);
}

// The paths of multi-paths and loops are simplified at the print's resolution.
void simplify_chain_path(ExtrusionPath& path, const PrintConfig& config) {
    simplify_by_settings(path, config, config.resolution.value / mm_per_unit);
}

} // namespace

Flow RegionLayer::flow(FlowRole role) const {
    return flow(role, m_layer->height);
}

Flow RegionLayer::flow(FlowRole role, double layer_height) const {
    return m_region->flow(object_of(*m_layer), role, layer_height, m_layer->layer_id == 0);
}

// The thick branch needs the print for its nozzle list, while the normal branch gets by with the
// object that flow() asks for.
Flow RegionLayer::flow_for_bridge(FlowRole role, bool thick) const {
    const double bridge_flow = m_region->config().bridge_flow.value;
    if (thick) {
        const ConfigOptionFloats& nozzles = print_of_layer(*m_layer).config().nozzle_diameter;
        const unsigned extruder = m_region->extruder(role);
        // Extruders count from 1 and the list from 0. With two nozzles, extruder 2 reads entry 1,
        // while 0 or 3 falls back to entry 0.
        const float nozzle =
            float(nozzles.get_at(extruder >= 1 && extruder <= nozzles.size() ? extruder - 1 : 0));
        // A circle's area grows with the square of its diameter, so the root makes the strand's
        // area follow the flow: a flow of 0.81 on a 0.4 mm nozzle gives 0.9 * 0.4 = 0.36 mm.
        const float diameter = float(std::sqrt(bridge_flow)) * nozzle;
        return Flow(diameter, diameter, Flow::bridge_spacing_from_diameter(diameter), nozzle, true);
    }
    const Flow normal = flow(role);
    return normal.adjusted_to_cross_section(float(normal.mm3_per_mm() * bridge_flow));
}

double RegionLayer::small_area_threshold() const {
    // The spacing is cut to whole units first, then squared as double, because a spacing of 400000
    // units squares to 1.6e11, which int32_t cannot hold.
    const auto spacing =
        int32_t(double(flow(FlowRole::InternalSolidInfill).spacing()) / mm_per_unit);
    return double(spacing) * double(spacing);
}

void RegionLayer::make_perimeters(const SurfaceSet& slices_to_wall, SurfaceSet& out_fill_surfaces,
                                  ExPolygons& out_fill_no_overlap) {
    // The region's own walls and gap fill are emptied before a rerun adds to them; the two output
    // parameters are passed on as the caller left them.
    perimeters.clear();
    thin_fills.clear();

    const Layer& layer = *m_layer;
    const PrintObject& object = object_of(layer);
    const PrintConfig& print_config = print_of_layer(layer).config();
    const PrintRegionConfig& region_config = m_region->config();
    // Both limits must be met: with 3 bottom layers and 0.6 mm of thickness at 0.2 mm layers,
    // layer 2 at 0.6 mm is thick enough but fails the count, so spiralling starts with layer 3.
    // The 1e-4 absorbs rounding in print_z.
    const bool spiral_layer =
        print_config.spiral_mode.value &&
        int64_t(layer.layer_id) >= int64_t(region_config.bottom_shell_layers.value) &&
        layer.print_z >= region_config.bottom_shell_thickness.value - 1e-4;

    // The input holds pointers into this object, its neighbours and the caller's outputs, so these
    // must stay in place until the generator returns. A missing neighbour layer is passed as null,
    // and the resolution has a floor of 1e-4 mm so that the tolerance stays above zero.
    const PerimeterGeneratorInput input{
        &slices_to_wall,
        layer.upper_layer ? &layer.upper_layer->sliced_polygons : nullptr,
        layer.lower_layer ? &layer.lower_layer->sliced_polygons : nullptr,
        layer.height,
        int32_t(layer.layer_id),
        flow(FlowRole::InnerWall),
        flow(FlowRole::OuterWall),
        flow_for_bridge(FlowRole::InnerWall, object.config().thick_bridges.value),
        flow(FlowRole::InternalSolidInfill),
        &region_config,
        &object.config(),
        &print_config,
        &perimeters,
        &thin_fills,
        &out_fill_surfaces,
        &out_fill_no_overlap,
        spiral_layer,
        std::max(print_config.resolution.value, 1e-4) / mm_per_unit,
    };
    // Spiral layers take the fixed width road even when the object asks for Arachne.
    const bool variable_width = object.config().wall_generator.value == pgtArachne && !spiral_layer;
    run_wall_generator(input, variable_width ? WallGeneratorRoad::VariableWidth
                                             : WallGeneratorRoad::FixedWidth);
}

void RegionLayer::adjust_fill_surface_types() {
    const PrintConfig& print_config = print_of_layer(*m_layer).config();
    const PrintRegionConfig& config = m_region->config();
    const bool spiral = print_config.spiral_mode.value;
    // The order matters: a top without top shells first becomes Internal, and at 100 % density the
    // last test then makes the same surface InternalSolid. Spiral mode skips the top and density
    // rules but not the bottom one.
    for (Surface& s : fill_surfaces.surfaces) {
        if (!spiral && config.top_shell_layers.value == 0 && s.surface_type == SurfaceType::Top)
            s.surface_type = SurfaceType::Internal;
        if (config.bottom_shell_layers.value == 0 &&
            (s.surface_type == SurfaceType::Bottom || s.surface_type == SurfaceType::BottomBridge))
            s.surface_type = SurfaceType::Internal;
        if (!spiral && std::abs(config.sparse_infill_density.value - 100.) < 1e-4 &&
            s.surface_type == SurfaceType::Internal)
            s.surface_type = SurfaceType::InternalSolid;
    }
}

Surfaces RegionLayer::slices_clipped_by_type() const {
    constexpr int32_t type_count = 8;
    // The enum value is the index, so the result is ordered by type value, and the pointers stay
    // valid because slices is not changed here.
    std::array<std::vector<const Surface*>, type_count> groups;
    for (const Surface& s : slices.surfaces) {
        const auto type = int32_t(s.surface_type);
        // A slice of no known type has no group to go to.
        if (type >= 0 && type < type_count)
            groups[size_t(type)].push_back(&s);
    }
    Surfaces clipped;
    for (int32_t type = 0; type < type_count; ++type) {
        const std::vector<const Surface*>& group = groups[size_t(type)];
        if (!group.empty())
            surfaces_append_moved(clipped, clip_intersect_expolygons(group, fill_expolygons),
                                  SurfaceType(type));
    }
    return clipped;
}

void RegionLayer::simplify_entity_collection(ExtrusionEntityCollection& collection) const {
    const PrintConfig& config = print_of_layer(*m_layer).config();
    visit_extrusion_paths(
        collection,
        [&](ExtrusionPath& path, bool in_chain) {
            // Paths in a multi-path or loop use the print's resolution, while loose paths go
            // through simplify_path(), which may swap in the calibration tolerance.
            if (in_chain)
                simplify_chain_path(path, config);
            else
                simplify_path(path);
        },
        "Invalid extrusion entity supplied to simplify_entity_collection()");
}

void RegionLayer::simplify_path_chain(ExtrusionMultiPath& chain) const {
    const PrintConfig& config = print_of_layer(*m_layer).config();
    for (ExtrusionPath& path : chain.paths)
        simplify_chain_path(path, config);
}

void RegionLayer::simplify_path_chain(ExtrusionLoop& loop) const {
    const PrintConfig& config = print_of_layer(*m_layer).config();
    for (ExtrusionPath& path : loop.paths)
        simplify_chain_path(path, config);
}

void RegionLayer::simplify_path(ExtrusionPath& path) const {
    const Print& print = print_of_layer(*m_layer);
    double tolerance = print.config().resolution.value / mm_per_unit;
    // During arc tolerance calibration the region's own setting replaces the resolution, so
    // regions of one print can be simplified differently.
    if (print.calib_params().mode == CalibMode::ArcTolerance)
        tolerance = m_region->config().arc_tolerance.value * 1000.;
    simplify_by_settings(path, print.config(), tolerance);
}

} // namespace Plyvex
