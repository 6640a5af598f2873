#include "engine/print/ObjectLayerPasses.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SupportLayer.hpp"

namespace Plyvex {

size_t layer_pass_count(const PrintObject& object, LayerPass pass) {
    return pass == LayerPass::SimplifySupportPaths ? object.support_layers().size()
                                                   : object.layers().size();
}

void run_layer_pass(PrintObject& object, LayerPass pass, size_t region) {
    const LayerPtrs& layers = object.layers();
    const SupportLayerPtrs& support_layers = object.support_layers();
    auto body = [&](size_t i) {
        switch (pass) {
        case LayerPass::BuildPerimeters:
            layers[i]->build_perimeters();
            break;
        case LayerPass::BuildFills:
            layers[i]->build_fills(object.adaptive_fill_octree(), object.support_fill_octree(),
                                   object.center_offset(), object.lightning_generator());
            break;
        case LayerPass::GenerateIroning:
            layers[i]->generate_ironing();
            break;
        case LayerPass::ClassifyExternalSurfaces:
            layers[i]->layer_regions[region]->classify_external_surfaces();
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
        layer_pass_count(object, pass), [&object] { object.raise_if_canceled(); }, body);
}

} // namespace Plyvex
