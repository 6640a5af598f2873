// Connectivity, normals and welding on a sphere of about 1.4 million
// triangles: the eight faces of an octahedron, each subdivided into n x n
// triangles (8 n^2 = 1 397 792 for n = 418) and projected onto the unit
// sphere.

#include "msbase/Weld.h"
#include "trimesh/Log.h"
#include "trimesh/TriMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <unordered_map>

namespace {

using trimesh::TriMesh;
using trimesh::vec3;

// Builds a sphere as separate triangles, welds a copy of it, and times map building, normals and
// welding on the two. Both meshes are made on first use and then shared as constants, so a
// benchmark that changes a mesh takes its own copy. The maps and normals run on the welded mesh,
// where neighbouring triangles share vertices, while the two weld benchmarks start from the soup.
// The segment count sets the size of everything here: the face count grows with its square.
constexpr int kSegments = 418;

// Triangle soup: every triangle carries its own three corners.
const TriMesh& sphereSoup() {
    static const TriMesh soup = [] {
        TriMesh m;
        // For 418 segments this is 4,193,376 vertices. The product is computed in int, as are the
        // vertex indices, so the segment count must stay at or below 9459.
        m.vertices.reserve(3 * 8 * kSegments * kSegments);
        m.faces.reserve(8 * kSegments * kSegments);
        auto onSphere = [](vec3 p) { return p / trimesh::len(p); };
        for (int octant = 0; octant < 8; ++octant) {
            const float sx = (octant & 1) ? -1.0f : 1.0f;
            const float sy = (octant & 2) ? -1.0f : 1.0f;
            const float sz = (octant & 4) ? -1.0f : 1.0f;
            const vec3 a(sx, 0, 0), b(0, sy, 0), c(0, 0, sz);
            // Mirroring one axis reverses the winding and mirroring two restores it: octant 1 has
            // signs -, +, + and is flipped, octant 3 has -, -, + and is not.
            const bool flip = sx * sy * sz < 0; // keep every face outward
            auto point = [&](int i, int j) {
                // Barycentric grid point (i, j) of the octant face.
                const float u = float(i) / kSegments, v = float(j) / kSegments;
                // Triangles of one octant that meet at a grid point compute it from the same i and
                // j, so their copies are equal bit for bit and an exact weld can join them.
                return onSphere(a * (1 - u - v) + b * u + c * v);
            };
            auto add = [&](vec3 p, vec3 q, vec3 r) {
                const int base = int(m.vertices.size());
                m.vertices.push_back(p);
                if (flip) {
                    m.vertices.push_back(r);
                    m.vertices.push_back(q);
                } else {
                    m.vertices.push_back(q);
                    m.vertices.push_back(r);
                }
                m.faces.emplace_back(base, base + 1, base + 2);
            };
            for (int i = 0; i < kSegments; ++i) {
                for (int j = 0; i + j < kSegments; ++j) {
                    add(point(i, j), point(i + 1, j), point(i, j + 1));
                    // The second triangle of a grid square exists only short of the slanted edge;
                    // on the last diagonal its corner (i + 1, j + 1) would lie outside the face.
                    // The two kinds give 87,571 + 87,153 = 174,724 triangles, which is 418
                    // squared.
                    if (i + j + 1 < kSegments)
                        add(point(i + 1, j), point(i + 1, j + 1), point(i, j + 1));
                }
            }
        }
        return m;
    }();
    return soup;
}

const TriMesh& sphereWelded() {
    static const TriMesh welded = [] {
        // A copy, because the weld works in place and the soup must stay unwelded for the other
        // benchmarks.
        TriMesh m = sphereSoup();
        msbase::dumplicateMesh(&m);
        return m;
    }();
    return welded;
}

// A global object, so its constructor turns the library's log output down before the benchmarks
// run.
struct Quiet {
    Quiet() { trimesh::setVerbose(0); }
} quiet;

void BM_VertexFaceMap(benchmark::State& state) {
    TriMesh m = sphereWelded();
    for (auto _ : state) {
        state.PauseTiming();
        m.vertexfaces.clear();
        state.ResumeTiming();
        m.buildVertexFaceMap();
        benchmark::DoNotOptimize(m.vertexfaces.data());
    }
}
BENCHMARK(BM_VertexFaceMap)->Unit(benchmark::kMillisecond)->UseRealTime();

// Includes the vertex-face map it needs.
void BM_AcrossEdgeMap(benchmark::State& state) {
    TriMesh m = sphereWelded();
    for (auto _ : state) {
        state.PauseTiming();
        // Both maps are emptied; with only acrossfaces cleared, the vertex-face map of the
        // previous iteration would still be there and its cost would drop out of the time.
        m.vertexfaces.clear();
        m.acrossfaces.clear();
        state.ResumeTiming();
        m.buildAcrossEdgeMap();
        benchmark::DoNotOptimize(m.acrossfaces.data());
    }
    state.counters["faces"] = double(m.faces.size());
}
BENCHMARK(BM_AcrossEdgeMap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComputeNormals(benchmark::State& state) {
    TriMesh m = sphereWelded();
    for (auto _ : state) {
        // Cleared without a pause, so this small cost counts in the time.
        m.normals.clear();
        m.computeNormals();
        benchmark::DoNotOptimize(m.normals.data());
    }
}
BENCHMARK(BM_ComputeNormals)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WeldSoup(benchmark::State& state) {
    const TriMesh& soup = sphereSoup();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs an unwelded mesh; the copy is made while the clock is stopped.
        TriMesh m = soup;
        state.ResumeTiming();
        if (!msbase::dumplicateMesh(&m))
            state.SkipWithError("weld failed");
        benchmark::DoNotOptimize(m.vertices.data());
    }
    state.counters["soup_vertices"] = double(soup.vertices.size());
    state.counters["welded_vertices"] = double(sphereWelded().vertices.size());
}
BENCHMARK(BM_WeldSoup)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference point: a plain exact weld with the standard unordered map.
struct PositionHash {
    // Equal positions must hash equally, and 0 and -0 do, since both truncate to 0. Scaling by
    // about 100,000 before truncation keeps nearby points apart: x = 0.5 gives 49985. Points that
    // still collide are told apart by the map's comparison.
    std::size_t operator()(const vec3& p) const {
        return std::size_t(std::int64_t(p[0] * 99971.0f) ^ std::int64_t(p[1] * 99989.0f) ^
                           std::int64_t(p[2] * 99991.0f));
    }
};

void BM_PlainUnorderedMapWeld(benchmark::State& state) {
    const TriMesh& soup = sphereSoup();
    for (auto _ : state) {
        std::unordered_map<vec3, int, PositionHash> table;
        // Room for 1,258,013 entries against roughly 699,000 distinct points, so the table does
        // not rehash while it fills.
        table.reserve(soup.vertices.size() * 3 / 10 + 1);
        std::vector<int> remap(soup.vertices.size());
        // emplace leaves an existing entry alone, so a repeated position gets the index of its
        // first occurrence, and a new one gets the table's size before insertion, which numbers
        // them without gaps.
        for (std::size_t i = 0; i < soup.vertices.size(); ++i)
            remap[i] = table.emplace(soup.vertices[i], int(table.size())).first->second;
        benchmark::DoNotOptimize(remap.data());
    }
}
BENCHMARK(BM_PlainUnorderedMapWeld)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
