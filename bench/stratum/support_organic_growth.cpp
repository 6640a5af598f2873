// The organic tree support's growth and merging beside the same work done
// the plain way: one growth try's area work with the obstacle cropped to a
// box beside cropping it by a clipping intersection; 10,000 candidates merged
// with the box test first beside testing every pair's areas; and the organic
// support of the refined elephant (x100, 0.2 mm layers) beside its layered
// support, on 8 threads.

#include "bench/stratum/made_once.hpp"
#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/layered/PrintObjectSupportMaterial.hpp"
#include "engine/support/layered/tests/ElephantObject.hpp"
#include "engine/support/organic/BranchMerging.hpp"
#include "engine/support/organic/InfluenceAreaOffsets.hpp"
#include "engine/support/organic/OrganicTreeSupport.hpp"
#include "engine/support/organic/TreeCollisionCache.hpp"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace Plyvex {
namespace {

using GrowthBenchClock = std::chrono::steady_clock;

double growth_bench_seconds(GrowthBenchClock::time_point start) {
    return std::chrono::duration<double>(GrowthBenchClock::now() - start).count();
}

Polygon growth_bench_circle(double radius_mm, Point centre, double deviation = 5000) {
    Polygon circle = Polygon::circle_approximation(radius_mm * 1e6, deviation);
    for (Point& p : circle.points)
        p = Point(p.x + centre.x, p.y + centre.y);
    return circle;
}

// An obstacle like a detailed model layer's avoidance: a 50 mm disc of fine
// outline with 400 small islands around it; the branch grows from a 2 mm
// area just outside the disc.
struct GrowthScene {
    Polygons obstacle;
    Polygons area;
    Polygons avoidance;
    int32_t distance = 1500000;
    int32_t safe_step = 350000;
    int32_t tail = 0;

    GrowthScene() {
        obstacle.push_back(growth_bench_circle(50, Point(0, 0), 200));
        for (int i = 0; i < 400; ++i)
            obstacle.push_back(
                growth_bench_circle(0.8, Point(int32_t(-80000000 + 8000000 * (i % 20)),
                                               int32_t(-80000000 + 8000000 * (i / 20)) + 4000000)));
        area.push_back(growth_bench_circle(2, Point(53500000, 0)));
        avoidance = offset_polygons(obstacle, 400000.f, JoinType::Round, 10000.);
    }
};

// The same guarded growth as offset_in_safe_steps, the obstacle cropped by
// intersecting it with the box instead.
Polygons growth_by_clipped_crop(Polygons area, int32_t distance, const Polygons& obstacle,
                                int32_t safe_step, int32_t tail) {
    area = union_or_thicken(std::move(area));
    BoundingBox box = extents_of_polygons(area);
    box.inflate(double(distance) + 100);
    const Polygons box_polygon{
        Polygon({box.min, Point(box.max.x, box.min.y), box.max, Point(box.min.x, box.max.y)})};
    const Polygons cropped = clip_intersect(obstacle, box_polygon);
    const SafeStepPlan plan = plan_safe_steps(distance, safe_step, tail, 1);
    for (int64_t i = 0; i < plan.steps; ++i) {
        area = clip_diff(offset_polygons(area, float(plan.step), JoinType::Round, 10000.), cropped);
        if (i % 10 == 7)
            area = simplify_polygons_each(area, 15000., false);
    }
    if (double(plan.rest) > 100.00000000000001)
        area = offset_polygons(area, float(plan.rest), JoinType::Round, 10000.);
    area = simplify_polygons_each(area, 15000., false);
    if (plan.final_difference)
        area = clip_diff(area, cropped);
    return clip_union(area);
}

Polygons clipped_crop_difference(const Polygons& subject, const Polygons& clip) {
    BoundingBox box = extents_of_polygons(subject);
    box.inflate(100);
    const Polygons box_polygon{
        Polygon({box.min, Point(box.max.x, box.min.y), box.max, Point(box.min.x, box.max.y)})};
    return clip_diff(subject, clip_intersect(clip, box_polygon));
}

// `vs_clipped_crop`: one try (guarded growth, then the plate area's
// difference with the avoidance) cropping to a box, over the same try
// cropping by clipping; both on one thread, results checked equal in area.
void BM_OrganicGrowthTryBoxCrop(benchmark::State& state) {
    const GrowthScene scene;
    double ours = 0;
    double anchor = 0;
    double ours_area = 0;
    double anchor_area = 0;
    for (auto _ : state) {
        auto start = GrowthBenchClock::now();
        const Polygons grown = offset_in_safe_steps(scene.area, scene.distance, scene.obstacle,
                                                    scene.safe_step, scene.tail, 1);
        const Polygons plate = union_or_thicken(clip_diff_cropped(grown, scene.avoidance));
        ours += growth_bench_seconds(start);
        start = GrowthBenchClock::now();
        const Polygons grown_clipped = growth_by_clipped_crop(
            scene.area, scene.distance, scene.obstacle, scene.safe_step, scene.tail);
        const Polygons plate_clipped =
            union_or_thicken(clipped_crop_difference(grown_clipped, scene.avoidance));
        anchor += growth_bench_seconds(start);
        ours_area = polygons_signed_area(plate);
        anchor_area = polygons_signed_area(plate_clipped);
    }
    if (std::abs(ours_area - anchor_area) > 1e-6 * std::max(1., std::abs(anchor_area)))
        state.SkipWithError("the two crops grew different areas");
    state.counters["vs_clipped_crop"] = ours / anchor;
    state.counters["area_mm2"] = ours_area / 1e12;
}
BENCHMARK(BM_OrganicGrowthTryBoxCrop)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

// 10,000 plate-bound candidates, 1 mm areas on a 100 x 100 grid 3 mm apart:
// none overlap, so every pair the merge meets is rejected.
std::vector<BranchCandidate> merge_bench_candidates() {
    std::vector<BranchCandidate> candidates(10000);
    for (int32_t i = 0; i < 10000; ++i) {
        BranchCandidate& c = candidates[size_t(i)];
        const Point centre(3000000 * (i % 100), 3000000 * (i / 100));
        c.state.to_buildplate = true;
        c.state.safe_radius = true;
        c.state.next_point = centre;
        c.state.result_point = centre;
        c.parents = {i};
        c.areas.all_areas = {growth_bench_circle(1, centre)};
        c.areas.plate_areas = c.areas.all_areas;
        c.set_box(extents_of_polygons(c.areas.all_areas));
    }
    return candidates;
}

struct MergeScene {
    TreeCollisionCache cache;
    std::vector<BranchCandidate> candidates = merge_bench_candidates();

    static OrganicTreeSettings settings() {
        OrganicTreeSettings s;
        s.layer_height = 200000;
        s.support_line_width = 450000;
        return s;
    }
    static ObjectSlicingParams slicing() {
        ObjectSlicingParams p;
        p.layer_height = p.first_layer_height = p.object_first_layer_height = 0.2;
        return p;
    }
    MergeScene()
        : cache(settings(), slicing(), std::vector<Polygons>(4), {}, 300000, 150000, false) {
        cache.precalculate(3, [] {});
    }
};

// `vs_no_box_test`: merging the candidates (box test first) over testing the
// areas of every pair the merge meets without it. With no overlap the merge
// meets each pair once; the areas test is timed on 2,000 pairs and scaled to
// all n(n-1)/2 of them.
void BM_OrganicMergeTenThousand(benchmark::State& state) {
    MergeScene scene;
    const OrganicTreeParameters& params = scene.cache.parameters();
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    double ours = 0;
    size_t left = 0;
    for (auto _ : state) {
        std::vector<BranchCandidate> candidates = scene.candidates;
        const auto start = GrowthBenchClock::now();
        merge_layer_candidates(scene.cache, params, 2, candidates, [] {});
        ours += growth_bench_seconds(start);
        left = candidates.size();
    }
    // The areas test the box test spares: the smaller area grown by the
    // radius difference around the collision, intersected with the other.
    const Polygons& obstacle =
        scene.cache.collision(collision_radius(params, scene.candidates.front().state), 1, false);
    const size_t sample = 2000;
    double anchor = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) {
        const auto start = GrowthBenchClock::now();
        size_t overlapping = 0;
        for (size_t k = 0; k < sample; ++k) {
            const BranchCandidate& a = scene.candidates[(k * 7919) % 10000];
            const BranchCandidate& b = scene.candidates[(k * 104729 + 1) % 10000];
            const Polygons overlap =
                clip_intersect(offset_in_safe_steps(a.areas.plate_areas, 0, obstacle, 600000, 0, 0),
                               b.areas.plate_areas);
            overlapping += area_present(overlap) ? 1 : 0;
        }
        benchmark::DoNotOptimize(overlapping);
        anchor = std::min(anchor, growth_bench_seconds(start));
    }
    const double pairs = 10000. * 9999. / 2.;
    state.counters["survivors"] = double(left);
    state.counters["vs_no_box_test"] =
        ours / double(state.iterations()) / (anchor / double(sample) * pairs);
}
BENCHMARK(BM_OrganicMergeTenThousand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// `vs_layered`: the organic support's wall time over the layered support's,
// in the same iterations, on 8 threads.
void BM_ElephantOrganicSupport(benchmark::State& state) {
    support_test::ElephantContacts* scene = support_test::elephant_contacts();
    if (scene == nullptr) {
        state.SkipWithError(BenchSupport::no_elephant);
        return;
    }
    PrintObject& object = *scene->object;
    PrintObjectConfig& config = object.config();
    const SupportType layered_type = config.support_type.value;
    const SupportMaterialStyle layered_style = config.support_style.value;
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    double organic = 0;
    double layered = 0;
    size_t organic_layers = 0;
    for (auto _ : state) {
        config.support_type.value = layered_type;
        config.support_style.value = layered_style;
        object.delete_support_layers();
        auto start = GrowthBenchClock::now();
        PrintObjectSupportMaterial(object).build_support_layers();
        layered += growth_bench_seconds(start);

        config.support_type.value = stTreeAuto;
        config.support_style.value = smsOrganic;
        object.delete_support_layers();
        start = GrowthBenchClock::now();
        organic_tree_support_generate(object, [] {});
        organic += growth_bench_seconds(start);
        organic_layers = object.support_layers().size();
    }
    config.support_type.value = layered_type;
    config.support_style.value = layered_style;
    state.counters["support_layers"] = double(organic_layers);
    state.counters["vs_layered"] = organic / layered;
}
BENCHMARK(BM_ElephantOrganicSupport)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
} // namespace Plyvex
