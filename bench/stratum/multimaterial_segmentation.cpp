// The painted colour segmentation of the refined elephant (x100) painted in
// four colours by height bands, all of its 0.2 mm layers, beside slicing the
// same layers from the mesh: `vs_slicing` is the segmentation's time over the
// slicing's; the top and bottom phase alone is measured too (`of_segmentation`).

#include "bench/stratum/made_once.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/multimaterial/LayerInput.hpp"
#include "engine/multimaterial/PaintedColourSegmentation.hpp"
#include "engine/multimaterial/TopBottomColourLayers.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/slicing/MeshSlicer.hpp"
#include "engine/slicing/SurfaceLists.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace Plyvex {
namespace {

// One fixture builds by hand what the segmentation works on: a painted volume, a print with four
// filaments, and a chain of layers whose regions already hold the mesh's slices. The benchmarks
// fetch it through painted_elephant and return without measuring when that gives null. The two
// segmentation benchmarks keep their own clock beside the framework's, because their counters
// divide the mean time of a run by a yardstick taken before the loop starts.
constexpr double bench_layer_height = 0.2;

// Members are initialised in declaration order, so model must stay above model_object, whose
// initialiser calls add_object on it. The print object holds the address of print and the layers
// are built with that of the object, so a moved fixture would leave pointers to the old one
// behind.
struct PaintedElephant {
    Model model;
    ModelObject* model_object = model.add_object();
    IndexedMesh mesh;
    Print print;
    PrintObject* object = nullptr;
    std::unique_ptr<PrintRegion> region;
    std::vector<float> zs;
    MeshSliceExOptions options;
    std::vector<ExPolygons> inputs;

    explicit PaintedElephant(IndexedMesh elephant) : mesh(std::move(elephant)) {
        // The first vertex seeds both bounds, so the mesh must have at least one vertex.
        float low = mesh.vertices.front().z(), high = low;
        for (const Vec3f& v : mesh.vertices) {
            low = std::min(low, v.z());
            high = std::max(high, v.z());
        }
        ModelVolume* volume = model_object->add_volume(TriangleMesh(mesh));
        volume->mmu_segmentation_facets.reset();
        const char* hex[] = {"4", "8", "0C", "1C"};
        for (size_t t = 0; t < mesh.indices.size(); ++t) {
            const auto& f = mesh.indices[t];
            const float z = (mesh.vertices[size_t(f[0])].z() + mesh.vertices[size_t(f[1])].z() +
                             mesh.vertices[size_t(f[2])].z()) /
                            3;
            // The centroid's height picks one of four equal bands. With low 0 and high 100, a
            // centroid at 60 gives 2.4 and so band 2. One exactly at the top gives 4, past the end
            // of hex, which the min brings back to 3. A mesh of no height would divide by zero
            // here.
            const int band = std::min(3, int(4 * (z - low) / (high - low)));
            volume->mmu_segmentation_facets.triangle_from_hex(int(t), hex[band]);
        }
        model_object->add_instance();
        object = new PrintObject(&print, model_object, Transform3d::Identity(),
                                 {{nullptr, model_object->instances[0], {}}});
        print.objects().push_back(object);
        print.config().nozzle_diameter.values = {0.4};
        // Four entries to match the four paint bands; the colour count passed to
        // top_bottom_colour_layers has to agree with them.
        print.config().filament_colour.values = std::vector<std::string>(4, "#808080");
        print.config().filament_diameter.values = std::vector<double>(4, 1.75);
        PrintRegionConfig config;
        config.outer_wall_line_width = ConfigOptionFloatOrPercent(0.42, false);
        region = std::make_unique<PrintRegion>(config, 0);
        // The cast drops a partial layer at the top: a height of 10.1 mm gives 50.5 and so 50
        // layers.
        const size_t count = size_t((high - low) / bench_layer_height);
        for (size_t i = 0; i < count; ++i) {
            // The planes are counted from z = 0, not from low, so the mesh has to stand on the
            // bed. Layer 0 ends at 0.2 and is cut at its middle, 0.1; layer 1 ends at 0.4 and is
            // cut at 0.3.
            auto* layer =
                new Layer(i, object, bench_layer_height, bench_layer_height * double(i + 1),
                          bench_layer_height * (double(i) + 0.5));
            if (i > 0) {
                // The new layer is appended only further down, so back() is still the one below it
                // and both links can be set here.
                layer->lower_layer = object->layers().back();
                object->layers().back()->upper_layer = layer;
            }
            layer->add_region(region.get());
            object->layers().push_back(layer);
            zs.push_back(float(layer->slice_z));
        }
        const Point offset = object->center_offset();
        // The offset is in integer units of a millionth of a millimetre, hence the factor:
        // 5,000,000 becomes a shift of -5 mm. It must be set before the first call of slice(),
        // which reads it from options.
        options.transform =
            Eigen::Translation3d(-double(offset.x) * 1e-6, -double(offset.y) * 1e-6, 0);
        // One result per entry of zs, in the same order, so sliced[i] belongs to layer i. The
        // regions must be filled before prepare_layer_inputs runs on the object.
        const std::vector<ExPolygons> sliced = slice();
        for (size_t i = 0; i < count; ++i)
            surfaces_append(object->layers()[i]->layer_regions[0]->slices.surfaces, sliced[i],
                            SurfaceType::Internal);
        inputs = prepare_layer_inputs(*object, [] {});
    }

    std::vector<ExPolygons> slice() const {
        return slice_mesh_to_expolygons(mesh, zs, options, [] {});
    }
};

PaintedElephant* painted_elephant(benchmark::State& state) {
    return BenchSupport::made_once<PaintedElephant>(state, test::refined_elephant_on_bed,
                                                    BenchSupport::no_elephant);
}

// A fingerprint of a segmentation, point by point: a change of the clipper that
// must leave results as they were shows up in the label as a changed hash.
void bench_fingerprint(benchmark::State& state, const ColorSegmentsByLayer& segments) {
    uint64_t h = 1469598103934665603ull;
    size_t points = 0;
    auto mix = [&h](int64_t v) {
        // Multiplying after each xor makes the order count: the same ring started at another point
        // hashes differently.
        h ^= uint64_t(v);
        h *= 1099511628211ull;
    };
    auto ring = [&](const Polygon& polygon) {
        // Sizes go into the hash as well as coordinates, so moving a boundary shows even when the
        // points stay the same, as when one ring of seven becomes rings of three and four. Empty
        // colours still contribute their zero.
        mix(int64_t(polygon.points.size()));
        for (const Point& p : polygon.points) {
            mix(p.x);
            mix(p.y);
        }
        points += polygon.points.size();
    };
    for (const std::vector<ExPolygons>& layer : segments) {
        mix(int64_t(layer.size()));
        for (const ExPolygons& colour : layer) {
            mix(int64_t(colour.size()));
            for (const ExPolygon& island : colour) {
                ring(island.contour);
                for (const Polygon& hole : island.holes)
                    ring(hole);
            }
        }
    }
    char label[64];
    // At most 7 + 20 + 6 + 16 characters and the terminator, 50 in all, so the label is never cut
    // short.
    std::snprintf(label, sizeof label, "points %zu hash %016llx", points, (unsigned long long)h);
    state.SetLabel(label);
}

// Gives the fastest of three runs, which a single disturbed run can't raise. The huge start value
// is replaced by the first run.
double bench_seconds_of(const std::function<void()>& run) {
    double best = 1e300;
    for (int k = 0; k < 3; ++k) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_SliceElephantLayers(benchmark::State& state) {
    PaintedElephant* e = painted_elephant(state);
    if (!e)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(e->slice());
    state.counters["layers"] = double(e->zs.size());
}
BENCHMARK(BM_SliceElephantLayers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

void BM_PaintedColourSegmentation(benchmark::State& state) {
    PaintedElephant* e = painted_elephant(state);
    if (!e)
        return;
    const double slicing = bench_seconds_of([&] { benchmark::DoNotOptimize(e->slice()); });
    double seconds = 0;
    size_t runs = 0;
    // Declared outside the loop so that the last run's segments are still there for the
    // fingerprint, which is computed after timing has ended.
    ColorSegmentsByLayer result;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        result = painted_colour_segmentation(*e->object, [] {});
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    bench_fingerprint(state, result);
    // A mean over a best of three: 3 s in 2 runs against a slicing of 0.5 s gives 3.
    state.counters["vs_slicing"] = seconds / double(runs) / slicing;
}
BENCHMARK(BM_PaintedColourSegmentation)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

void BM_TopBottomColourLayers(benchmark::State& state) {
    PaintedElephant* e = painted_elephant(state);
    if (!e)
        return;
    const double whole = bench_seconds_of(
        [&] { benchmark::DoNotOptimize(painted_colour_segmentation(*e->object, [] {})); });
    double seconds = 0;
    size_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The inputs come ready from the fixture, so preparing them is no part of the time
        // measured here.
        benchmark::DoNotOptimize(top_bottom_colour_layers(*e->object, e->inputs, 4, [] {}));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    // The phase's mean time over the fastest whole segmentation; 0.25 would mean a quarter of it.
    state.counters["of_segmentation"] = seconds / double(runs) / whole;
}
BENCHMARK(BM_TopBottomColourLayers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

} // namespace
} // namespace Plyvex
