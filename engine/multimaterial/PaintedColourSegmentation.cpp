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

#include <tbb/parallel_invoke.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace Plyvex {
namespace {

// The painted sides projected onto every layer's contours and coloured. A
// layer whose outline mixes colours is left for its colour graph: its
// coloured contours are returned in its entry.
std::vector<std::vector<ColouredContour>>
colour_sides(const PrintObject& object, const std::vector<ExPolygons>& inputs, size_t colours,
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
    return mixed;
}

// The rest of every layer: a mixed layer's areas from its colour graph, then
// the width limits and the merge with the top and bottom areas. The colour
// graphs, the dearest steps by far and found on only a few layers, often
// neighbours, start first, largest first and each its own task, so that no
// worker runs neighbouring ones one after the other; the other layers fill
// the workers meanwhile instead of waiting for the last graph.
void finish_layers(const PrintObject& object, const std::vector<ExPolygons>& inputs,
                   std::vector<std::vector<ColouredContour>>& mixed,
                   const std::vector<std::vector<ExPolygons>>& top_bottom, size_t colours,
                   const std::function<void()>& cancel, ColourTable& table,
                   ColorSegmentsByLayer& result) {
    scrivo::KVLog& log = scrivo::KVLog::Instance();
    const PrintObjectConfig& config = object.config();
    const double max_width = config.mmu_segmented_region_max_width.value;
    const double depth = config.mmu_segmented_region_interlocking_depth.value;
    const bool cut = max_width > 0 || depth > 0;
    if (cut)
        log.info("MMU segmentation - cutting segmented layers in parallel - begin");
    log.info("MMU segmentation - merging segmented layers in parallel - begin");
    const auto finish = [&](size_t i) {
        if (cut)
            limit_layer_colour_width(i, inputs[i], table[i], float(max_width / 1e-6),
                                     float(depth / 1e-6));
        // One task per extruder: a layer whose side colouring meets its top
        // or bottom areas in several colours spreads over the workers.
        parallel_for_layers(colours, 1, [&](size_t k) {
            cancel();
            result[i][k] = merge_layer_colour(table[i], top_bottom, i, k + 1);
        });
    };
    std::vector<std::pair<size_t, size_t>> order;
    std::vector<size_t> plain;
    for (size_t i = 0; i < mixed.size(); ++i) {
        size_t pieces = 0;
        for (const ColouredContour& contour : mixed[i])
            pieces += contour.size();
        if (pieces > 0)
            order.emplace_back(pieces, i);
        else
            plain.push_back(i);
    }
    std::sort(order.begin(), order.end(), std::greater<>());
    tbb::task_group group;
    for (const auto& [pieces, i] : order)
        group.run([&, i = i] {
            cancel();
            table[i] = colour_regions_of_contours(mixed[i], colours);
            finish(i);
        });
    group.run([&] { parallel_for_layers(plain.size(), 1, [&](size_t n) { finish(plain[n]); }); });
    group.wait();
    log.info("MMU segmentation - layers segmentation in parallel - end");
    if (cut)
        log.info("MMU segmentation - cutting segmented layers in parallel - end");
    log.info("MMU segmentation - merging segmented layers in parallel - end");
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
    std::vector<std::vector<ColouredContour>> mixed;
    tbb::parallel_invoke(
        [&] { top_bottom = top_bottom_colour_layers(object, inputs, colours, cancel); },
        [&] { mixed = colour_sides(object, inputs, colours, cancel, table); });
    cancel();

    ColorSegmentsByLayer result(count, std::vector<ExPolygons>(colours));
    finish_layers(object, inputs, mixed, top_bottom, colours, cancel, table, result);
    cancel();
    return result;
}

void install_painted_colour_segmentation() {
    set_color_segmentation(&painted_colour_segmentation);
}

} // namespace Plyvex
