// slicecli's own path on the refined elephant subdivided twice (x100,
// 1,422,848 triangles) from its binary STL file:
// - reading the file into a mesh, beside reading the same bytes into memory;
// - the whole slice, reading included, to G-code with all cores, beside
//   CGAL's mesh slicer contouring the same mesh every 0.2 mm (its AABB tree
//   built in the timed part too).
// Each side's fastest iteration gives the ratio counter: the machine is
// shared, and the fastest run is the one least disturbed.

#include "bench/stratum/subdivided_mesh.hpp"
#include "engine/slicing/tests/CgalSlicerPeer.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/ConsoleTracer.hpp"
#include "tools/slicecli/SceneBuilder.hpp"
#include "tools/slicecli/StlReader.hpp"

#include <benchmark/benchmark.h>
#include <scrivo/KVLog.h>
#include <stratum/VxScene.h>
#include <stratum/VxSlice.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

namespace Plyvex {
namespace {

using Clock = std::chrono::steady_clock;

// Writes the subdivided mesh to a binary STL file and keeps the same mesh in memory, so slicecli
// can start from the file while CGAL gets the triangles directly. The member order matters: `path`
// is initialized from `dir`.
struct ElephantX16File {
    testing_support::ScratchDir dir{"bench_x16"};
    std::string path = dir.path("elephant_x16.stl");
    test::LayeredMesh layered;

    explicit ElephantX16File(test::LayeredMesh mesh) : layered(std::move(mesh)) {
        // Only the mesh is replaced; the slicing heights in `layered` stay as they were.
        layered.mesh = subdivided(subdivided(layered.mesh));
        // The stream is local to the constructor, so its destructor has flushed and closed the
        // file before a benchmark can open it.
        std::ofstream out(path, std::ios::binary);
        // Spaces are used because a header starting with "solid" could make a reader take the file
        // for a text STL.
        const std::string header(80, ' ');
        out.write(header.data(), 80);
        const auto facets = uint32_t(layered.mesh.indices.size());
        out.write(reinterpret_cast<const char*>(&facets), 4);
        for (const Vec3i32& f : layered.mesh.indices) {
            // The first three floats are the facet normal and stay zero. Corners follow from index
            // 3: corner 2, axis 1 lands at 3 + 6 + 1 = 10.
            float record[12] = {};
            for (int corner = 0; corner < 3; ++corner)
                for (int axis = 0; axis < 3; ++axis)
                    record[3 + 3 * corner + axis] = layered.mesh.vertices[size_t(f[corner])][axis];
            out.write(reinterpret_cast<const char*>(record), sizeof record);
            // Written separately, since a struct holding both would be padded from 50 to 52 bytes.
            // With 50 bytes per facet after the 84-byte start, 1,422,848 triangles take 71,142,484
            // bytes.
            const uint16_t attributes = 0;
            out.write(reinterpret_cast<const char*>(&attributes), 2);
        }
    }
};

// Null after marking the benchmark skipped when libcgal-demo is absent.
const ElephantX16File* x16_file(benchmark::State& state) {
    // The static runs the costly subdivision and file writing on the first call only, and also
    // remembers that the mesh was absent.
    static const std::optional<ElephantX16File> file = []() -> std::optional<ElephantX16File> {
        std::optional<test::LayeredMesh> e = test::elephant_slices();
        if (!e)
            return std::nullopt;
        // Constructing in place means the object is neither copied nor moved on its way into the
        // static.
        return std::optional<ElephantX16File>(std::in_place, std::move(*e));
    }();
    // Done on each call rather than in the initializer, because each benchmark has its own state
    // to mark.
    if (!file)
        state.SkipWithError("libcgal-demo is not installed: no refined elephant");
    return file ? &*file : nullptr;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ReadX16StlAgainstBytes(benchmark::State& state) {
    const ElephantX16File* file = x16_file(state);
    if (!file)
        return;
    double fastest_read = std::numeric_limits<double>::max();
    double fastest_bytes = std::numeric_limits<double>::max();
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        // Opening at the end makes tellg() return the file size; the position must go back to 0
        // before reading.
        std::ifstream in(file->path, std::ios::binary | std::ios::ate);
        std::string bytes(size_t(in.tellg()), '\0');
        in.seekg(0);
        in.read(bytes.data(), std::streamsize(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
        fastest_bytes = std::min(fastest_bytes, seconds_since(start));
        start = Clock::now();
        // The temporary mesh is destroyed at the end of this statement, so releasing it counts
        // towards the reader's time.
        benchmark::DoNotOptimize(slicecli::read_stl(file->path));
        fastest_read = std::min(fastest_read, seconds_since(start));
    }
    state.counters["read_ms"] = fastest_read * 1e3;
    state.counters["bytes_ms"] = fastest_bytes * 1e3;
    // The benchmark's own time covers both reads together, so the counters carry the separate
    // results.
    state.counters["read_over_bytes"] = fastest_read / fastest_bytes;
}
BENCHMARK(BM_ReadX16StlAgainstBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_WholeSliceX16AgainstCgal(benchmark::State& state) {
    const ElephantX16File* file = x16_file(state);
    if (!file)
        return;
    // The level is set on the shared log instance and is not restored afterwards.
    scrivo::KVLog::Instance().set_min_level(scrivo::Level::warn);
    const std::string gcode = file->dir.path("elephant_x16.gcode");
    double fastest_ours = std::numeric_limits<double>::max();
    double fastest_cgal = std::numeric_limits<double>::max();
    size_t loops = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        {
            // The inner block destroys the scene, tracer and slice before the clock is read, so
            // their teardown is part of our time.
            std::shared_ptr<stratum::VxScene> scene =
                slicecli::build_scene({}, gcode, slicecli::read_stl(file->path));
            slicecli::ConsoleTracer tracer(slicecli::ProgressStyle::None);
            stratum::VxSlice slice;
            slice.sliceFromScene(scene, &tracer);
            tracer.finish();
            if (!tracer.failures().empty())
                state.SkipWithError(tracer.failures().front().c_str());
        }
        fastest_ours = std::min(fastest_ours, seconds_since(start));
        start = Clock::now();
        test::CgalSlicerPeer peer(file->layered.mesh);
        const std::vector<Polygons> contours = peer.slice(file->layered.zs);
        // Read while the peer and contours are still alive, so their release is not counted.
        fastest_cgal = std::min(fastest_cgal, seconds_since(start));
        // Reset so that the counter holds one iteration's loops, not the sum over the three.
        loops = 0;
        for (const Polygons& layer : contours)
            loops += layer.size();
    }
    state.counters["ours_s"] = fastest_ours;
    state.counters["cgal_s"] = fastest_cgal;
    state.counters["cgal_loops"] = double(loops);
    state.counters["ours_over_cgal"] = fastest_ours / fastest_cgal;
}
BENCHMARK(BM_WholeSliceX16AgainstCgal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace Plyvex
