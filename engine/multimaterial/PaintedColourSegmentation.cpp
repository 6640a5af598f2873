#include "engine/multimaterial/PaintedColourSegmentation.hpp"

#include "engine/model/ModelObject.hpp"
#include "engine/multimaterial/ColourLayerMerge.hpp"
#include "engine/multimaterial/ColourRegions.hpp"
#include "engine/multimaterial/LayerGrids.hpp"
#include "engine/multimaterial/LayerInput.hpp"
#include "engine/multimaterial/LayerSegmentation.hpp"
#include "engine/multimaterial/PaintedProjection.hpp"
#include "engine/multimaterial/TopBottomColourLayers.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace Plyvex {
namespace {

// The layers whose outline mixes colours are shared out from their colour
// graphs, the dearest step of the sides by far and found on only a few
// layers, often neighbours. Largest first and each its own task, so that no
// worker runs neighbouring ones one after the other while the rest wait.
void shape_mixed_layers(std::vector<std::vector<ColouredContour>>& mixed, size_t colours,
                        const std::function<void()>& cancel, ColourTable& table) {
    std::vector<std::pair<size_t, size_t>> order;
    for (size_t i = 0; i < mixed.size(); ++i)
        if (!mixed[i].empty()) {
            size_t pieces = 0;
            for (const ColouredContour& contour : mixed[i])
                pieces += contour.size();
            order.emplace_back(pieces, i);
        }
    std::sort(order.begin(), order.end(), std::greater<>());
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, order.size(), 1),
        [&](const tbb::blocked_range<size_t>& range) {
            for (size_t k = range.begin(); k < range.end(); ++k) {
                cancel();
                const size_t i = order[k].second;
                table[i] = colour_regions_of_contours(mixed[i], colours);
            }
        },
        tbb::simple_partitioner());
}

// The painted sides projected onto every layer's contours and coloured,
// then cut to the width limits.
void colour_sides(const PrintObject& object, const std::vector<ExPolygons>& inputs, size_t colours,
                  const std::function<void()>& cancel, ColourTable& table) {
    scrivo::KVLog& log = scrivo::KVLog::Instance();
    const size_t count = object.layers().size();
    const std::vector<SegmentGrid> grids = build_layer_grids(object, inputs, cancel);

    log.info("MMU segmentation - projection of painted triangles - begin");
    PaintedPieceTable painted(count);
    for (const ModelVolume* volume : object.model_object()->volumes)
        project_painted_triangles(object, *volume, colours, grids, inputs, painted, cancel);
    log.info("MMU segmentation - projection of painted triangles - end");
    const auto painted_layers = std::count_if(painted.layers.begin(), painted.layers.end(),
                                              [](const auto& pieces) { return !pieces.empty(); });
    log.info("MMU segmentation - painted layers count: {}", painted_layers);

    log.info("MMU segmentation - layers segmentation in parallel - begin");
    std::vector<std::vector<ColouredContour>> mixed(count);
    parallel_for_layers_checked(count, cancel, [&](size_t i) {
        mixed[i] = colour_painted_layer(grids[i], painted.layers[i], inputs[i], colours, table[i]);
    });
    shape_mixed_layers(mixed, colours, cancel, table);
    log.info("MMU segmentation - layers segmentation in parallel - end");
    cancel();

    const PrintObjectConfig& config = object.config();
    const double max_width = config.mmu_segmented_region_max_width.value;
    const double depth = config.mmu_segmented_region_interlocking_depth.value;
    if (max_width > 0 || depth > 0) {
        limit_colour_region_width(inputs, table, float(max_width / 1e-6), float(depth / 1e-6),
                                  cancel);
        cancel();
    }
}

} // namespace

size_t painted_colour_count(const PrintObject& object) {
    const PrintConfig& config = object.print()->config();
    return std::min(config.filament_colour.values.size(), config.filament_diameter.values.size());
}

ColorSegmentsByLayer painted_colour_segmentation(const PrintObject& object,
                                                 const std::function<void()>& cancel) {
    scrivo::KVLog& log = scrivo::KVLog::Instance();
    const size_t colours = painted_colour_count(object);
    const size_t count = object.layers().size();
    cancel();

    log.info("MMU segmentation - slices preparation in parallel - begin");
    const std::vector<ExPolygons> inputs = prepare_layer_inputs(object, cancel);
    log.info("MMU segmentation - slices preparation in parallel - end");

    // The top and bottom areas need only the layer inputs: they are found
    // while the sides are coloured, the two sharing the workers.
    std::vector<std::vector<ExPolygons>> top_bottom;
    ColourTable table(count, std::vector<ExPolygons>(colours + 1));
    tbb::parallel_invoke(
        [&] { top_bottom = top_bottom_colour_layers(object, inputs, colours, cancel); },
        [&] { colour_sides(object, inputs, colours, cancel, table); });
    cancel();

    ColorSegmentsByLayer result = merge_colour_layers(table, top_bottom, colours, cancel);
    cancel();
    return result;
}

void install_painted_colour_segmentation() {
    set_color_segmentation(&painted_colour_segmentation);
}

} // namespace Plyvex
