// Embossing lines of DejaVu Sans text at a 0.6 mm em into the flat top of a
// 40 mm cube, 100 and 1,000 characters in the same run: the ratio of the two
// times (ten times the characters) is reported as vs_100 beside the time per
// character; a cost that grows with characters times faces shows as a ratio
// far above 10. Quality counters: edges without their partner and vertices
// no face uses, both 0 for a sound result.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

#include "bench/stratum/made_once.hpp"
#include "facetweave/Letter.h"
#include "meshlib/emboss/tests/LetterTextFixture.h"
#include "meshlib/emboss/tests/UnpairedEdges.h"
#include "meshlib/mesh/tests/TestMeshes.h"

namespace {

constexpr float kSide = 40.0f;
constexpr float kEm = 0.6f;

trimesh::TriMesh letterTextCube() {
    trimesh::TriMesh m = meshtest::unitCube();
    for (auto& v : m.vertices)
        v *= kSide;
    return m;
}

facetweave::SimpleCamera letterTextCamera() {
    facetweave::SimpleCamera c;
    c.f = 400.0f;
    c.n = 1.0f;
    c.fov = 30.0f;
    c.aspect = 1.0f;
    c.pos = trimesh::vec3(kSide / 2, kSide / 2, 3 * kSide);
    c.center = trimesh::vec3(kSide / 2, kSide / 2, kSide / 2);
    c.up = trimesh::vec3(0, 1, 0);
    return c;
}

// Square blocks of text, rows as long as the block is high.
std::optional<facetweave::LetterOutlines> letterTextOutlines(int characters) {
    const int perRow = int(std::ceil(std::sqrt(double(characters) * 1.2)));
    const std::optional<facetweave::LetterOutlines> model =
        lettertext::textModel(lettertext::sampleText(std::size_t(characters)), kEm, perRow, 1.0f,
                              kSide - 1.0f - kEm, kSide);
    if (!model) {
        return std::nullopt;
    }
    return lettertext::toDevice(*model, letterTextCamera());
}

double letterTextSeconds(const trimesh::TriMesh& cube, const facetweave::LetterOutlines& text,
                         std::unique_ptr<trimesh::TriMesh>& out) {
    facetweave::LetterParam param;
    param.depth = 0.4f;
    facetweave::resetLetterChangeCache();
    const auto start = std::chrono::steady_clock::now();
    out.reset(facetweave::letter(const_cast<trimesh::TriMesh*>(&cube), letterTextCamera(), param,
                                 text, nullptr, nullptr));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LetterText1000Vs100(benchmark::State& state) {
    const std::optional<facetweave::LetterOutlines> small = letterTextOutlines(100);
    const std::optional<facetweave::LetterOutlines> large = letterTextOutlines(1000);
    if (!small || !large) {
        state.SkipWithError("libfreetype-dev or fonts-dejavu-core is not installed");
        return;
    }
    const trimesh::TriMesh cube = letterTextCube();
    double smallTime = 0.0;
    double largeTime = 0.0;
    std::unique_ptr<trimesh::TriMesh> out;
    for (auto _ : state) {
        smallTime += letterTextSeconds(cube, *small, out);
        largeTime += letterTextSeconds(cube, *large, out);
    }
    const double runs = double(state.iterations());
    state.counters["vs_100"] = largeTime / smallTime;
    state.counters["ms_100"] = 1e3 * smallTime / runs;
    state.counters["ms_1000"] = 1e3 * largeTime / runs;
    state.counters["unpaired_edges"] = out ? double(embosscheck::unpairedEdges(*out)) : -1.0;
    state.counters["unused_vertices"] = out ? double(lettertext::unusedVertices(*out)) : -1.0;
}

} // namespace

BENCHMARK(BM_LetterText1000Vs100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3)
    ->ComputeStatistics("fastest", Plyvex::BenchSupport::fastest_repetition)
    ->ReportAggregatesOnly(true);
