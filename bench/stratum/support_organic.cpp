// The organic tree support's model-volume caches precalculated for the
// refined elephant (x100, 0.2 mm layers) beside Clipper 6 doing the same
// offsets and unions on the same outlines, with the caches' peak size; and
// 10,000 branches drawn into support layers beside the project's mesh
// slicer cutting the same tubes as one mesh.

#include "bench/stratum/made_once.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/print/Layer.hpp"
#include "engine/slicing/MeshSlicer.hpp"
#include "engine/support/layered/tests/ElephantObject.hpp"
#include "engine/support/organic/BranchSlicing.hpp"
#include "engine/support/organic/OrganicBranchDrawing.hpp"
#include "engine/support/organic/TreeCollisionCache.hpp"

#include <polyclipping/clipper.hpp>

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace Plyvex {
namespace {

using OrganicBenchClock = std::chrono::steady_clock;

double organic_bench_seconds(OrganicBenchClock::time_point start) {
    return std::chrono::duration<double>(OrganicBenchClock::now() - start).count();
}

::ClipperLib::Paths organic_bench_paths(const Polygons& polygons) {
    ::ClipperLib::Paths out;
    // Each polygon gets its own path, even an empty one, with its points in the same order, so the
    // winding that tells outlines from holes survives.
    for (const Polygon& p : polygons) {
        ::ClipperLib::Path& path = out.emplace_back();
        for (const Point& q : p.points)
            path.emplace_back(q.x, q.y);
    }
    return out;
}

::ClipperLib::Paths organic_bench_offset(const ::ClipperLib::Paths& in, double delta,
                                         ::ClipperLib::JoinType join, double limit) {
    ::ClipperLib::ClipperOffset offset(limit, limit);
    // Clipper takes a miter limit and an arc tolerance; the constructor above gets one number for
    // both, because a miter join reads only the first and a round join only the second. Callers
    // therefore pass a ratio such as 1.2 for miters, but a length in coordinate units such as
    // 10000 (0.01 mm) for rounds.
    offset.AddPaths(in, join, ::ClipperLib::etClosedPolygon);
    ::ClipperLib::Paths out;
    offset.Execute(out, delta);
    return out;
}

::ClipperLib::Paths organic_bench_union(const ::ClipperLib::Paths& a,
                                        const ::ClipperLib::Paths& b) {
    ::ClipperLib::Clipper clipper;
    clipper.AddPaths(a, ::ClipperLib::ptSubject, true);
    clipper.AddPaths(b, ::ClipperLib::ptClip, true);
    ::ClipperLib::Paths out;
    // Non-zero filling merges overlapping outlines of like winding and lets oppositely wound holes
    // stay open.
    clipper.Execute(::ClipperLib::ctUnion, out, ::ClipperLib::pftNonZero, ::ClipperLib::pftNonZero);
    return out;
}

// `vs_clipper6`: our precalculation over Clipper 6 growing every cached
// collision key's outline (and the layer above) and shrinking and uniting
// every cached avoidance entry once per step; both on one thread.
void BM_ElephantOrganicPrecalculate(benchmark::State& state) {
    support_test::ElephantContacts* scene = support_test::elephant_contacts();
    if (scene == nullptr) {
        state.SkipWithError(BenchSupport::no_elephant);
        return;
    }
    const PrintObject& object = *scene->object;
    const int32_t top = int32_t(object.layers().size()) - 1;
    double ours = 0;
    size_t peak = 0;
    std::vector<std::pair<std::string, std::vector<RadiusLayerCache::Entry>>> entries;
    int32_t xy = 0, max_move = 0;
    // The limit lives until the function returns, so it covers the precalculation here; the
    // Clipper loop below is a plain serial loop.
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    for (auto _ : state) {
        // A new cache for each iteration, so no run finds entries left by an earlier one.
        // Construction stays outside our own clock, though the benchmark's time column includes
        // it.
        TreeCollisionCache cache(object, 300000, 150000, false);
        const auto start = OrganicBenchClock::now();
        cache.precalculate(top, [] {});
        ours += organic_bench_seconds(start);
        peak = cache.memory_bytes();
        xy = cache.current_min_xy_dist();
        max_move = cache.max_move();
        // The snapshot outlives the cache and is taken only once; it tells the Clipper side which
        // keys and polygons to work on.
        if (entries.empty())
            entries = cache.snapshot();
    }
    // The outlines are converted ahead of the clock, and indexed by layer like the cache keys.
    std::vector<::ClipperLib::Paths> islands;
    for (const Layer* layer : object.layers())
        islands.push_back(organic_bench_paths(expolygons_to_polygons(layer->sliced_polygons)));
    double anchor = std::numeric_limits<double>::max();
    for (int run = 0; run < 2; ++run) {
        const auto start = OrganicBenchClock::now();
        for (const auto& [name, list] : entries) {
            // The collision name must match in full, while any name that begins with avoidance
            // counts; other lists in the snapshot cost the Clipper side nothing.
            const bool is_collision = name == "collision";
            const bool is_avoidance = name.rfind("avoidance", 0) == 0;
            for (const auto& [key, polygons] : list) {
                // The cast turns a negative layer into a huge number, so this one test drops keys
                // both below and above the object's layers.
                if (is_collision && size_t(key.layer) < islands.size()) {
                    ::ClipperLib::Paths grown = organic_bench_offset(
                        islands[size_t(key.layer)], key.radius + xy, ::ClipperLib::jtMiter, 1.2);
                    // The top layer has no layer above to unite with. Elsewhere the layer above is
                    // grown by the same radius but only half the xy distance.
                    if (size_t(key.layer) + 1 < islands.size())
                        grown = organic_bench_union(
                            grown,
                            organic_bench_offset(islands[size_t(key.layer) + 1],
                                                 key.radius + xy / 2, ::ClipperLib::jtMiter, 1.2));
                    benchmark::DoNotOptimize(grown.size());
                } else if (is_avoidance) {
                    // The same split of the largest move that the cache class offers gives the
                    // number of steps and the shrink of each.
                    const auto split =
                        TreeCollisionCache::split_move(float(max_move), key.radius, xy);
                    ::ClipperLib::Paths latest = organic_bench_paths(polygons);
                    // The shrunk copy lies inside the shape it came from, so uniting them leaves
                    // about the same area: the loop measures the cost of the steps, not a new
                    // result.
                    for (int32_t s = 0; s < split.steps; ++s)
                        latest = organic_bench_union(
                            latest, organic_bench_offset(latest, -split.step, ::ClipperLib::jtRound,
                                                         10000));
                    benchmark::DoNotOptimize(latest.size());
                }
            }
        }
        // The faster of two runs is the yardstick, which lowers the effect of other load.
        anchor = std::min(anchor, organic_bench_seconds(start));
    }
    // Mean seconds per iteration over the yardstick: below 1 means the cache was faster.
    state.counters["vs_clipper6"] = ours / double(state.iterations()) / anchor;
    state.counters["peak_cache_MB"] = double(peak) / 1e6;
}
BENCHMARK(BM_ElephantOrganicPrecalculate)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// 10,000 columns of 10 layers on a 100 x 100 grid, 3 mm apart.
OrganicElementLayers organic_bench_columns() {
    OrganicElementLayers layers(10);
    for (int32_t l = 0; l < 10; ++l)
        for (int32_t i = 0; i < 10000; ++i) {
            // The reference is used only until the next element is added, which may move the
            // vector's storage.
            OrganicElement& e = layers[size_t(l)].emplace_back();
            e.layer = l;
            // Index 250, for example, is column 50 of row 2, at x = 150 mm and y = 6 mm.
            e.position = Point(3000000 * (i % 100), 3000000 * (i / 100));
            // An element keeps index i in every layer, so its parent one layer up is also i. Layer
            // 9 holds the tips, without parents and with 0 layers to the tip; layer 0 has 9.
            if (l < 9)
                e.parent_indices = {i};
            e.layers_to_tip = e.effective_height = uint32_t(9 - l);
        }
    return layers;
}

// `vs_mesh_slicer`: drawing over slicing all the tubes as one mesh.
void BM_OrganicDrawTenThousandBranches(benchmark::State& state) {
    OrganicTreeSettings settings;
    settings.layer_height = 200000;
    settings.support_line_width = 450000;
    ObjectSlicingParams slicing;
    slicing.layer_height = slicing.first_layer_height = slicing.object_first_layer_height = 0.2;
    const OrganicElementLayers elements = organic_bench_columns();
    // Ten layers without any model outline, so the cache has no model to keep the branches away
    // from.
    const std::vector<Polygons> outlines(10);
    double ours = 0;
    size_t drawn = 0;
    for (auto _ : state) {
        TreeCollisionCache cache(settings, slicing, outlines, {}, 300000, 150000, false);
        // Filling the cache comes before the clock starts: only the drawing is compared with the
        // mesh slicer.
        cache.precalculate(9, [] {});
        SupportGenLayerStorage storage;
        // One empty slot per layer, matching the ten layers of elements.
        SupportGenLayerPtrs bottom(10, nullptr), base(10, nullptr);
        const auto start = OrganicBenchClock::now();
        organic_branches_to_layers(slicing, cache, cache.parameters(), elements, bottom, {}, base,
                                   storage, [] {});
        ours += organic_bench_seconds(start);
        drawn = storage.size();
    }
    // The same tubes as one mesh, sliced at the same heights.
    TreeCollisionCache cache(settings, slicing, outlines, {}, 300000, 150000, false);
    const OrganicLinkDown links = link_elements_down(elements);
    // Centres are flattened layer by layer, so element i of layer l sits at l * 10000 + i; this
    // order must follow that of the elements.
    std::vector<Point> centres;
    for (const auto& layer : elements)
        for (const OrganicElement& e : layer)
            centres.push_back(e.position);
    const OrganicLayerZ heights(slicing, {});
    const OrganicBranchInputs in{elements, links, centres, cache, cache.parameters(), heights};
    IndexedMesh all;
    // Each path climbs one column from layer 0 to layer 9, relying on the index being the same in
    // every layer.
    for (int32_t i = 0; i < 10000; ++i) {
        TreeBranchPath path;
        for (int32_t l = 0; l < 10; ++l)
            path.path.push_back({l, i});
        IndexedMesh tube;
        mesh_branch_tube(organic_path_stations(in, path), tube);
        // Taken before the tube's vertices are appended. With 500 vertices already there, a face
        // 0, 1, 2 of the new tube becomes 500, 501, 502; without the shift it would point into the
        // first tubes.
        const int32_t base = int32_t(all.vertices.size());
        all.vertices.insert(all.vertices.end(), tube.vertices.begin(), tube.vertices.end());
        for (const Vec3i32& f : tube.indices)
            all.indices.push_back(f + Vec3i32(base, base, base));
    }
    // Each plane lies in the middle of its 0.2 mm layer: 0.1, 0.3 and so on up to 1.9 mm.
    std::vector<float> zs;
    for (int32_t l = 0; l < 10; ++l)
        zs.push_back(float(0.2 * l + 0.1));
    MeshSliceOptions options;
    options.loop_mode = LoopMode::AllOuter;
    double anchor = std::numeric_limits<double>::max();
    // Building the joined mesh is not timed; only slicing it is, and the fastest of three runs
    // counts.
    for (int run = 0; run < 3; ++run) {
        const auto start = OrganicBenchClock::now();
        benchmark::DoNotOptimize(slice_mesh(all, zs, options, [] {}).size());
        anchor = std::min(anchor, organic_bench_seconds(start));
    }
    // The number of layers held in the storage after the last iteration.
    state.counters["layers"] = double(drawn);
    state.counters["vs_mesh_slicer"] = ours / double(state.iterations()) / anchor;
}
// One iteration is enough for a body that draws all 10,000 branches, and it keeps the cache setup
// from being repeated.
BENCHMARK(BM_OrganicDrawTenThousandBranches)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
} // namespace Plyvex
