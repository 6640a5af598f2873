// The seam visibility model of the refined elephant (x100, 88,928 triangles):
// occlusion mesh, decimation to 16,000 triangles, 30,000 samples and their
// 750,000 probe rays, beside casting the same rays from the same samples
// through CGAL's AABB tree over the same decimated mesh, both on the
// task-scheduler pool. `vs_cgal_rays` is the whole model's time over CGAL's
// fastest casting of this run.

#include "bench/stratum/made_once.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/seam/SeamVisibility.hpp"
#include "engine/seam/ShortEdgeCollapse.hpp"
#include "engine/seam/SurfaceSampling.hpp"
#include "engine/seam/VisibilityRaycast.hpp"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace Plyvex {
namespace {

using VisibilityKernel = CGAL::Simple_cartesian<double>;
using VisibilityTriangles = std::vector<VisibilityKernel::Triangle_3>;
using VisibilityPrimitive =
    CGAL::AABB_triangle_primitive<VisibilityKernel, VisibilityTriangles::const_iterator>;
using VisibilityCgalTree =
    CGAL::AABB_tree<CGAL::AABB_traits<VisibilityKernel, VisibilityPrimitive>>;

// Sets up a print object for the engine's visibility model and, in the constructor, measures the
// CGAL casting it is compared with. The benchmarks later read only the stored object, time and
// blocked share, so the local CGAL tree and samples can go when construction ends.
struct VisibilityElephant {
    Print print;
    Model model;
    PrintObject* object = nullptr;
    double cgal_seconds = std::numeric_limits<double>::max();
    double blocked_share = 0;

    explicit VisibilityElephant(const IndexedMesh& elephant) {
        ModelObject* model_object = model.add_object();
        model_object->add_volume(TriangleMesh(elephant));
        model_object->add_instance();
        object = new PrintObject(&print, model_object, Transform3d::Identity(),
                                 {{nullptr, model_object->instances[0], {}}});
        print.objects().push_back(object);

        // The same occlusion mesh and samples as the model makes.
        IndexedMesh mesh = elephant;
        // Works on a local copy, because the collapse and the transform both change the mesh in
        // place; the model keeps the full mesh. The transform comes before sampling, so the
        // samples, the normals and the tree share one coordinate frame.
        indexed_mesh_collapse_short_edges(mesh, 16000);
        indexed_mesh_transform(mesh, object->centred_transformation(), false);
        const SurfaceSampleSet samples = sample_surface_uniformly(30000, mesh);
        VisibilityTriangles triangles;
        const auto point = [](const Vec3f& v) {
            return VisibilityKernel::Point_3(v.x(), v.y(), v.z());
        };
        // The vector is filled completely before the tree is made, since the tree keeps iterators
        // into it and a reallocation would invalidate them. Face order is kept so that a hit can
        // be turned back into a face index.
        for (size_t f = 0; f < mesh.indices.size(); ++f)
            triangles.emplace_back(point(mesh.corner(f, 0)), point(mesh.corner(f, 1)),
                                   point(mesh.corner(f, 2)));
        VisibilityCgalTree tree(triangles.begin(), triangles.end());
        // Building here keeps CGAL's lazy construction out of the timed parallel loop.
        tree.build();
        const std::array<Vec3f, 25> probes = visibility_probe_directions();
        // One slot per sample: the parallel tasks write to different elements and need no lock.
        std::vector<int> blocked(samples.points.size());
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            tbb::parallel_for(tbb::blocked_range<size_t>(0, samples.points.size(), 1),
                              [&](const tbb::blocked_range<size_t>& range) {
                                  for (size_t i = range.begin(); i < range.end(); ++i)
                                      blocked[i] =
                                          cast_probes(tree, triangles, mesh, samples, i, probes);
                              });
            cgal_seconds = std::min(
                cgal_seconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        size_t total = 0;
        for (const int b : blocked)
            total += size_t(b);
        // The share is taken over 25 probes per sample: with 30,000 samples, 75,000 blocked probes
        // out of 750,000 give 0.1.
        blocked_share = double(total) / double(25 * samples.points.size());
    }

    // The probes of one sample blocked by a triangle facing them.
    static int cast_probes(const VisibilityCgalTree& tree, const VisibilityTriangles& triangles,
                           const IndexedMesh& mesh, const SurfaceSampleSet& samples, size_t i,
                           const std::array<Vec3f, 25>& probes) {
        const Vec3f& p = samples.points[i];
        const Vec3f& m = samples.normals[i];
        // A zero normal is kept as it is instead of being normalized. Then y, x and each probe
        // direction come out zero too, the loop below skips them, and the sample counts as having
        // no blocked probes.
        const Vec3f n = m.norm() > 0 ? Vec3f(m.normalized()) : m;
        // The second axis is used when the normal lies almost along x, where the cross product
        // with x would nearly vanish.
        const Vec3f h = std::abs(n.x()) > 0.99f ? Vec3f(0, 1, 0) : Vec3f(1, 0, 0);
        Vec3f y = n.cross(h);
        y = y.norm() > 0 ? Vec3f(y.normalized()) : y;
        const Vec3f x = y.cross(n);
        // The offset uses the stored normal m, not the normalized n, so its length is 0.01 only
        // when m has unit length.
        const Vec3f o = p + 0.01f * m;
        int blocked = 0;
        for (const Vec3f& probe : probes) {
            // Turns the probe from the sample's local frame, with z along the normal, into mesh
            // coordinates.
            const Vec3f w = probe.x() * x + probe.y() * y + probe.z() * n;
            // A zero vector has no direction and cannot define a ray.
            if (w.squaredNorm() == 0)
                continue;
            const auto hit = tree.first_intersection(
                VisibilityKernel::Ray_3(VisibilityKernel::Point_3(o.x(), o.y(), o.z()),
                                        VisibilityKernel::Vector_3(w.x(), w.y(), w.z())));
            // A hit counts when the ray meets the triangle's front side, that is, runs against its
            // normal. If the first hit is a back side, the probe counts as unblocked and nothing
            // behind it is looked at.
            if (hit &&
                w.dot(triangle_unit_normal(mesh, size_t(hit->second - triangles.begin()))) <= 0)
                ++blocked;
        }
        return blocked;
    }
};

VisibilityElephant* visibility_elephant(benchmark::State& state) {
    return BenchSupport::made_once<VisibilityElephant>(
        state, [] { return test::refined_elephant_on_bed(); }, BenchSupport::no_elephant);
}

void BM_CgalVisibilityRays(benchmark::State& state) {
    VisibilityElephant* e = visibility_elephant(state);
    if (!e)
        return;
    // No rays are cast here: the time measured in the constructor is reported as manual time, so
    // one iteration is enough.
    for (auto _ : state)
        state.SetIterationTime(e->cgal_seconds);
    state.counters["blocked_share"] = e->blocked_share;
}
BENCHMARK(BM_CgalVisibilityRays)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_SeamVisibilityModel(benchmark::State& state) {
    VisibilityElephant* e = visibility_elephant(state);
    if (!e)
        return;
    double seconds = 0;
    double blocked = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A new info in each iteration means that no result of an earlier one is reused.
        SeamModelInfo info;
        compute_object_visibility(info, *e->object, [] {});
        // Every sample read, as on a model whose candidates come near all of them.
        SampleVisibility visibility(info.occlusion, info.samples, info.negative_start);
        visibility.cast_all();
        const size_t count = info.samples.points.size();
        // The clock stops before the blocked probes are added up, so `seconds` leaves out that
        // loop, while the benchmark's own wall time includes it.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double lost = 0;
        // Each blocked probe lowers a sample's visibility by 0.04, one part in 25, so a visibility
        // of 0.8 converts back to 5 blocked probes. This makes the counter comparable with the
        // blocked_share of the CGAL benchmark.
        for (size_t i = 0; i < count; ++i)
            lost += (1.0 - double(visibility(i))) / 0.04;
        blocked = lost / double(25 * count);
    }
    state.counters["blocked_share"] = blocked;
    // The mean model time is divided by CGAL's fastest casting, so a slow iteration raises the
    // ratio.
    state.counters["vs_cgal_rays"] = seconds / double(state.iterations()) / e->cgal_seconds;
}
BENCHMARK(BM_SeamVisibilityModel)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

} // namespace
} // namespace Plyvex
