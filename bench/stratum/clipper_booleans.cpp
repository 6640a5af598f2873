// Booleans of the engine's own clipper against Clipper 6 on the same inputs:
// union of n random polygons, their intersection with n others, and a gear
// minus 1000 holes.

#include "bench/stratum/clipper_shapes.hpp"

#include <benchmark/benchmark.h>

namespace Plyvex::ClipperBench {
namespace {

// Runs three polygon operations through two clipping libraries, one benchmark for each pairing.
// Inside this namespace the plain ClipperLib is the engine's own library, while the leading ::
// selects Clipper 6, so dropping or adding the colons changes which one is measured. Inputs come
// from the same generators and are converted for Clipper 6 before the loop, so conversion is never
// timed. Each iteration uses a new clipper and a new output, which puts adding the paths inside
// the time and keeps them from piling up.
void BM_UnionOurs(benchmark::State& state) {
    const Ours polygons = random_polygons(size_t(state.range(0)));
    for (auto _ : state) {
        ClipperLib::Clipper c;
        for (const ClipperLib::Path& p : polygons)
            c.AddPath(p, ClipperLib::PathRole::Subject, true);
        Ours out;
        // Under the non-zero rule an area covered by two polygons of the same direction has
        // winding 2 and stays filled; an even-odd rule would turn it into a hole.
        c.execute_to_paths(ClipperLib::ClipType::Union, out, ClipperLib::FillRule::NonZero,
                           ClipperLib::FillRule::NonZero);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_UnionClipper6(benchmark::State& state) {
    // The size argument is the same as in BM_UnionOurs, so both libraries get the same request.
    const ::ClipperLib::Paths polygons = to_reference(random_polygons(size_t(state.range(0))));
    for (auto _ : state) {
        ::ClipperLib::Clipper c;
        c.AddPaths(polygons, ::ClipperLib::ptSubject, true);
        ::ClipperLib::Paths out;
        c.Execute(::ClipperLib::ctUnion, out, ::ClipperLib::pftNonZero, ::ClipperLib::pftNonZero);
        benchmark::DoNotOptimize(out.data());
    }
}

// n random polygons against n others over the same square, both non-zero.
Ours other_polygons(size_t n) {
    // Asks for n + 1 polygons and drops the last: for n = 100 it makes 101 and returns 100. The
    // different size keeps this from being the very call that made the subjects.
    Ours out = random_polygons(n + 1);
    out.pop_back();
    return out;
}

void BM_IntersectionOurs(benchmark::State& state) {
    const Ours subject = random_polygons(size_t(state.range(0)));
    const Ours clip = other_polygons(size_t(state.range(0)));
    for (auto _ : state) {
        ClipperLib::Clipper c;
        // The roles keep the two sets apart: only area inside both a subject and a clip polygon
        // survives.
        c.add_paths(subject, ClipperLib::PathRole::Subject, true);
        c.add_paths(clip, ClipperLib::PathRole::Clip, true);
        Ours out;
        c.execute_to_paths(ClipperLib::ClipType::Intersection, out, ClipperLib::FillRule::NonZero,
                           ClipperLib::FillRule::NonZero);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_IntersectionClipper6(benchmark::State& state) {
    const ::ClipperLib::Paths subject = to_reference(random_polygons(size_t(state.range(0))));
    const ::ClipperLib::Paths clip = to_reference(other_polygons(size_t(state.range(0))));
    for (auto _ : state) {
        ::ClipperLib::Clipper c;
        c.AddPaths(subject, ::ClipperLib::ptSubject, true);
        c.AddPaths(clip, ::ClipperLib::ptClip, true);
        ::ClipperLib::Paths out;
        // Takes one fill rule for the subjects and one for the clips; both are non-zero, as in
        // BM_IntersectionOurs.
        c.Execute(::ClipperLib::ctIntersection, out, ::ClipperLib::pftNonZero,
                  ::ClipperLib::pftNonZero);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_GearMinusHolesOurs(benchmark::State& state) {
    const ClipperLib::Path g = gear();
    const Ours holes = gear_holes();
    for (auto _ : state) {
        ClipperLib::Clipper c;
        c.AddPath(g, ClipperLib::PathRole::Subject, true);
        // All holes go into the clipper before one execute call, so this times a single large
        // difference and not a thousand small ones.
        for (const ClipperLib::Path& h : holes)
            c.AddPath(h, ClipperLib::PathRole::Clip, true);
        Ours out;
        // Difference is not symmetric: the gear must be the subject and the holes the clips. With
        // the non-zero rule a lone hole cuts whichever way it winds, as both 1 and -1 count as
        // inside.
        c.execute_to_paths(ClipperLib::ClipType::Difference, out, ClipperLib::FillRule::NonZero,
                           ClipperLib::FillRule::NonZero);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_GearMinusHolesClipper6(benchmark::State& state) {
    // The braces wrap the single gear outline in a one-element list, the form that to_reference
    // takes.
    const ::ClipperLib::Paths g = to_reference({gear()});
    const ::ClipperLib::Paths holes = to_reference(gear_holes());
    for (auto _ : state) {
        ::ClipperLib::Clipper c;
        c.AddPaths(g, ::ClipperLib::ptSubject, true);
        c.AddPaths(holes, ::ClipperLib::ptClip, true);
        ::ClipperLib::Paths out;
        c.Execute(::ClipperLib::ctDifference, out, ::ClipperLib::pftNonZero,
                  ::ClipperLib::pftNonZero);
        benchmark::DoNotOptimize(out.data());
    }
}

// The argument is n. The intersections use it for each side, so their 10000 case clips 20000
// polygons in total.
BENCHMARK(BM_UnionOurs)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnionClipper6)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectionOurs)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectionClipper6)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
// No argument here: the gear shapes have a fixed size and these functions never read state.range.
BENCHMARK(BM_GearMinusHolesOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GearMinusHolesClipper6)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Plyvex::ClipperBench
