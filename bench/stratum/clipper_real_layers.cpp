// The engine's clipper against Clipper 6 on real layers: the raw loops of every 0.2 mm layer
// of the refined elephant (x100) and of a cube full of bubbles (CGAL's cheese, x500: layers
// of many holes) united under the non-zero rule, each union grown and shrunk by 0.4 mm with miter
// and round joins, and each union intersected with the next layer's. Both engines get the same
// inputs; `vs_clipper6` is our time over theirs within the same iterations. BM_RealLayersHash
// prints a hash of all of our results per model and operation, so that a change to the engine can
// show it leaves real layers exactly as they were.

#include "bench/stratum/clipper_shapes.hpp"
#include "bench/stratum/made_once.hpp"
#include "engine/geometry/clipper/OffsetBuilder.hpp"
#include "engine/model/MeshEdgeIds.hpp"
#include "engine/slicing/FacetSlicer.hpp"
#include "engine/slicing/MeshSlicer.hpp"
#include "engine/slicing/SliceChaining.hpp"
#include "engine/slicing/tests/CgalSlicerPeer.hpp"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <chrono>
#include <cstdio>
#include <string>

namespace Plyvex::ClipperRealLayers {
namespace {

using Paths = ClipperLib::Paths;

constexpr double offset_distance = 400000; // 0.4 mm
constexpr double arc_tolerance = 5000;     // 5 um, as slicing uses for round joins

// Raw loops of each layer, and our union of them: the input of the offsets and intersections.
struct RealLayers {
    std::vector<Paths> loops;
    std::vector<Paths> unions;
    std::vector<::ClipperLib::Paths> loops6;
    std::vector<::ClipperLib::Paths> unions6;

    explicit RealLayers(const test::LayeredMesh& m) {
        auto lines = make_slice_lines(slicing_vertices(m.mesh, Transform3d::Identity()),
                                      m.mesh.indices, indexed_mesh_edge_ids(m.mesh), m.zs,
                                      VertexPlacement::unchanged(), [] {});
        for (SliceLines& layer : lines) {
            Polygons closed;
            OpenChains open;
            link_slice_lines(layer, closed, open);
            Paths& input = loops.emplace_back();
            for (Polygon& loop : closed)
                input.push_back(std::move(loop.points));
            loops6.push_back(ClipperBench::to_reference(input));
            unions.push_back(unite(input));
            unions6.push_back(ClipperBench::to_reference(unions.back()));
        }
    }

    static Paths unite(const Paths& input) {
        ClipperLib::Clipper c;
        c.add_paths(input, ClipperLib::PathRole::Subject, true);
        Paths out;
        if (!c.execute_to_paths(ClipperLib::ClipType::Union, out, ClipperLib::FillRule::NonZero,
                                ClipperLib::FillRule::NonZero))
            out.clear();
        return out;
    }
};

std::optional<test::LayeredMesh> cheese_slices() {
    std::optional<IndexedMesh> mesh = test::cgal_data_mesh("cheese");
    if (!mesh)
        return std::nullopt;
    return test::layer_slices(std::move(*mesh), 500.f);
}

// range(0): 0 the elephant, 1 the cheese. A lambda each: made_once keeps one fixture per
// source type.
RealLayers* model(benchmark::State& state) {
    if (state.range(0) == 0)
        return BenchSupport::made_once<RealLayers>(
            state, [] { return test::elephant_slices(); }, BenchSupport::no_elephant);
    return BenchSupport::made_once<RealLayers>(
        state, [] { return cheese_slices(); }, "libcgal-demo is not installed: no cheese");
}

enum class Operation { Union, Offset, Intersection };

// One pass of our engine over every layer; `sink` sees each result.
template <class Sink>
void ours(const RealLayers& m, Operation op, Sink&& sink) {
    const size_t n = m.loops.size();
    for (size_t i = 0; i < n; ++i) {
        if (op == Operation::Union) {
            sink(RealLayers::unite(m.loops[i]));
        } else if (op == Operation::Offset) {
            for (const auto join : {ClipperLib::JoinType::Miter, ClipperLib::JoinType::Round}) {
                for (const double delta : {offset_distance, -offset_distance}) {
                    ClipperLib::OffsetBuilder b;
                    b.arc_tolerance = arc_tolerance;
                    for (const ClipperLib::Path& p : m.unions[i])
                        b.add_path(p, join, ClipperLib::EndType::ClosedPolygon);
                    Paths out;
                    if (!b.run(out, delta))
                        out.clear();
                    sink(std::move(out));
                }
            }
        } else if (i + 1 < n) {
            ClipperLib::Clipper c;
            c.add_paths(m.unions[i], ClipperLib::PathRole::Subject, true);
            c.add_paths(m.unions[i + 1], ClipperLib::PathRole::Clip, true);
            Paths out;
            if (!c.execute_to_paths(ClipperLib::ClipType::Intersection, out,
                                    ClipperLib::FillRule::NonZero, ClipperLib::FillRule::NonZero))
                out.clear();
            sink(std::move(out));
        }
    }
}

void clipper6(const RealLayers& m, Operation op) {
    const size_t n = m.loops6.size();
    for (size_t i = 0; i < n; ++i) {
        ::ClipperLib::Paths out;
        if (op == Operation::Union) {
            ::ClipperLib::Clipper c;
            c.AddPaths(m.loops6[i], ::ClipperLib::ptSubject, true);
            c.Execute(::ClipperLib::ctUnion, out, ::ClipperLib::pftNonZero,
                      ::ClipperLib::pftNonZero);
            benchmark::DoNotOptimize(out.data());
        } else if (op == Operation::Offset) {
            for (const auto join : {::ClipperLib::jtMiter, ::ClipperLib::jtRound}) {
                for (const double delta : {offset_distance, -offset_distance}) {
                    ::ClipperLib::ClipperOffset o(2.0, arc_tolerance);
                    o.AddPaths(m.unions6[i], join, ::ClipperLib::etClosedPolygon);
                    o.Execute(out, delta);
                    benchmark::DoNotOptimize(out.data());
                }
            }
        } else if (i + 1 < n) {
            ::ClipperLib::Clipper c;
            c.AddPaths(m.unions6[i], ::ClipperLib::ptSubject, true);
            c.AddPaths(m.unions6[i + 1], ::ClipperLib::ptClip, true);
            c.Execute(::ClipperLib::ctIntersection, out, ::ClipperLib::pftNonZero,
                      ::ClipperLib::pftNonZero);
            benchmark::DoNotOptimize(out.data());
        }
    }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// range(1): the operation. The reported time is ours alone.
void BM_RealLayers(benchmark::State& state) {
    const RealLayers* m = model(state);
    if (m == nullptr)
        return;
    const auto op = Operation(state.range(1));
    double our_seconds = 0;
    double their_seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        ours(*m, op, [](Paths&& out) { benchmark::DoNotOptimize(out.data()); });
        const double t = seconds_since(start);
        state.SetIterationTime(t);
        our_seconds += t;
        start = std::chrono::steady_clock::now();
        clipper6(*m, op);
        their_seconds += seconds_since(start);
    }
    state.counters["layers"] = double(m->loops.size());
    state.counters["vs_clipper6"] = our_seconds / their_seconds;
}

void real_layer_args(benchmark::internal::Benchmark* b) {
    for (int model : {0, 1})
        for (Operation op : {Operation::Union, Operation::Offset, Operation::Intersection})
            b->Args({model, int(op)});
    b->ArgNames({"model", "op"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RealLayers)->Apply(real_layer_args);

// FNV-1a over every result of each operation on every layer, ring sizes and points in order:
// one hash per operation, so that a change shows which operation it moved.
void BM_RealLayersHash(benchmark::State& state) {
    const RealLayers* m = model(state);
    if (m == nullptr)
        return;
    std::string label;
    size_t rings = 0;
    for (auto _ : state) {
        label.clear();
        rings = 0;
        for (Operation op : {Operation::Union, Operation::Offset, Operation::Intersection}) {
            uint64_t hash = 14695981039346656037ull;
            auto mix = [&hash](uint64_t v) {
                for (int byte = 0; byte < 8; ++byte, v >>= 8)
                    hash = (hash ^ (v & 0xff)) * 1099511628211ull;
            };
            ours(*m, op, [&](Paths&& out) {
                mix(out.size());
                rings += out.size();
                for (const ClipperLib::Path& p : out) {
                    mix(p.size());
                    for (const Point& pt : p)
                        mix(uint64_t(uint32_t(pt.x)) << 32 | uint32_t(pt.y));
                }
            });
            char text[48];
            std::snprintf(text, sizeof text, "%s%s %016llx", label.empty() ? "" : " ",
                          op == Operation::Union    ? "union"
                          : op == Operation::Offset ? "offset"
                                                    : "intersection",
                          static_cast<unsigned long long>(hash));
            label += text;
        }
    }
    state.SetLabel(label);
    state.counters["rings"] = double(rings);
}

BENCHMARK(BM_RealLayersHash)->ArgName("model")->Arg(0)->Arg(1)->Iterations(1);

} // namespace
} // namespace Plyvex::ClipperRealLayers
