// Infill preparation on the refined elephant (x100, 299 layers of 0.2 mm):
// surface type detection on one worker and on eight, the same layers for
// both; and the segment index on 172,000 segments with 1,000,000 nearest
// queries beside Boost.Geometry's R*-tree (rstar<16>) on the same data.

#include "bench/stratum/made_once.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LineAabbIndex.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/MeshSlicer.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "testing/SplitMix.hpp"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <tbb/global_control.h>

#include <algorithm>
#include <memory>

namespace Plyvex {
namespace {

// The elephant's layers as one object with one region: slices Internal,
// fill area 0.9 mm inside them.
struct ElephantObject {
    Print print;
    PrintObject* object = new PrintObject(&print);
    std::unique_ptr<PrintRegion> region;

    explicit ElephantObject(const IndexedMesh& mm_mesh) {
        print.objects().push_back(object);
        print.config().nozzle_diameter.values = {0.4};
        object->config().line_width = ConfigOptionFloatOrPercent(0.42, false);
        PrintRegionConfig config;
        config.wall_filament.value = 1;
        config.sparse_infill_filament.value = 1;
        config.solid_infill_filament.value = 1;
        config.bottom_shell_layers.value = 3;
        // All five widths get the same absolute 0.45 mm; going through pointers lets one loop
        // assign them.
        for (ConfigOptionFloatOrPercent* w :
             {&config.outer_wall_line_width, &config.inner_wall_line_width,
              &config.sparse_infill_line_width, &config.internal_solid_infill_line_width,
              &config.top_surface_line_width})
            *w = ConfigOptionFloatOrPercent(0.45, false);
        region = std::make_unique<PrintRegion>(config, 0);

        IndexedMesh mesh = mm_mesh;
        // The starting value is scaled here because the loop compares it with scaled heights. If
        // the first z is 0.5 and the lowest, the minimum must be 50; an unscaled 0.5 would survive
        // as the minimum and add empty layers below the mesh.
        float min_z = mesh.vertices.front().z() * 100, max_z = min_z;
        for (Vec3f& v : mesh.vertices) {
            v *= 100.f;
            min_z = std::min(min_z, v.z());
            max_z = std::max(max_z, v.z());
        }
        std::vector<float> zs;
        // Whole layers only, each cut halfway up. A mesh 59.9 mm high gets 299 of them, since the
        // 299th ends at 59.8 and a 300th would end at 60.
        for (int i = 0; double(min_z) + 0.2 * (i + 1) <= double(max_z); ++i)
            zs.push_back(float(double(min_z) + 0.2 * i + 0.1));
        const std::vector<ExPolygons> slices = slice_mesh_to_expolygons(mesh, zs, {}, [] {});
        for (size_t i = 0; i < slices.size(); ++i) {
            auto* layer = new Layer(i, object, 0.2, 0.2 * double(i + 1), zs[i]);
            // At this point back() is still the previous layer, so both directions of the link are
            // set before the new layer is appended.
            if (i > 0) {
                layer->lower_layer = object->layers().back();
                object->layers().back()->upper_layer = layer;
            }
            object->layers().push_back(layer);
            RegionLayer* lm = layer->add_region(region.get());
            surfaces_append(lm->slices.surfaces, slices[i], SurfaceType::Internal);
            lm->fill_expolygons = offset_to_expolygons(slices[i], -900000.f);
            layer->sliced_polygons = slices[i];
            // This has to follow the filling of the slices: the copy kept here is what
            // BM_DetectSolidSurfaces restores before each iteration.
            layer->keep_raw_region_slices();
        }
    }
};

ElephantObject* elephant(benchmark::State& state) {
    return BenchSupport::made_once<ElephantObject>(state, test::refined_elephant,
                                                   BenchSupport::no_elephant);
}

void BM_DetectSolidSurfaces(benchmark::State& state) {
    ElephantObject* e = elephant(state);
    if (!e)
        return;
    // The limit holds for as long as this object lives, so it covers the loop and ends with the
    // function, leaving later benchmarks unaffected. It is created after the fixture, whose
    // building is therefore not limited by it.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                size_t(state.range(0)));
    for (auto _ : state) {
        // Detection changes the region slices, so each iteration first puts the raw ones back,
        // with the clock stopped. Otherwise every pass after the first would work on surfaces that
        // are already classified.
        state.PauseTiming();
        for (Layer* l : e->object->layers())
            l->restore_raw_region_slices();
        state.ResumeTiming();
        e->object->detect_solid_surfaces();
    }
    state.counters["layers"] = double(e->object->layers().size());
}
// Wall time is needed to compare 1 and 8 workers, because the CPU time of the main thread leaves
// out what the other workers do.
BENCHMARK(BM_DetectSolidSurfaces)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// 172,000 segments of up to 1 mm in a 100 mm square, and the query points.
struct SegmentData {
    Lines lines;
    std::vector<Point> queries;
    SegmentData() {
        // A fixed seed gives both indexes the same segments and queries in every run.
        testing_support::SplitMix rng(172);
        auto coord = [&rng] { return int32_t(rng.below(100000000)); };
        for (int i = 0; i < 172000; ++i) {
            const Point a(coord(), coord());
            // Each axis moves by -500000 to 499999 units, at most 0.5 mm, so a segment is no
            // longer than about 0.71 mm and the index holds many small boxes.
            lines.emplace_back(a, a + Point(int32_t(rng.below(1000000)) - 500000,
                                            int32_t(rng.below(1000000)) - 500000));
        }
        for (int i = 0; i < 1000000; ++i)
            queries.emplace_back(coord(), coord());
    }
};
// The data is made on the first call and then shared by the four index benchmarks. Each calls this
// before its loop, so the making is not timed.
const SegmentData& segments() {
    static const SegmentData d;
    return d;
}

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BgPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BgSegment = bg::model::segment<BgPoint>;
using BgValue = std::pair<BgSegment, size_t>;
using BgTree = bgi::rtree<BgValue, bgi::rstar<16>>;

// Each segment is stored with its position in the list, so a tree query yields a line index just
// as LineAabbIndex does. The coordinates are whole numbers small enough for a double to hold
// exactly.
std::vector<BgValue> bg_values(const Lines& lines) {
    std::vector<BgValue> values;
    values.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        values.emplace_back(
            BgSegment(BgPoint(lines[i].a.x, lines[i].a.y), BgPoint(lines[i].b.x, lines[i].b.y)), i);
    return values;
}

void BM_LineIndexBuild(benchmark::State& state) {
    const SegmentData& d = segments();
    for (auto _ : state) {
        LineAabbIndex<Line> index(d.lines);
        // Handing out the node pointer keeps the compiler from dropping a build whose result is
        // otherwise unused.
        benchmark::DoNotOptimize(index.nodes().data());
    }
}
BENCHMARK(BM_LineIndexBuild)->Unit(benchmark::kMillisecond);

void BM_RStarBuild(benchmark::State& state) {
    const SegmentData& d = segments();
    // The conversion to Boost's types is done ahead of the loop, so only the tree's construction
    // is measured.
    const std::vector<BgValue> values = bg_values(d.lines);
    for (auto _ : state) {
        // Given a range, Boost packs the whole tree in bulk instead of inserting values one at a
        // time, so this is the time of packing, not of R* insertion.
        BgTree tree(values.begin(), values.end());
        benchmark::DoNotOptimize(tree.size());
    }
}
BENCHMARK(BM_RStarBuild)->Unit(benchmark::kMillisecond);

void BM_LineIndexNearest(benchmark::State& state) {
    const SegmentData& d = segments();
    const LineAabbIndex<Line> index(d.lines);
    for (auto _ : state) {
        // Adding up the indices makes every query's result count, so none can be optimized away.
        // Indices reach 171,999 over 1,000,000 queries, a sum of up to about 1.7e11, which needs
        // 64 bits.
        int64_t sum = 0;
        for (const Point& q : d.queries) {
            int64_t i = -1;
            Vec2d foot;
            index.closest_line(q.x, q.y, i, foot);
            sum += i;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LineIndexNearest)->Unit(benchmark::kMillisecond);

void BM_RStarNearest(benchmark::State& state) {
    const SegmentData& d = segments();
    const std::vector<BgValue> values = bg_values(d.lines);
    const BgTree tree(values.begin(), values.end());
    // One vector serves all queries: clear() keeps its capacity, so the loop does not pay for an
    // allocation per query.
    std::vector<BgValue> hit;
    for (auto _ : state) {
        size_t sum = 0;
        for (const Point& q : d.queries) {
            hit.clear();
            tree.query(bgi::nearest(BgPoint(q.x, q.y), 1), std::back_inserter(hit));
            // A nearest query for one value on a tree that is not empty finds exactly one, so
            // front() is valid.
            sum += hit.front().second;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RStarNearest)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Plyvex
