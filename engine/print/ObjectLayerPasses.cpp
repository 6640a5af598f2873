#include "engine/print/ObjectLayerPasses.hpp"

#include "engine/print/HeavyFirstLayerLoop.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/print/SupportLayersWanted.hpp"
#include "engine/print/WallResultMemo.hpp"
#include "engine/print/WrittenLayerRelease.hpp"
#include "engine/slicing/SurfaceType.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace Plyvex {

namespace {

// Layers whose fill areas are at least half solid (skins, solid shells, bridges) by area.
std::vector<bool> mostly_solid_layers(const LayerPtrs& layers) {
    std::vector<bool> solid(layers.size(), false);
    for (size_t i = 0; i < layers.size(); ++i) {
        double solid_area = 0.;
        double area = 0.;
        for (const RegionLayer* region : layers[i]->layer_regions)
            if (region)
                for (const Surface& surface : region->fill_surfaces.surfaces) {
                    const double a = surface.expolygon.net_area();
                    area += a;
                    if (surface.surface_type != SurfaceType::Internal &&
                        surface.surface_type != SurfaceType::InternalVoid)
                        solid_area += a;
                }
        solid[i] = area > 0. && solid_area >= 0.5 * area;
    }
    return solid;
}

} // namespace

size_t layer_pass_count(const PrintObject& object, LayerPass pass) {
    return pass == LayerPass::SimplifySupportPaths ? object.support_layers().size()
                                                   : object.layers().size();
}

void run_layer_pass(PrintObject& object, LayerPass pass) {
    const LayerPtrs& layers = object.layers();
    const SupportLayerPtrs& support_layers = object.support_layers();
    const size_t count = layer_pass_count(object, pass);
    // The infill and ironing live above the print; an object without layers
    // needs neither.
    std::function<void(Layer&, const PrintObject&)> fills;
    std::function<void(Layer&)> ironing;
    if (count > 0 && pass == LayerPass::BuildFills)
        fills = required_stage(object_step_stages().layer_fills, "infill generator");
    if (count > 0 && pass == LayerPass::GenerateIroning)
        ironing = required_stage(object_step_stages().layer_ironing, "ironing generator");
    // Repeated layers share their walls within the pass, while the
    // configurations the memo knows by address stay put.
    std::optional<WallPassMemo> wall_memo;
    if (pass == LayerPass::BuildPerimeters)
        wall_memo.emplace(object.config());
    // A print processed once gives a layer's infill areas back as soon as it is filled, unless
    // the stage dumps still write them.
    const Print* print = object.print();
    const bool drop_fill_inputs =
        print && print->processed_once() && !print->stage_watch().on_stage;
    // The skins of its typed slices too, where neither ironing nor support layers will read
    // them; the first layer stays whole, as its untyped copy does (the first-layer steps look
    // at it, and it is one layer of many).
    const bool drop_skins =
        drop_fill_inputs && pass == LayerPass::BuildFills && !makes_support_layers(object);
    const auto irons = [](const Layer& layer) {
        return std::any_of(
            layer.layer_regions.begin(), layer.layer_regions.end(), [](const RegionLayer* region) {
                return region && region->region().config().ironing_type.value != itNoIroning;
            });
    };
    auto body = [&](size_t i) {
        switch (pass) {
        case LayerPass::BuildPerimeters:
            layers[i]->build_perimeters();
            break;
        case LayerPass::BuildFills:
            fills(*layers[i], object);
            if (drop_fill_inputs)
                release_fill_inputs(*layers[i]);
            if (drop_skins && i > 0 && !irons(*layers[i]))
                release_skin_slices(*layers[i]);
            break;
        case LayerPass::GenerateIroning:
            ironing(*layers[i]);
            break;
        case LayerPass::SimplifyWallPaths:
            for (RegionLayer* region : layers[i]->layer_regions)
                region->simplify_entity_collection(region->perimeters);
            break;
        case LayerPass::SimplifyInfillPaths:
            for (RegionLayer* region : layers[i]->layer_regions)
                region->simplify_entity_collection(region->fills);
            break;
        case LayerPass::SimplifySupportPaths:
            simplify_support_entity_collection(*support_layers[i],
                                               support_layers[i]->support_fills);
            break;
        }
    };
    const auto raise_if_canceled = [&object] { object.raise_if_canceled(); };
    if (pass == LayerPass::BuildFills) {
        // A quarter of the workers at the most, two at the least, fill mostly solid layers:
        // more at once raised the pass's peak without making it much shorter. One of the lever's
        // skins takes up to 0.7 MB while its gap fill works out the covered area; on eight
        // threads a third one in flight shortened the lever's pass from 31 to 25 ms and lifted its
        // peak by 0.36 MB.
        parallel_for_heavy_first(mostly_solid_layers(layers),
                                 std::max<size_t>(2, heavy_first_workers() / 4), raise_if_canceled,
                                 body);
        return;
    }
    parallel_for_layers_checked(count, raise_if_canceled, body);
}

} // namespace Plyvex
