// The build volume's mesh test on the 1,422,848-triangle torus, on the three
// bed kinds with a height limit, standing partly below the bed so that the
// faces crossing the bed plane are scanned as well.

#include "bench/stratum/torus_mesh.hpp"
#include "engine/model/BuildVolume.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <numbers>

namespace Plyvex::ModelBench {
namespace {

const IndexedMesh& torus() {
    static const IndexedMesh mesh = torus_mesh();
    return mesh;
}

Vec2ds bed(int kind) {
    if (kind == 0)
        return {{0, 0}, {300, 0}, {300, 300}, {0, 300}};
    Vec2ds circle;
    const int corners = kind == 1 ? 72 : 6;
    for (int i = 0; i < corners; ++i) {
        const double a = 2 * std::numbers::pi * i / corners;
        circle.emplace_back(150 + 150 * std::cos(a), 150 + 150 * std::sin(a));
    }
    return circle;
}

void BM_BuildVolumeMeshState(benchmark::State& state) {
    std::cout.setstate(std::ios::failbit); // the classification line
    const BuildVolume volume(bed(int(state.range(0))), 250);
    std::cout.clear();
    Transform3f placement = Transform3f::Identity();
    placement.translate(Vec3f(150, 150, 5)); // the torus reaches 10 mm below the bed
    for (auto _ : state)
        benchmark::DoNotOptimize(volume.mesh_state(torus(), placement, true, true));
    state.SetLabel(std::string(build_volume_kind_name(volume.bed_kind)));
}

BENCHMARK(BM_BuildVolumeMeshState)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Plyvex::ModelBench
