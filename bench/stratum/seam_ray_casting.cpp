// 750,000 rays cast from the surface of the refined elephant (x100, 88,928
// triangles), 25 per point over the half-space in front of it like the seam
// visibility probes, through the seam placer's triangle box tree and through
// CGAL's AABB tree: first hit only, trees built beforehand, one thread.
// `speedup_vs_cgal` is CGAL's fastest time over ours; `agree` the share of rays
// on which both report the same triangle (or both none).

#include "bench/stratum/made_once.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/seam/TriangleBoxTree.hpp"
#include "testing/SplitMix.hpp"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

namespace Plyvex {
namespace {

using CgalKernel = CGAL::Simple_cartesian<double>;
using CgalTriangles = std::vector<CgalKernel::Triangle_3>;
using CgalPrimitive = CGAL::AABB_triangle_primitive<CgalKernel, CgalTriangles::const_iterator>;
using CgalTree = CGAL::AABB_tree<CGAL::AABB_traits<CgalKernel, CgalPrimitive>>;

constexpr size_t ray_points = 30000;
// Tied to the 5 by 5 grid in make_rays(): k = 25 would give u = 1.1, a full turn past u = 0.1, and
// so repeat a direction.
constexpr int rays_per_point = 25;

// Holds the mesh, both trees and the shared rays. The CGAL tree refers to `triangles` through
// iterators, so that vector must not be resized or reallocated once the tree exists. It is
// declared before `cgal` and therefore outlives it on destruction.
struct RayScene {
    IndexedMesh mesh;
    TriangleBoxTree tree;
    CgalTriangles triangles;
    std::unique_ptr<CgalTree> cgal;
    std::vector<Vec3d> origins;
    std::vector<Vec3d> directions;
    // CGAL's answer per ray: the triangle index, -1 for none.
    std::vector<int32_t> cgal_faces;
    double cgal_seconds = 0;

    explicit RayScene(IndexedMesh elephant) : mesh(std::move(elephant)) {
        tree = build_triangle_box_tree(mesh, 0);
        const auto point = [](const Vec3f& v) { return CgalKernel::Point_3(v.x(), v.y(), v.z()); };
        // Triangles are added in face order, so a position in this vector is also a face index of
        // the mesh. The comparison of the two trees' answers depends on that.
        for (size_t f = 0; f < mesh.indices.size(); ++f)
            triangles.emplace_back(point(mesh.corner(f, 0)), point(mesh.corner(f, 1)),
                                   point(mesh.corner(f, 2)));
        cgal = std::make_unique<CgalTree>(triangles.begin(), triangles.end());
        // CGAL would otherwise build the tree lazily on the first query, inside the first timed
        // cast.
        cgal->build();
        make_rays();
        cgal_seconds = std::numeric_limits<double>::max();
        // Besides the fastest time, these runs leave cgal_faces filled for the agreement count, so
        // that count does not depend on the CGAL benchmark having run.
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            cast_with_cgal();
            cgal_seconds = std::min(
                cgal_seconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }

    void make_rays() {
        // The fixed seed gives the same rays from run to run.
        testing_support::SplitMix random(27644437);
        for (size_t i = 0; i < ray_points; ++i) {
            // The triangle is picked by index, with no weighting by area.
            const size_t f = size_t(random.below(uint32_t(mesh.indices.size())));
            // The square root spreads points evenly over the triangle instead of crowding them at
            // corner 0. The three weights below sum to 1: draws of 0.25 and 0.5 give s = 0.5 and
            // weights 0.5, 0.25 and 0.25.
            const double s = std::sqrt(random.unit()), c = random.unit();
            const Vec3f a = mesh.corner(f, 0), b = mesh.corner(f, 1), d = mesh.corner(f, 2);
            const Vec3f p = float(1 - s) * a + float((1 - c) * s) * b + float(c * s) * d;
            const Vec3f n = triangle_unit_normal(mesh, f);
            // The helper axis must not be nearly parallel to the normal, or the cross product
            // would be close to zero and its direction unreliable.
            const Vec3f h = std::abs(n.x()) > 0.99f ? Vec3f(0, 1, 0) : Vec3f(1, 0, 0);
            const Vec3f y = n.cross(h).normalized();
            const Vec3f x = y.cross(n);
            for (int k = 0; k < rays_per_point; ++k) {
                // Integer division and remainder pick the centre of a grid cell: k = 7 gives row 1
                // and column 2, so u = 0.3 and v = 0.5.
                const float u = 0.2f * float(k / 5) + 0.1f, v = 0.2f * float(k % 5) + 0.1f;
                const float angle = 6.2831855f * u, rho = 2 * std::sqrt(v - v * v);
                // The direction has unit length, since rho squared plus (1 - 2v) squared is 1. The
                // absolute value folds the lower half of the sphere up to the normal's side: v =
                // 0.1 and v = 0.9 both give rho 0.6 and height 0.8.
                const Vec3f w =
                    std::cos(angle) * rho * x + std::sin(angle) * rho * y + std::abs(1 - 2 * v) * n;
                // The origin is lifted slightly off the surface so that the ray does not start on
                // its own triangle.
                origins.push_back((p + 0.01f * n).cast<double>());
                directions.push_back(w.cast<double>());
            }
        }
    }

    void cast_with_cgal() {
        // A miss writes nothing below, so the answers must be reset to -1 before each cast.
        cgal_faces.assign(origins.size(), -1);
        for (size_t r = 0; r < origins.size(); ++r) {
            const CgalKernel::Ray_3 ray(
                CgalKernel::Point_3(origins[r].x(), origins[r].y(), origins[r].z()),
                CgalKernel::Vector_3(directions[r].x(), directions[r].y(), directions[r].z()));
            const auto hit = cgal->first_intersection(ray);
            // The second part of the hit is the primitive's id, here an iterator into `triangles`;
            // its distance from the start is the face index.
            if (hit)
                cgal_faces[r] = int32_t(hit->second - triangles.begin());
        }
    }
};

RayScene* ray_scene(benchmark::State& state) {
    return BenchSupport::made_once<RayScene>(
        state, [] { return test::refined_elephant_on_bed(); }, BenchSupport::no_elephant);
}

void BM_CgalAabbTreeFirstHits(benchmark::State& state) {
    RayScene* scene = ray_scene(state);
    if (!scene)
        return;
    for (auto _ : state) {
        // This rewrites the shared cgal_faces, but from the same rays and tree, so the answers
        // stay valid for the other benchmark.
        scene->cast_with_cgal();
        benchmark::DoNotOptimize(scene->cgal_faces.data());
    }
    state.counters["rays"] = double(scene->origins.size());
}
BENCHMARK(BM_CgalAabbTreeFirstHits)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

void BM_TriangleBoxTreeFirstHits(benchmark::State& state) {
    RayScene* scene = ray_scene(state);
    if (!scene)
        return;
    std::vector<int32_t> faces(scene->origins.size(), -1);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t r = 0; r < scene->origins.size(); ++r) {
            const std::optional<RayHit> hit = ray_first_hit(
                scene->mesh, scene->tree, scene->origins[r], scene->directions[r], 1e-6);
            // A miss is stored as -1, as on the CGAL side, so the two arrays can be compared
            // directly.
            faces[r] = hit ? hit->face : -1;
        }
        benchmark::DoNotOptimize(faces.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The comparison runs after the timing loop and uses the answers of the last iteration.
    size_t agree = 0;
    for (size_t r = 0; r < faces.size(); ++r)
        agree += faces[r] == scene->cgal_faces[r];
    state.counters["rays"] = double(scene->origins.size());
    state.counters["agree"] = double(agree) / double(faces.size());
    // CGAL's fastest run is divided by our mean iteration: 0.9 s against a mean of 0.3 s gives 3.
    // Slow iterations on our side lower the figure.
    state.counters["speedup_vs_cgal"] =
        scene->cgal_seconds / (seconds / double(state.iterations()));
}
BENCHMARK(BM_TriangleBoxTreeFirstHits)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

} // namespace
} // namespace Plyvex
