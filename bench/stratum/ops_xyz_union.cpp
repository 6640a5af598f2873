// Union of many overlapping rings with the plain and the XYZ build of the
// clipping engine on the same coordinates; the XYZ build should cost at most
// 1.3 times the plain one.

#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/geometry/clipper/ClipperZ.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace Plyvex;

namespace {

// Rings of 32 vertices on a grid, each overlapping its neighbours.
ClipperLib::Paths make_rings(int per_side) {
    ClipperLib::Paths paths;
    for (int i = 0; i < per_side; ++i)
        for (int j = 0; j < per_side; ++j) {
            ClipperLib::Path ring;
            for (int k = 0; k < 32; ++k) {
                const double a = 2 * M_PI * k / 32;
                ring.emplace_back(int32_t(i * 700000 + 500000 * std::cos(a)),
                                  int32_t(j * 700000 + 500000 * std::sin(a)));
            }
            paths.push_back(std::move(ring));
        }
    return paths;
}

ClipperLib_Z::ZPaths with_z(const ClipperLib::Paths& paths) {
    ClipperLib_Z::ZPaths out;
    int32_t id = 1;
    for (const ClipperLib::Path& p : paths) {
        ClipperLib_Z::ZPath& z = out.emplace_back();
        for (const Point& q : p)
            z.push_back({q.x, q.y, id});
        ++id;
    }
    return out;
}

void BM_UnionPlain(benchmark::State& state) {
    const ClipperLib::Paths rings = make_rings(int(state.range(0)));
    for (auto _ : state) {
        ClipperLib::Clipper c;
        c.add_paths(rings, ClipperLib::PathRole::Subject, true);
        ClipperLib::Paths out;
        c.execute_to_paths(ClipperLib::ClipType::Union, out, ClipperLib::FillRule::NonZero,
                           ClipperLib::FillRule::NonZero);
        benchmark::DoNotOptimize(out);
    }
}

// with_callback 1: every crossing asks a callback for its z, as callers do.
void BM_UnionXYZ(benchmark::State& state) {
    const ClipperLib_Z::ZPaths rings = with_z(make_rings(int(state.range(0))));
    for (auto _ : state) {
        ClipperLib_Z::Clipper c;
        if (state.range(1))
            c.crossing_callback = [](const ClipperLib_Z::ZPoint& b1, const ClipperLib_Z::ZPoint&,
                                     const ClipperLib_Z::ZPoint&, const ClipperLib_Z::ZPoint&,
                                     ClipperLib_Z::ZPoint& p) { p.z = -b1.z; };
        c.AddPaths(rings, ClipperLib_Z::PathRole::Subject, true);
        ClipperLib_Z::ZPaths out;
        c.execute_to_paths(ClipperLib_Z::ClipType::Union, out, ClipperLib_Z::FillRule::NonZero,
                           ClipperLib_Z::FillRule::NonZero);
        benchmark::DoNotOptimize(out);
    }
}

} // namespace

BENCHMARK(BM_UnionPlain)->Arg(10)->Arg(30);
BENCHMARK(BM_UnionXYZ)->ArgsProduct({{10, 30}, {0, 1}});
BENCHMARK_MAIN();
