#include "engine/print/ObjectLayerPasses.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/print/WallResultMemo.hpp"
#include "engine/print/WrittenLayerRelease.hpp"

#include <optional>

namespace Plyvex {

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
    auto body = [&](size_t i) {
        switch (pass) {
        case LayerPass::BuildPerimeters:
            layers[i]->build_perimeters();
            break;
        case LayerPass::BuildFills:
            fills(*layers[i], object);
            if (drop_fill_inputs)
                release_fill_inputs(*layers[i]);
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
    parallel_for_layers_checked(
        count, [&object] { object.raise_if_canceled(); }, body);
}

} // namespace Plyvex
