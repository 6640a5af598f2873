// Overhang detection of the layer-based tree support on the refined elephant (x100, 0.2 mm
// layers), beside the layered support's own detection of the same layers: its per-layer
// detection in parallel, the sharp tails followed upwards and the small overhangs removed,
// as its top contacts run them. Both on 8 threads, in the same iterations; each side's
// fastest iteration gives the ratio counter.

#include "bench/stratum/made_once.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/layered/OverhangDetection.hpp"
#include "engine/support/layered/TopContacts.hpp"
#include "engine/support/layered/tests/ElephantObject.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace Plyvex {
namespace {

// Compares two overhang detections on one print object by running them in turn within each
// iteration. They share the object and its config, so before each side the support type and style
// are set for that side and the old support layers are deleted, both outside the clock. Each side
// keeps its fastest time, and the counters are worked out from those two values after the loop.
// The iteration time that the benchmark library reports covers both sides together, so the
// counters are what tell them apart.
double overhang_seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The layered support's three detection stages over every object layer; the overhang count.
size_t layered_overhangs(PrintObject& object) {
    const PrintObjectConfig& config = object.config();
    const PrintConfig& print_config = object.print()->config();
    const std::vector<Polygons> no_plate_cover;
    const SupportMasks masks = make_support_masks(object, no_plate_cover);
    const LayerPtrs& layers = object.layers();
    // Without a raft the first object layer has nothing printed below it to overhang, so detection
    // starts at layer 1; with a raft layer 0 is checked too.
    const size_t first = object.slicing_parameters().has_raft() ? 0 : 1;
    std::vector<ExPolygons> overhangs(layers.size());
    // The max keeps the range valid for an object without layers: with first = 1 and size 0 it
    // becomes the empty range 1 to 1 instead of running backwards. Each task writes only the slots
    // of its own layers in the presized vector, so no lock is needed.
    tbb::parallel_for(tbb::blocked_range<size_t>(first, std::max(first, layers.size())),
                      [&](const tbb::blocked_range<size_t>& range) {
                          // Layer 0 comes up only with a raft and is given an empty lower outline,
                          // since there is no layer i - 1 to read.
                          for (size_t i = range.begin(); i < range.end(); ++i)
                              overhangs[i] = detect_layer_overhangs(
                                  *layers[i], i,
                                  i == 0 ? Polygons()
                                         : expolygons_to_polygons(layers[i - 1]->sliced_polygons),
                                  print_config, config, masks);
                      });
    const ConfigOptionFloatOrPercent& width = config.line_width;
    const std::vector<double>& nozzles = print_config.nozzle_diameter.values;
    const double nozzle = nozzles.empty() ? 0.4 : nozzles.front();
    // A percentage is taken of the first nozzle's diameter, and the result goes from mm to units
    // of 1e-6 mm: 105 % of a 0.4 mm nozzle is 0.42 mm, or 420,000.
    const double line_width = (width.percent ? width.value * nozzle / 100. : width.value) / 1e-6;
    // Runs after the parallel loop has ended, so the overhangs of all the layers are in place when
    // it works on them.
    if (is_auto_support_type(config.support_type.value))
        propagate_sharp_tails(object, first, line_width, overhangs);
    if (config.support_remove_small_overhang.value)
        remove_small_overhangs(object, first, line_width, overhangs);
    size_t count = 0;
    for (const ExPolygons& layer : overhangs)
        count += layer.size();
    return count;
}

// `vs_layered`: the tree support's fastest detection over the layered support's fastest.
void BM_ElephantTreeOverhangDetection(benchmark::State& state) {
    support_test::ElephantContacts* scene = support_test::elephant_contacts(false);
    if (scene == nullptr) {
        state.SkipWithError(BenchSupport::no_elephant);
        return;
    }
    PrintObject& object = *scene->object;
    PrintObjectConfig& config = object.config();
    const SupportType layered_type = config.support_type.value;
    const SupportMaterialStyle layered_style = config.support_style.value;
    // Holds for both sides until the function returns.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 8);
    double fastest_tree = std::numeric_limits<double>::max();
    double fastest_layered = std::numeric_limits<double>::max();
    size_t layered_count = 0;
    for (auto _ : state) {
        // The tree half of the previous iteration left its own type and style behind, and
        // layered_overhangs reads the type to decide whether to follow sharp tails.
        config.support_type.value = layered_type;
        config.support_style.value = layered_style;
        object.delete_support_layers();
        auto start = std::chrono::steady_clock::now();
        layered_count = layered_overhangs(object);
        fastest_layered = std::min(fastest_layered, overhang_seconds_since(start));

        config.support_type.value = stTreeAuto;
        config.support_style.value = smsTreeHybrid;
        object.delete_support_layers();
        start = std::chrono::steady_clock::now();
        TreeSupportGenerator(object, object.slicing_parameters()).detect_overhangs();
        fastest_tree = std::min(fastest_tree, overhang_seconds_since(start));
    }
    // The config belongs to the scene's object and outlives this function, so the tree settings
    // must not stay in it.
    config.support_type.value = layered_type;
    config.support_style.value = layered_style;
    object.delete_support_layers();
    state.counters["layers"] = double(object.layers().size());
    state.counters["layered_overhangs"] = double(layered_count);
    state.counters["tree_ms"] = fastest_tree * 1e3;
    state.counters["layered_ms"] = fastest_layered * 1e3;
    // Below 1 the tree side is faster: 30 ms against 60 ms gives 0.5.
    state.counters["vs_layered"] = fastest_tree / fastest_layered;
}
BENCHMARK(BM_ElephantTreeOverhangDetection)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace
} // namespace Plyvex
