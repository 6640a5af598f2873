// Bridged areas taken out of support overhangs, in the classic and the
// shared form.

#include "engine/support/layered/BridgeSubtraction.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/StraightBridges.hpp"
#include "engine/slicing/SurfaceType.hpp"

namespace Plyvex {
namespace {

// Builds the area that bridges can carry and cuts it out of the overhangs in place. Both public
// overloads first grow the lower layer's outlines by half a wall nozzle to get the zone that
// counts as support, then call the shared `subtract_bridges` with a form that sets the bridge
// thickness and the edge distance.
struct BridgeSubtractionForm {
    bool thick_bridges;
    // Half-width of the bands kept supported along unsupported bridge edges.
    float edge_band;
};

void subtract_bridges(const Layer& lower_layer, const Polygons& supported_zone,
                      const RegionLayer& region, float width, const BridgeSubtractionForm& form,
                      Polygons& overhangs) {
    const Polylines walls = straight_wall_bridges(lower_layer, region, supported_zone, width);
    // Half the bridge line width plus 0.001 mm, since the offset spreads the path to both sides. A
    // 0.4 mm line is 400000 units, which gives 201000 per side.
    const float band = 0.5f * bridge_line_width_units(region, form.thick_bridges) + 1000.f;
    Polygons bridges =
        clip_union(offset_open_paths(walls, band, JoinType::Square, 0., EndType::OpenButt));
    // A bridge surface with a negative angle adds nothing to the bridged area.
    for (const Surface& surface : region.fill_surfaces.surfaces)
        if (surface.surface_type == SurfaceType::BottomBridge && surface.bridge_angle >= 0) {
            const Polygons outline = expolygon_to_polygons(surface.expolygon);
            bridges.insert(bridges.end(), outline.begin(), outline.end());
        }
    // Comes after the surfaces are added, so the strips along unsupported edges are cut from wall
    // bridges and surfaces alike and stay in the overhangs.
    bridges = clip_diff(bridges, offset_open_paths(region.unsupported_bridge_edges, form.edge_band,
                                                   JoinType::Square, 0., EndType::OpenButt));
    overhangs = clip_diff(overhangs, bridges, SafetyOffset::Yes);
}

// Takes the nozzle of the region's wall filament in mm and returns units of 1e-6 mm, so a 0.4 mm
// nozzle gives about 200000.
float half_wall_nozzle(const PrintConfig& print_config, const RegionLayer& region) {
    const double nozzle = entry_of_filament(print_config.nozzle_diameter,
                                            region.region().config().wall_filament.value);
    return 0.5f * float(nozzle / 1e-6);
}

} // namespace

void subtract_bridges_from_overhangs(const PrintConfig& print_config, const Layer& lower_layer,
                                     const Polygons& lower_polygons, const RegionLayer& region,
                                     float width, Polygons& overhangs) {
    const Layer* layer = region.layer();
    // A region without a layer, or a layer without an object, falls back to thin bridges.
    const bool thick =
        layer != nullptr && layer->object != nullptr && layer->object->config().thick_bridges.value;
    const Polygons supported = offset_polygons(
        lower_polygons, half_wall_nozzle(print_config, region), JoinType::Square, 0.);
    subtract_bridges(lower_layer, supported, region, width, {thick, 1200000.f}, overhangs);
}

void subtract_bridges_from_overhangs(const PrintConfig& print_config, const Layer& lower_layer,
                                     const RegionLayer& region, float width, Polygons& overhangs) {
    const Polygons supported = offset_polygons(
        lower_layer.sliced_polygons, half_wall_nozzle(print_config, region), JoinType::Square, 0.);
    subtract_bridges(lower_layer, supported, region, width, {false, 1500000.f}, overhangs);
}

} // namespace Plyvex
