// Hooking 100,000 adaptive cubic infill lines (the layers of the refined
// elephant's adaptive octree at 1.2 mm cubes, each clipped to the layer's box
// and laid out side by side in one region) beside the index work alone done with Boost.Geometry's
// R*-tree (rstar<16>): every line inserted one at a time, then for every line end one
// nearest-segment query and one query of the segments crossing a short probe.
// The ratio is a counter.

#include "bench/stratum/made_once.hpp"
#include "engine/fill/AdaptiveOctree.hpp"
#include "engine/fill/FillAdaptive.hpp"
#include "engine/fill/InfillHooks.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <chrono>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace Plyvex {
namespace {

using namespace FillAdaptive;

// Times both sides inside one benchmark loop with its own clock, since the ratio needs them apart
// while the benchmark's own time covers both together. The lines come from slicing an octree layer
// by layer and moving each layer to its own tile of a grid 16 wide, so that layers don't overlap.
// The region hooked into is the rectangle around that grid. The two sides read the same shared
// lines, which stay unchanged between iterations.
constexpr size_t hook_bench_lines = 100000;
constexpr double hook_bench_spacing = 0.45;

struct HookLines {
    Polylines lines;
    ExPolygon boundary;

    // The mesh is taken by value because it is rotated in place. Its box is measured before that,
    // as the heights and tiles below belong to the unrotated mesh, while the octree is built from
    // the rotated one.
    explicit HookLines(IndexedMesh mesh) {
        const BoundingBox3Base<Vec3d> box = mesh_box(mesh);
        indexed_mesh_transform(mesh, Transform3d(octree_rotation().toRotationMatrix()), false);
        const AdaptiveOctreePtr octree = build_adaptive_octree(mesh, {}, 0.6, false);
        // Turns millimetres into integer units, cutting off the fraction; results must fit
        // int32_t, and so must the whole grid of tiles. The extra 1 mm in the tile size keeps
        // neighbouring layers apart.
        const auto scaled = [](double v) { return int32_t(v / mm_per_unit); };
        // The layers' lines side by side, each layer clipped to its own tile.
        const Point tile(scaled(box.max.x() - box.min.x() + 1.),
                         scaled(box.max.y() - box.min.y() + 1.));
        const Polygon layer_box{Point(scaled(box.min.x()), scaled(box.min.y())),
                                Point(scaled(box.max.x()), scaled(box.min.y())),
                                Point(scaled(box.max.x()), scaled(box.max.y())),
                                Point(scaled(box.min.x()), scaled(box.max.y()))};
        const int columns = 16;
        int layer = 0;
        // The count is tested only between layers, so the last layer may overshoot and is trimmed
        // after the loop. A mesh that ends first gives fewer lines, which the "lines" counter
        // shows.
        for (double z = box.min.z() + 0.1; z < box.max.z() && lines.size() < hook_bench_lines;
             z += 0.2, ++layer) {
            Polylines cut;
            for (size_t d = 0; d < 3; ++d) {
                OctreeSliceContext context(*octree, z, d);
                generate_cube_lines(context, *octree->root, 0, int(octree->levels.size()) - 1);
                for (const Line& l : context.finished_lines)
                    cut.push_back(Polyline{l.a, l.b});
                // Lines still open when the slice ends are taken too, except entries whose `a.x`
                // is the int32_t maximum, which hold no line.
                for (const Line& l : context.open_lines)
                    if (l.a.x != std::numeric_limits<int32_t>::max())
                        cut.push_back(Polyline{l.a, l.b});
            }
            // Layer 17 goes to column 17 % 16 = 1 and row 17 / 16 = 1, one tile right and one up.
            const Point shift(tile.x * (layer % columns), tile.y * (layer / columns));
            for (Polyline& pl : clip_intersect_polylines(cut, layer_box)) {
                // The first and last points are enough, as a clipped piece of a two-point line is
                // still straight.
                lines.push_back(Polyline{pl.points.front() + shift, pl.points.back() + shift});
            }
        }
        if (lines.size() > hook_bench_lines)
            lines.resize(hook_bench_lines);
        // `layer` is now the number of layers laid out: 33 layers give 33 / 16 + 1 = 3 rows, and
        // 32 also give 3, the last one empty. The boundary encloses every tile either way.
        const int rows = layer / columns + 1;
        const Point lo(scaled(box.min.x()), scaled(box.min.y()));
        const Point hi = lo + Point(tile.x * columns, tile.y * rows);
        boundary.contour.points = {lo, Point(hi.x, lo.y), hi, Point(lo.x, hi.y)};
    }

    static BoundingBox3Base<Vec3d> mesh_box(const IndexedMesh& mesh) {
        const BoundingBox3Base<Vec3f> box(mesh.vertices);
        return {box.min.cast<double>(), box.max.cast<double>()};
    }
};

// May return null, so the caller has to test the result before using it.
const HookLines* hook_lines(benchmark::State& state) {
    return BenchSupport::made_once<HookLines>(
        state, [] { return test::refined_elephant_on_bed(); }, BenchSupport::no_elephant);
}

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BgPoint = bg::model::point<float, 2, bg::cs::cartesian>;
using BgSegment = bg::model::segment<BgPoint>;
using BgValue = std::pair<BgSegment, size_t>;
using BgTree = bgi::rtree<BgValue, bgi::rstar<16>>;

// A float holds every integer only up to 16,777,216, so larger coordinates are rounded. Segments
// and queries both pass through here and round alike.
BgPoint bg_point(const Point& p) {
    return BgPoint(float(p.x), float(p.y));
}

// The R*-tree work alone: build, then per line end a nearest query and the
// segments crossing a 1 mm probe along the line.
size_t rstar_build_and_query(const Polylines& lines) {
    BgTree tree;
    for (size_t i = 0; i < lines.size(); ++i)
        tree.insert(BgValue(
            BgSegment(bg_point(lines[i].points.front()), bg_point(lines[i].points.back())), i));
    std::vector<BgValue> hits;
    size_t sum = 0;
    for (const Polyline& pl : lines)
        for (const Point& p : {pl.points.front(), pl.points.back()}) {
            hits.clear();
            // Nothing excludes the line that owns the end, so it can be its own nearest hit. The
            // probe below runs towards +x whatever the line's direction, and as it starts on the
            // end it meets that line too.
            tree.query(bgi::nearest(bg_point(p), 1), std::back_inserter(hits));
            tree.query(bgi::intersects(BgSegment(bg_point(p), bg_point(p + Point(1000000, 0)))),
                       std::back_inserter(hits));
            sum += hits.size();
        }
    return sum;
}

void BM_HookInfillLines(benchmark::State& state) {
    const HookLines* data = hook_lines(state);
    if (data == nullptr)
        return;
    double ours = 0, anchor = 0;
    size_t out = 0;
    for (auto _ : state) {
        // Copied before the clock starts, because the hooking consumes its input and the shared
        // lines are needed again.
        Polylines lines = data->lines;
        auto start = std::chrono::steady_clock::now();
        const Polylines hooked =
            hook_infill_lines(std::move(lines), data->boundary, hook_bench_spacing, 1e6, 2e6);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out = hooked.size();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rstar_build_and_query(data->lines));
        anchor += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["lines"] = double(data->lines.size());
    state.counters["hooked"] = double(out);
    state.counters["ours_ms"] = 1000. * ours / double(state.iterations());
    state.counters["rstar_ms"] = 1000. * anchor / double(state.iterations());
    // Both totals cover the same iterations, so the count cancels out; below 1 the hooking is the
    // faster side.
    state.counters["ratio"] = ours / anchor;
}
BENCHMARK(BM_HookInfillLines)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace Plyvex
