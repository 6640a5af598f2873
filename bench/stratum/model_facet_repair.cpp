// Facet soup of a 1,422,848-triangle torus repaired and turned into an indexed
// mesh. Reference in the same run: welding the soup's corners through a plain
// std::unordered_map.

#include "bench/stratum/torus_mesh.hpp"
#include "engine/model/FacetSet.hpp"
#include "engine/model/TriangleMesh.hpp"

#include <benchmark/benchmark.h>

#include <bit>
#include <iostream>
#include <unordered_map>

namespace Plyvex::ModelBench {
namespace {

const FacetSet& torus_soup() {
    // Built on the first call, which both benchmarks make outside their timed sections.
    static const FacetSet set = facet_set_from_indexed(torus_mesh());
    return set;
}

void BM_FacetSoupRepairToIndexed(benchmark::State& state) {
    // The repair writes its start and end to standard output.
    std::cout.setstate(std::ios::failbit);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration repairs a fresh copy, so no run starts from facets an earlier one has
        // handled.
        FacetSet set = torus_soup();
        state.ResumeTiming();
        TriangleMesh mesh;
        mesh.from_facet_set(set, true);
        benchmark::DoNotOptimize(mesh.its.vertices.data());
    }
    // Without this reset, standard output would stay silent for the rest of the process.
    std::cout.clear();
}

// Corners match by the bits of their floats: 0.0 and -0.0 are different keys, and nearly equal
// corners are not welded.
struct CornerKey {
    uint32_t x, y, z;
    bool operator==(const CornerKey&) const = default;
};

struct CornerHash {
    size_t operator()(const CornerKey& k) const {
        // The multiplication spreads z over the whole word. With a plain XOR, y and z would cancel
        // whenever they are equal.
        return std::hash<uint64_t>()((uint64_t(k.x) << 32 | k.y) ^
                                     (uint64_t(k.z) * 0x9E3779B97F4A7C15ull));
    }
};

void BM_FacetSoupUnorderedMapWeld(benchmark::State& state) {
    const FacetSet& soup = torus_soup();
    for (auto _ : state) {
        IndexedMesh mesh;
        std::unordered_map<CornerKey, int32_t, CornerHash> welded;
        // A closed triangulated torus has half as many vertices as faces, so this leaves room to
        // spare and avoids rehashing.
        welded.reserve(soup.facets.size());
        mesh.indices.resize(soup.facets.size());
        for (size_t i = 0; i < soup.facets.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                const Vec3f& c = soup.facets[i].corners[size_t(k)];
                const CornerKey key{std::bit_cast<uint32_t>(c.x()), std::bit_cast<uint32_t>(c.y()),
                                    std::bit_cast<uint32_t>(c.z())};
                // The index offered is the place the next vertex will take, so push_back must
                // follow exactly when the key was new. For a known corner emplace changes nothing
                // and it->second is the earlier index.
                const auto [it, added] = welded.emplace(key, int32_t(mesh.vertices.size()));
                if (added)
                    mesh.vertices.push_back(c);
                mesh.indices[i][k] = it->second;
            }
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
}

BENCHMARK(BM_FacetSoupRepairToIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacetSoupUnorderedMapWeld)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Plyvex::ModelBench
