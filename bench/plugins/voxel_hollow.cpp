// The voxel library's hollowing of CGAL's bunny at 100 mm with a 2 mm wall
// on 8 threads (the goal: at most 5 s), plain and with the job's default
// fill (a lattice at half the hollow), beside OpenVDB's own symmetric level
// set of the same mesh at the same voxel size, its first step
// (`vs_level_set`); the shell's face count beside it.

#include "carvell/HollowJobParameter.h"
#include "testing/CgalDataMesh.hpp"
#include "voxkit/HollowMesh.h"

#include <trimesh/TriMesh.h>

#include <benchmark/benchmark.h>

#include <openvdb/openvdb.h>
#include <openvdb/tools/MeshToVolume.h>
#include <tbb/global_control.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<trimesh::TriMesh> hollow_bench_bunny() {
    const auto off = testing_support::cgal_data_triangles("bunny00");
    if (!off)
        return nullptr;
    auto mesh = std::make_unique<trimesh::TriMesh>();
    for (const auto& v : off->vertices)
        mesh->vertices.emplace_back(v[0] * 100.0f, v[1] * 100.0f, v[2] * 100.0f);
    for (const auto& f : off->faces)
        mesh->faces.emplace_back(f[0], f[1], f[2]);
    return mesh;
}

// Seconds of OpenVDB's level set of the mesh, 3 voxels each side.
double hollow_bench_level_set(const trimesh::TriMesh& mesh, double voxel) {
    openvdb::initialize();
    std::vector<openvdb::Vec3s> points;
    for (const auto& p : mesh.vertices)
        points.emplace_back(p[0], p[1], p[2]);
    std::vector<openvdb::Vec3I> triangles;
    for (const auto& f : mesh.faces)
        triangles.emplace_back(unsigned(f[0]), unsigned(f[1]), unsigned(f[2]));
    const auto transform = openvdb::math::Transform::createLinearTransform(voxel);
    const auto start = std::chrono::steady_clock::now();
    auto grid = openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(*transform, points, triangles);
    benchmark::DoNotOptimize(grid);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// state.range(0): the fill off (0) or on (1).
void BM_HollowBunnyTwoMillimetreWall(benchmark::State& state) {
    auto bunny = hollow_bench_bunny();
    if (!bunny) {
        state.SkipWithError("libcgal-dev (CGAL's data set) is not installed");
        return;
    }
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
    // As the hollowing job asks, with its default fill ratio when the fill is on.
    const voxkit::HollowingParameter parameter =
        hollowJobParameter(2.0f, state.range(0) != 0, 0.5f);
    double fastest = 1e30;
    size_t faces = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<trimesh::TriMesh> shell(
            voxkit::hollowMeshAndFill(bunny.get(), parameter, nullptr));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        fastest = std::min(fastest, seconds);
        faces = shell ? shell->faces.size() : 0;
    }
    const double anchor = hollow_bench_level_set(*bunny, voxkit::voxelSize(*bunny, parameter));
    state.counters["seconds"] = fastest;
    state.counters["vs_level_set"] = fastest / anchor;
    state.counters["faces"] = double(faces);
}

BENCHMARK(BM_HollowBunnyTwoMillimetreWall)
    ->ArgName("fill")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
