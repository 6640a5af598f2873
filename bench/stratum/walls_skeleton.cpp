// The wall skeleton (graph, bead counts and transitions, bead lines) of every
// island of the refined elephant's 0.2 mm layers, beside Boost's Voronoi
// builder alone on the same segments, in one run; the ratio is a counter.

#include "bench/stratum/made_once.hpp"
#include "engine/walls/arachne/VoronoiAccess.hpp"
#include "engine/walls/tests/ArachneFixtures.hpp"
#include "engine/walls/tests/ElephantWalls.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace Plyvex::arachne_test {
namespace {

// Flattens the sliced model into one list of island outlines and times two passes over it, wall
// skeletons and plain Voronoi diagrams. Both passes walk the same outlines in the same order and
// return a count, which gives the work a visible result. The input and the beading chain are made
// before the timed loop, so neither slicing nor set-up enters the times. The ratio comes from the
// fastest run of each pass, not from the library's iteration time, which covers both.
struct SkeletonInput {
    std::vector<Polygons> outlines;
    size_t segments = 0;

    explicit SkeletonInput(const walls_test::ElephantStack& stack) {
        for (const ExPolygons& layer : stack.slice(stack.heights))
            for (const ExPolygon& island : layer) {
                outlines.push_back(outline_of(island));
                // An outline is closed, so a polygon has as many segments as points: a square adds
                // 4.
                for (const Polygon& p : outlines.back())
                    segments += p.points.size();
            }
    }
};

// On null the benchmark must return before its loop, as both passes need the outlines.
const SkeletonInput* skeleton_input(benchmark::State& state) {
    return BenchSupport::made_once<SkeletonInput>(
        state, [] { return walls_test::elephant_stack(); }, BenchSupport::no_elephant);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

size_t skeleton_pass(const SkeletonInput& input, const Arachne::BeadingStrategy& chain) {
    size_t lines = 0;
    for (const Polygons& outline : input.outlines)
        for (const Arachne::VariableWidthLines& walls : skeleton_lines(outline, chain))
            lines += walls.size();
    return lines;
}

size_t voronoi_pass(const SkeletonInput& input) {
    size_t vertices = 0;
    // One diagram object serves all the outlines, so its vertex count must be added before the
    // next build takes it over.
    VoronoiDiagram diagram;
    for (const Polygons& outline : input.outlines) {
        Arachne::build_voronoi(Arachne::make_segment_list(outline), diagram);
        vertices += diagram.num_vertices();
    }
    return vertices;
}

// Each iteration times both passes; the fastest of each over the run gives
// the ratio (the machine is shared).
void BM_ElephantSkeletonVsVoronoi(benchmark::State& state) {
    const SkeletonInput* input = skeleton_input(state);
    if (input == nullptr)
        return;
    // One chain for three walls is used for every island and in every iteration.
    const Arachne::BeadingStrategyPtr chain = stock_chain(3);
    // Starting at the largest double lets the first measured time replace it without a special
    // case.
    double best_skeleton = std::numeric_limits<double>::max();
    double best_voronoi = std::numeric_limits<double>::max();
    size_t lines = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        lines = skeleton_pass(*input, *chain);
        best_skeleton = std::min(best_skeleton, seconds_since(start));
        start = std::chrono::steady_clock::now();
        // The vertex count is used nowhere else, so it is passed on here to keep the pass from
        // being optimised away; the line count reaches a counter.
        benchmark::DoNotOptimize(voronoi_pass(*input));
        best_voronoi = std::min(best_voronoi, seconds_since(start));
    }
    state.counters["islands"] = double(input->outlines.size());
    state.counters["segments"] = double(input->segments);
    state.counters["lines"] = double(lines);
    state.counters["skeleton_ms"] = best_skeleton * 1e3;
    state.counters["voronoi_ms"] = best_voronoi * 1e3;
    // Above 1 the skeleton takes longer: 90 ms against 30 ms gives 3.
    state.counters["vs_voronoi"] = best_skeleton / best_voronoi;
}
BENCHMARK(BM_ElephantSkeletonVsVoronoi)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace Plyvex::arachne_test
