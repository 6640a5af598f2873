// The triangle selector on a torus of 1,048,576 facets, each painted "48043":
// loading the strings into a selector and saving them back to strings.

#include "bench/stratum/torus_mesh.hpp"
#include "engine/model/TriangleSelector.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace Plyvex::ModelBench {
namespace {

void BM_SelectorLoadSave(benchmark::State& state) {
    const TriangleMesh mesh(torus_mesh(1024, 512));
    const int facets = int(mesh.its.indices.size());
    for (auto _ : state) {
        FacetsAnnotation in;
        for (int f = 0; f < facets; ++f)
            in.triangle_from_hex(f, "48043");
        TriangleSelector selector(mesh, 0.6f);
        selector.deserialize(in.data(), false);
        FacetsAnnotation out;
        out.set_data(selector.serialize());
        size_t characters = 0;
        for (int f = 0; f < facets; ++f)
            characters += out.triangle_to_hex(f).size();
        benchmark::DoNotOptimize(characters);
    }
    state.counters["facets"] = double(facets);
}

BENCHMARK(BM_SelectorLoadSave)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Plyvex::ModelBench
