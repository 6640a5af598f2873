#include "engine/seam/SeamVisibility.hpp"
#include "engine/seam/SurfaceSampling.hpp"
#include "engine/seam/VisibilityRaycast.hpp"

#include "engine/model/IndexedMeshEditing.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <numeric>

namespace Plyvex {
namespace {

SurfaceSampleSet visibility_one_sample(const Vec3f& point, const Vec3f& normal,
                                       uint64_t triangle = 0) {
    SurfaceSampleSet samples;
    samples.points = {point};
    samples.normals = {normal};
    samples.source_triangles = {triangle};
    return samples;
}

float visibility_of(const IndexedMesh& mesh, const SurfaceSampleSet& samples,
                    size_t negative_start) {
    return SampleVisibility(mesh, samples, negative_start)(0);
}

// Every sample's visibility, read on `threads` threads in the order of `order`.
std::vector<float> visibility_read_in(const SampleVisibility& visibility,
                                      const std::vector<size_t>& order, size_t count, int threads) {
    std::vector<float> values(count, -100.f);
    tbb::task_arena(threads).execute([&] {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, order.size(), 1),
                          [&](const tbb::blocked_range<size_t>& range) {
                              for (size_t k = range.begin(); k < range.end(); ++k)
                                  values[order[k]] = visibility(order[k]);
                          });
    });
    return values;
}

float visibility_fully_blocked() {
    float v = 1.f;
    for (int i = 0; i < 25; ++i)
        v -= 0.04f;
    return v;
}

TEST(SeamVisibility, TwentyFiveProbesHoldFifteenDirections) {
    const std::array<Vec3f, 25> probes = visibility_probe_directions();
    std::vector<Vec3f> distinct;
    size_t tangent = 0;
    for (const Vec3f& p : probes) {
        EXPECT_NEAR(p.norm(), 1.f, 1e-6f);
        EXPECT_GE(p.z(), 0.f);
        tangent += std::abs(p.z()) < 1e-6f;
        if (std::none_of(distinct.begin(), distinct.end(),
                         [&](const Vec3f& d) { return (d - p).norm() < 1e-5f; }))
            distinct.push_back(p);
    }
    EXPECT_EQ(distinct.size(), 15u);
    EXPECT_EQ(tangent, 5u);
}

TEST(SeamVisibility, BlockedProbesCostFourHundredthsEachUnclamped) {
    // Inside a box turned inside out every probe meets a wall facing it.
    IndexedMesh inside_out = test::cube(10);
    indexed_mesh_flip_triangles(inside_out);
    const float blocked = visibility_of(inside_out, visibility_one_sample({0, 0, 0}, {0, 0, 1}),
                                        inside_out.indices.size());
    EXPECT_EQ(blocked, visibility_fully_blocked());
    EXPECT_LT(blocked, 0.f);
    // The same box facing outward: the first hits face away, nothing is blocked.
    const IndexedMesh cube = test::cube(10);
    EXPECT_EQ(visibility_of(cube, visibility_one_sample({0, 0, 0}, {0, 0, 1}), cube.indices.size()),
              1.f);
    // On top of a slab with nothing above.
    const IndexedMesh slab = test::box({-10, -10, -1}, {10, 10, 0});
    EXPECT_EQ(visibility_of(slab, visibility_one_sample({0, 0, 0}, {0, 0, 1}), slab.indices.size()),
              1.f);
    // A zero normal gives zero probes, which hit nothing.
    EXPECT_EQ(visibility_of(inside_out, visibility_one_sample({0, 0, 0}, {0, 0, 0}),
                            inside_out.indices.size()),
              1.f);
}

TEST(SeamVisibility, WithNegativeVolumesProbesCountTheSolidsTheyCross) {
    // Model parts first, then the negative volumes; a far negative cube makes the
    // counting road apply.
    const auto scene = [](const IndexedMesh& model, const IndexedMesh& negative) {
        IndexedMesh mesh = model;
        indexed_mesh_merge(mesh, negative);
        return std::make_pair(mesh, model.indices.size());
    };
    const IndexedMesh far_negative = test::cube(1, {50, 50, 50});
    {
        // Outside every solid, under a wide model block: the 20 rising probes pass
        // through it (in and out: 0) and are blocked, the 5 tangent ones miss.
        const auto [mesh, start] =
            scene(test::box({-100, -100, -4.9f}, {100, 100, 10}), far_negative);
        float expected = 1.f;
        for (int i = 0; i < 20; ++i)
            expected -= 0.04f;
        EXPECT_FLOAT_EQ(visibility_of(mesh, visibility_one_sample({0, 0, -5}, {0, 0, 1}), start),
                        expected);
    }
    {
        // Inside a model part every probe ends at +1: none is blocked.
        const auto [mesh, start] = scene(test::cube(20), far_negative);
        EXPECT_EQ(visibility_of(mesh, visibility_one_sample({0, 0, 0}, {0, 0, 1}), start), 1.f);
    }
    {
        // On a negative volume the probes look inward and leave it: -1, not blocked.
        const auto [mesh, start] = scene(test::cube(1, {-50, -50, -50}), test::cube(4));
        EXPECT_EQ(visibility_of(mesh, visibility_one_sample({0, 0, 2}, {0, 0, 1}, start), start),
                  1.f);
    }
}

TEST(SeamVisibility, SamplesBesideAWallAreHiddenTheSameOnOneAndEightThreads) {
    // A floor with a wall standing on it: samples at the wall's foot lose probes.
    IndexedMesh mesh = test::box({-10, -10, -1}, {10, 10, 0});
    indexed_mesh_merge(mesh, test::box({-1, -10, 0}, {1, 10, 8}));
    const SurfaceSampleSet samples = sample_surface_uniformly(3000, mesh);
    const size_t count = samples.points.size();
    std::vector<size_t> all(count);
    std::iota(all.begin(), all.end(), size_t(0));
    const std::vector<float> serial =
        visibility_read_in(SampleVisibility(mesh, samples, mesh.indices.size()), all, count, 1);
    EXPECT_EQ(
        visibility_read_in(SampleVisibility(mesh, samples, mesh.indices.size()), all, count, 8),
        serial);
    {
        // Cast on first read: every other sample backwards, then all of them again
        // from eight threads, give the values of one pass in order.
        const SampleVisibility lazy(mesh, samples, mesh.indices.size());
        std::vector<size_t> some;
        for (size_t i = count; i-- > 0;)
            if (i % 2 == 1)
                some.push_back(i);
        const std::vector<float> odd = visibility_read_in(lazy, some, count, 1);
        for (const size_t i : some)
            EXPECT_EQ(odd[i], serial[i]) << "sample " << i;
        EXPECT_EQ(visibility_read_in(lazy, all, count, 8), serial);
    }
    // At the wall's foot more probes meet the wall than at the floor's far edges.
    double near_sum = 0, far_sum = 0;
    size_t near = 0, far = 0;
    for (size_t i = 0; i < serial.size(); ++i) {
        const Vec3f& p = samples.points[i];
        if (p.z() != 0 || std::abs(p.y()) > 9)
            continue;
        if (std::abs(p.x()) > 1 && std::abs(p.x()) < 1.5f) {
            near_sum += serial[i];
            ++near;
        } else if (std::abs(p.x()) > 9.5f) {
            far_sum += serial[i];
            ++far;
        }
    }
    ASSERT_GT(near, 5u);
    ASSERT_GT(far, 5u);
    EXPECT_LT(near_sum / double(near) + 0.2, far_sum / double(far));
}

// The visibility as 25 first-hit probes give it, one ray per probe.
float visibility_by_every_probe(const IndexedMesh& mesh, const TriangleBoxTree& tree,
                                const Vec3f& p, const Vec3f& m) {
    const Vec3f n = m.normalized();
    const Vec3f h = std::abs(n.x()) > 0.99f ? Vec3f(0, 1, 0) : Vec3f(1, 0, 0);
    const Vec3f y = n.cross(h).normalized();
    const Vec3f x = y.cross(n);
    float seen = 1.f;
    for (const Vec3f& q : visibility_probe_directions()) {
        const Vec3f w = q.x() * x + q.y() * y + q.z() * n;
        const std::optional<RayHit> hit =
            ray_first_hit(mesh, tree, (p + 0.01f * m).cast<double>(), w.cast<double>(), 1e-6);
        if (hit && w.dot(triangle_unit_normal(mesh, size_t(hit->face))) <= 0)
            seen -= 0.04f;
    }
    return seen;
}

TEST(SeamVisibility, MirroredProbesWalkedTogetherGiveWhatEachGivesAlone) {
    // Floors, walls and slopes at many angles, so that every probe of a row
    // meets something somewhere; the pyramid's base lies on the floor, where
    // only rounding picks the first hit, and mirrored probes may differ.
    IndexedMesh mesh = test::box({-10, -10, -1}, {10, 10, 0});
    indexed_mesh_merge(mesh, test::box({-1, -10, 0}, {1, 10, 8}));
    indexed_mesh_merge(mesh, test::pyramid(8, 5));
    indexed_mesh_merge(mesh, test::box({4, 3, 0}, {6, 9, 3}));
    const SurfaceSampleSet samples = sample_surface_uniformly(4000, mesh);
    const SampleVisibility visibility(mesh, samples, mesh.indices.size());
    const TriangleBoxTree tree = build_triangle_box_tree(mesh, 0);
    size_t hidden = 0;
    for (size_t i = 0; i < samples.points.size(); ++i) {
        const float expected =
            visibility_by_every_probe(mesh, tree, samples.points[i], samples.normals[i]);
        ASSERT_EQ(visibility(i), expected) << "sample " << i;
        hidden += expected < 1.f;
    }
    EXPECT_GT(hidden, samples.points.size() / 10);
}

TEST(SeamVisibility, SamplingIsReproducibleAndFollowsTheArea) {
    IndexedMesh mesh;
    // Areas 2, 0 (degenerate) and 6 mm^2.
    mesh.vertices = {{0, 0, 0}, {2, 0, 0},  {0, 2, 0},  {5, 0, 0}, {6, 0, 0},
                     {7, 0, 0}, {10, 0, 0}, {13, 0, 0}, {10, 4, 0}};
    mesh.indices = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
    const auto sample_on = [&](int threads) {
        SurfaceSampleSet s;
        tbb::task_arena(threads).execute([&] { s = sample_surface_uniformly(4000, mesh); });
        return s;
    };
    const SurfaceSampleSet a = sample_on(1);
    const SurfaceSampleSet b = sample_on(8);
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.source_triangles, b.source_triangles);
    EXPECT_FLOAT_EQ(a.total_area, 8.f);
    size_t on_first = 0;
    for (size_t i = 0; i < a.points.size(); ++i) {
        EXPECT_NE(a.source_triangles[i], 1u) << "no samples on a triangle without area";
        on_first += a.source_triangles[i] == 0;
        EXPECT_EQ(a.normals[i], Vec3f(0, 0, 1));
        EXPECT_EQ(a.points[i].z(), 0.f);
    }
    EXPECT_NEAR(double(on_first) / 4000., 0.25, 0.03);
}

TEST(SeamVisibility, SearchRadiusHoldsAboutThirtyEightSamples) {
    EXPECT_NEAR(visibility_sample_radius(10000, 30000), 2.007, 5e-4);
    EXPECT_EQ(visibility_sample_radius(0, 30000), 0.f);
}

TEST(SeamVisibility, CandidatesTakeTheWeightedVisibilityOfNearSamples) {
    SeamModelInfo info;
    info.samples.points = {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.2f, 0}};
    info.samples.normals.assign(3, Vec3f(0, 0, 1));
    info.samples.source_triangles.assign(3, 0);
    info.sample_radius = 1.f;
    info.sample_grid = SampleGrid(info.samples, info.sample_radius);
    // The grid reorders the samples: the one at the origin, wherever it went.
    const size_t at_origin =
        size_t(std::find(info.samples.points.begin(), info.samples.points.end(), Vec3f::Zero()) -
               info.samples.points.begin());
    ASSERT_LT(at_origin, 3u);
    std::vector<LayerCandidates> layers(1);
    layers[0].loops.emplace_back();
    for (const Vec3f& p : {Vec3f(0.1f, 0.1f, 0), Vec3f(5, 5, 0)}) {
        CandidatePoint c;
        c.position = p;
        layers[0].candidates.push_back(c);
    }
    const auto score = [&](const IndexedMesh& occlusion) {
        info.occlusion = occlusion;
        info.negative_start = occlusion.indices.size();
        const SampleVisibility visibility(info.occlusion, info.samples, info.negative_start);
        compute_candidate_visibility(layers, info, visibility, 0, 1);
        return visibility(at_origin);
    };
    // Under a wide roof the 20 rising probes of every sample meet its underside.
    const float roofed = score(test::box({-50, -50, 5}, {50, 50, 6}));
    EXPECT_NEAR(roofed, 0.2f, 1e-5f);
    EXPECT_NEAR(layers[0].candidates[0].visibility, roofed, 1e-6f);
    EXPECT_EQ(layers[0].candidates[1].visibility, 1.f) << "no sample near";
    // Inside a box turned inside out the samples at x = 0.5 are hidden, the one
    // at the origin beside it sees through its back faces. The nearer visible sample weighs more.
    IndexedMesh enclosure = test::box({0.3f, -5, -5}, {5, 5, 5});
    indexed_mesh_flip_triangles(enclosure);
    EXPECT_EQ(score(enclosure), 1.f);
    EXPECT_GT(layers[0].candidates[0].visibility, 0.34f);
}

TEST(SeamVisibility, AMeshWithoutAreaGivesNoSamplesAndFullVisibility) {
    IndexedMesh flat;
    flat.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    flat.indices = {{0, 1, 2}, {0, 0, 1}};
    const SurfaceSampleSet samples = sample_surface_uniformly(30000, flat);
    EXPECT_TRUE(samples.points.empty());
    EXPECT_EQ(samples.total_area, 0.f);
    SeamModelInfo info;
    info.samples = samples;
    info.sample_radius = visibility_sample_radius(samples.total_area, 30000);
    info.sample_grid = SampleGrid(info.samples, info.sample_radius);
    std::vector<LayerCandidates> layers(1);
    layers[0].loops.emplace_back();
    CandidatePoint c;
    layers[0].candidates.push_back(c);
    compute_candidate_visibility(layers, info, SampleVisibility(flat, info.samples, 2), 0, 1);
    EXPECT_EQ(layers[0].candidates[0].visibility, 1.f);
}

} // namespace
} // namespace Plyvex
