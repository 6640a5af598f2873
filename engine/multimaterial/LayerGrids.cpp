#include "engine/multimaterial/LayerGrids.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/PrintObject.hpp"

namespace Plyvex {
namespace {

constexpr double layer_grid_margin = 2000.0000000000002;
constexpr int32_t layer_grid_cell = 10000000;

} // namespace

std::vector<SegmentGrid> build_layer_grids(const PrintObject& object,
                                           const std::vector<ExPolygons>& layer_inputs,
                                           const std::function<void()>& cancel) {
    const LayerPtrs& layers = object.layers();
    const size_t count = std::min(layers.size(), layer_inputs.size());
    const auto check = [&] {
        if (cancel)
            cancel();
    };
    std::vector<BoundingBox> boxes(count);
    parallel_for_layers_checked(count, check, [&](size_t i) {
        boxes[i] = region_layers_bounding_box(layers[i]->layer_regions);
        boxes[i].include(extents_of_expolygons(layer_inputs[i]));
    });
    // Each grid reads the boxes only, so the layers build independently.
    std::vector<SegmentGrid> grids(count);
    parallel_for_layers_checked(count, check, [&](size_t i) {
        BoundingBox box = boxes[i];
        // From layer 2 on the layer below widens the grid too; layer 1's grid
        // takes only the layer above.
        if (i >= 2)
            box.include(boxes[i - 1]);
        if (i + 1 < count)
            box.include(boxes[i + 1]);
        box.inflate(layer_grid_margin);
        grids[i].set_box(box);
        grids[i].build_from_expolygons(layer_inputs[i], layer_grid_cell);
    });
    return grids;
}

} // namespace Plyvex
