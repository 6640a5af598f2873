#include "engine/fill/Fill.hpp"
#include "engine/fill/FillCross.hpp"
#include "engine/fill/FillGroups.hpp"
#include "engine/fill/FillLightning.hpp"
#include "engine/fill/FillQuarter.hpp"
#include "engine/fill/LayerFillPlan.hpp"
#include "engine/fill/LightningGenerator.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/utils/Exception.hpp"

#include <cmath>
#include <memory>

namespace Plyvex {

namespace {

const Print& print_of(const Layer& layer) {
    if (!layer.object || !layer.object->print())
        throw RuntimeError("The layer belongs to no printed object");
    return *layer.object->print();
}

} // namespace

std::unique_ptr<Fill> make_group_filler(const Layer& layer, const FillGroup& group,
                                        uint64_t layer_id,
                                        FillAdaptive::AdaptiveOctree* adaptive_octree,
                                        FillAdaptive::AdaptiveOctree* support_octree,
                                        const Point& center_offset,
                                        const FillLightning::TreeBuilder* lightning_generator) {
    const PrintObject& object = *layer.object;
    const Print& print = print_of(layer);
    const InfillPattern pattern = group.params.pattern;
    std::unique_ptr<Fill> filler = Fill::create_for_pattern(pattern);
    filler->bounding_box = object.centred_bounding_box();
    filler->layer_id = layer_id;
    filler->z = layer.print_z;
    filler->angle = group.params.angle;
    filler->octree = pattern == ipSupportCubic ? support_octree : adaptive_octree;
    filler->print_config = &print.config();
    filler->object_config = &object.config();

    // Cross and quarter patterns take their line distance from the print's
    // default sparse infill, whatever the group's region says.
    const PrintRegionConfig& defaults = print.default_region_config();
    const double density = defaults.sparse_infill_density.value;
    // A width of 0 means "automatic" and a percentage is of the nozzle: both
    // resolve as the lightning infill resolves them, or the patterns would
    // get a zero line distance and print no infill at all.
    const ConfigOptionFloatOrPercent& width_option = defaults.sparse_infill_line_width;
    const double line_width =
        width_option.percent || width_option.value < 0.0001
            ? double(FillLightning::lightning_line_width(object)) * mm_per_unit
            : width_option.value;
    const double width_um = line_width * 1000.;
    if (pattern == ipLightning) {
        static_cast<FillLightning::Filler&>(*filler).generator = lightning_generator;
    } else if (pattern == ipCross || pattern == ipCross3D) {
        const double distance = density > 0 ? width_um * 100. / density : 4600.;
        static_cast<FillCross&>(*filler).configure(object.centred_bounding_box(), center_offset,
                                                   pattern, float(distance), float(width_um));
    } else if (pattern == ipQuarterCubic || pattern == ipTetrahedral) {
        const Point half(int32_t(std::round(object.size().x * 0.5)),
                         int32_t(std::round(object.size().y * 0.5)));
        const double distance = density > 0 ? line_width * 2000. * 100. / density : 4600.;
        static_cast<FillQuarter&>(*filler).configure(pattern, half, center_offset,
                                                     int32_t(layer.slice_z * 1000.),
                                                     int32_t(distance), int32_t(width_um));
    }

    // Link length: taken from the filler's spacing before any area has set
    // it, so always 0 and every pattern decides for itself.
    filler->max_link_length = !group.params.bridge && group.params.density > 80
                                  ? int32_t(3. * filler->spacing / mm_per_unit)
                                  : 0;
    return filler;
}

void Layer::build_fills(FillAdaptive::AdaptiveOctree* adaptive_octree,
                        FillAdaptive::AdaptiveOctree* support_octree, const Point& center_offset,
                        const FillLightning::TreeBuilder* lightning_generator) {
    for (RegionLayer* region : layer_regions)
        region->fills.clear();
    const Print& print = print_of(*this);

    const std::shared_ptr<const LayerFillPlan> plan =
        LayerFillPlanMemo::shared().find_or_make(*this);
    for (size_t g = 0; g < plan->groups.size(); ++g) {
        const FillGroup& group = plan->groups[g];
        if (group.areas.empty())
            continue;
        const FillGroupParams& key = group.params;
        std::unique_ptr<Fill> filler =
            make_group_filler(*this, group, layer_id, adaptive_octree, support_octree,
                              center_offset, lightning_generator);
        RegionLayer& region = *layer_regions[group.region_id];
        const PrintRegionConfig& config = region.region().config();
        const bool solid = surface_type_is_solid(group.surface.surface_type);
        const bool internal_flow = !solid && !key.bridge;
        const double seam_gap = config.seam_gap.percent
                                    ? config.seam_gap.value * 0.01 * key.flow.nozzle_diameter()
                                    : config.seam_gap.value;
        filler->loop_clip_length = int32_t(seam_gap / mm_per_unit);

        InfillParams params;
        params.density = float(0.01 * key.density);
        params.anchor_length = key.anchor_length;
        params.anchor_length_max = key.anchor_length_max;
        params.resolution = print.config().resolution.value;
        params.variable_width = key.pattern == ipConcentric || key.pattern == ipConcentricInternal;
        params.layer_height = height;
        params.flow = key.flow;
        params.role = key.role;
        params.internal_flow = internal_flow;
        params.overlap_trim = float(key.overlap);
        params.region_config = &config;
        params.reversible = key.pattern != ipGrid;

        const SurfaceType type = group.surface.surface_type;
        const bool bridge_density = key.bridge && key.density > 99 &&
                                    (type == SurfaceType::Top || type == SurfaceType::Bottom ||
                                     type == SurfaceType::BottomBridge);
        Surface surface = group.surface;
        for (size_t a = 0; a < group.areas.size(); ++a) {
            filler->no_overlap_areas = plan->no_overlap_areas[g][a];
            // A pattern may have fitted the spacing to the last area.
            filler->spacing = key.spacing;
            surface.expolygon = group.areas[a];
            if (bridge_density) {
                params.density = float(config.bridge_density.value / 100.);
                params.keep_spacing = true;
            }
            filler->generate_extrusions(surface, params, region.fills.entities);
        }
    }

    // Thin fills of the walls, one collection each.
    for (RegionLayer* region : layer_regions) {
        for (const ExtrusionEntity* entity : region->thin_fills.entities) {
            auto collection = std::make_unique<ExtrusionEntityCollection>();
            collection->entities.push_back(entity->clone());
            region->fills.entities.push_back(collection.get());
            collection.release();
        }
    }
}

Polylines Layer::sparse_fill_polylines(FillAdaptive::AdaptiveOctree* adaptive_octree,
                                       FillAdaptive::AdaptiveOctree* support_octree,
                                       const FillLightning::TreeBuilder* lightning_generator,
                                       const Point& center_offset) const {
    Polylines out;
    const Print& print = print_of(*this);
    const uint64_t first_layer = object->layers().empty() ? 0 : object->layers().front()->layer_id;
    // Unsplit: the narrow split moves internal solid areas only, which give
    // no sparse lines.
    for (FillGroup& group : group_fill_surfaces(*this, keyed_fill_surfaces(*this))) {
        const InfillPattern pattern = group.params.pattern;
        if (group.surface.surface_type != SurfaceType::Internal || group.areas.empty() ||
            pattern == ipSupportBase || pattern == ipConcentricInternal || uint32_t(pattern) == 25)
            continue;
        std::unique_ptr<Fill> filler =
            make_group_filler(*this, group, layer_id - first_layer, adaptive_octree, support_octree,
                              center_offset, lightning_generator);
        InfillParams params;
        params.density = float(0.01 * group.params.density);
        params.anchor_length = group.params.anchor_length;
        params.anchor_length_max = group.params.anchor_length_max;
        params.resolution = print.config().resolution.value;
        params.layer_height = height;
        params.reversible = true;
        for (ExPolygon& area : group.areas) {
            filler->spacing = group.params.spacing;
            group.surface.expolygon = std::move(area);
            try {
                Polylines lines = filler->generate_paths(group.surface, params);
                out.insert(out.end(), std::make_move_iterator(lines.begin()),
                           std::make_move_iterator(lines.end()));
            } catch (const InfillFailedException&) {
                // This area contributes nothing; the others still do.
            }
        }
    }
    return out;
}

} // namespace Plyvex
