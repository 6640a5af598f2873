// Embossing "O8" into CGAL's refined elephant (x100, 88,928 triangles) from a
// camera above its back, beside the anchor: building the editable mesh of
// the same faces. The ratio letter / anchor is reported as vs_mmesh.

#include <benchmark/benchmark.h>

#include <Eigen/Core>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "bench/stratum/made_once.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "facetweave/Letter.h"
#include "facetweave/MMeshT.h"
#include "meshlib/emboss/tests/UnpairedEdges.h"

namespace {

// Puts a mesh, a camera, two letter outlines and a depth into one fixture, then times the cut of
// the letters and the building of an editable mesh from the same faces. The constructor copies the
// source first, because the camera is placed from the bounding box of the copied vertices. The
// benchmark holds the fixture by pointer and passes its members to both timed calls. Each
// iteration adds to two separate time sums, and the counters are worked out from them after the
// loop.
struct ElephantLetter {
    explicit ElephantLetter(const Plyvex::IndexedMesh& source) {
        for (const auto& v : source.vertices) {
            mesh.vertices.emplace_back(v.x(), v.y(), v.z());
        }
        for (const auto& f : source.indices) {
            mesh.faces.emplace_back(f[0], f[1], f[2]);
        }
        mesh.computeBoundingBox();
        const trimesh::vec3 lo = mesh.bbox.min;
        const trimesh::vec3 hi = mesh.bbox.max;
        const trimesh::vec3 centre = (lo + hi) * 0.5f;
        camera.f = 10.0f * trimesh::len(hi - lo);
        camera.n = 1.0f;
        camera.fov = 30.0f;
        camera.aspect = 1.0f;
        // Two box diagonals above the highest point, so the camera stays outside the mesh whatever
        // its size.
        camera.pos = trimesh::vec3(centre[0], centre[1], hi[2] + 2.0f * trimesh::len(hi - lo));
        camera.center = centre;
        // The view runs straight down z, so the up direction must lie off that axis; y is square
        // to it.
        camera.up = trimesh::vec3(0, 1, 0);
        // "O" and "8" as polygons in device coordinates around the screen centre.
        const auto ring = [](float cx, float cy, float rx, float ry, int sides) {
            std::vector<trimesh::vec3> out;
            for (int i = 0; i < sides; ++i) {
                // The quarter step keeps points off the horizontal and vertical lines through the
                // ring's centre: with 16 sides the first lies at 5.625 degrees, not 0. Outer and
                // inner rings both run counter-clockwise, so winding does not tell a hole from an
                // outline.
                const double a = 6.283185307179586 * (i + 0.25) / sides;
                out.emplace_back(cx + rx * float(std::cos(a)), cy + ry * float(std::sin(a)), 0.0f);
            }
            return out;
        };
        // Kept on the flat of the back: wider text reaches faces turned away
        // from the camera, where the cut stops at the chosen surface's border.
        outlines = {{ring(-0.012f, 0, 0.009f, 0.012f, 16), ring(-0.012f, 0, 0.0045f, 0.0075f, 12)},
                    {ring(0.012f, 0, 0.0075f, 0.015f, 20),
                     ring(0.012f, 0.0066f, 0.003f, 0.0036f, 10),
                     ring(0.012f, -0.0066f, 0.003f, 0.0036f, 10)}};
        param.depth = 50.0f;
    }
    trimesh::TriMesh mesh;
    facetweave::SimpleCamera camera;
    facetweave::LetterOutlines outlines;
    facetweave::LetterParam param;
};

ElephantLetter* elephantLetter(benchmark::State& state) {
    return Plyvex::BenchSupport::made_once<ElephantLetter>(
        state, [] { return Plyvex::test::refined_elephant_on_bed(); },
        Plyvex::BenchSupport::no_elephant);
}

double seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_LetterO8Elephant(benchmark::State& state) {
    ElephantLetter* fixture = elephantLetter(state);
    // A null fixture ends the run before the loop, with no counters set.
    if (fixture == nullptr) {
        return;
    }
    std::vector<int> all(fixture->mesh.faces.size());
    std::iota(all.begin(), all.end(), 0);
    double letterTime = 0.0;
    double anchorTime = 0.0;
    std::size_t added = 0;
    int unpaired = -1;
    for (auto _ : state) {
        // Reset before the clock starts, so its cost stays out of letterTime.
        facetweave::resetLetterChangeCache();
        auto start = std::chrono::steady_clock::now();
        // The raw result is owned here and freed at the end of the loop body, after both sums are
        // taken.
        std::unique_ptr<trimesh::TriMesh> out(facetweave::letter(
            &fixture->mesh, fixture->camera, fixture->param, fixture->outlines, nullptr, nullptr));
        letterTime += seconds(start);
        // A null result gives 0 added faces and -1 unpaired edges, so a failure cannot be read as
        // a closed mesh, which gives 0.
        added = out ? out->faces.size() - fixture->mesh.faces.size() : 0;
        unpaired = out ? embosscheck::unpairedEdges(*out) : -1;
        start = std::chrono::steady_clock::now();
        // Fresh maps for each iteration; filling them is part of the anchor's time.
        std::map<int, int> vertexMap;
        std::map<int, int> faceMap;
        facetweave::MMeshT anchor(&fixture->mesh, all, vertexMap, faceMap);
        benchmark::DoNotOptimize(anchor.faces.data());
        anchorTime += seconds(start);
    }
    state.counters["vs_mmesh"] = letterTime / anchorTime;
    state.counters["faces_added"] = double(added);
    state.counters["unpaired_edges"] = double(unpaired);
    // Counted on the input too, so edges that had no partner before the cut can be told from new
    // ones.
    state.counters["input_unpaired_edges"] = double(embosscheck::unpairedEdges(fixture->mesh));
}

} // namespace

BENCHMARK(BM_LetterO8Elephant)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ComputeStatistics("fastest", Plyvex::BenchSupport::fastest_repetition)
    ->ReportAggregatesOnly(true);
