#include "engine/seam/TriangleBoxTree.hpp"

#include "engine/model/IndexedMeshEditing.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Plyvex {
namespace {

// `count` random triangles in a 10 mm box, some of them small, some long.
IndexedMesh box_tree_triangle_soup(size_t count, uint64_t seed) {
    testing_support::SplitMix random(seed);
    const auto coordinate = [&] { return float(random.unit() * 10.); };
    IndexedMesh mesh;
    for (size_t i = 0; i < count; ++i) {
        const Vec3f a(coordinate(), coordinate(), coordinate());
        const float size = i % 3 == 0 ? 4.f : 1.f;
        for (int k = 0; k < 3; ++k)
            mesh.vertices.push_back(k == 0 ? a
                                           : Vec3f(a + size * Vec3f(float(random.unit()) - 0.5f,
                                                                    float(random.unit()) - 0.5f,
                                                                    float(random.unit()) - 0.5f)));
        const int32_t v = int32_t(3 * i);
        mesh.indices.push_back({v, v + 1, v + 2});
    }
    return mesh;
}

std::vector<RayHit> box_tree_brute_hits(const IndexedMesh& mesh, const Vec3d& origin,
                                        const Vec3d& direction) {
    std::vector<RayHit> hits;
    for (size_t f = 0; f < mesh.indices.size(); ++f) {
        std::optional<RayHit> hit = ray_triangle_hit(
            origin, direction, mesh.corner(f, 0).cast<double>(), mesh.corner(f, 1).cast<double>(),
            mesh.corner(f, 2).cast<double>(), 1e-6);
        if (hit && hit->t > 0) {
            hit->face = int32_t(f);
            hits.push_back(*hit);
        }
    }
    std::sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) {
        return a.t < b.t || (a.t == b.t && a.face < b.face);
    });
    return hits;
}

// A ray straight down onto the unit right triangle at (x, y), the triangle
// wound either way (so its determinant has either sign): a hit exactly where
// x, y >= 0 and x + y <= 1, edges and corners included, with t, u and v exact;
// nothing for a ray along the triangle's plane, or pointing away (t < 0 is
// still a crossing).
TEST(TriangleBoxTree, TriangleTestTakesEdgesAndBothWindings) {
    const Vec3d a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case {
        double x, y;
        bool hit;
    };
    const Case cases[] = {
        {0.25, 0.25, true},    {0, 0, true},        {1, 0, true},      {0, 1, true},
        {0.5, 0.5, true},      {0, 0.5, true},      {0.5, 0, true},    {-0.125, 0.25, false},
        {0.25, -0.125, false}, {0.5, 0.625, false}, {1.125, 0, false}, {2, 2, false},
    };
    for (const Case& c_ : cases)
        for (const bool reversed : {false, true})
            for (const double dz : {-1.0, 1.0}) {
                const Vec3d origin(c_.x, c_.y, 2);
                const std::optional<RayHit> hit =
                    reversed ? ray_triangle_hit(origin, Vec3d(0, 0, dz), a, c, b, 1e-6)
                             : ray_triangle_hit(origin, Vec3d(0, 0, dz), a, b, c, 1e-6);
                ASSERT_EQ(hit.has_value(), c_.hit)
                    << c_.x << ", " << c_.y << (reversed ? " reversed" : "") << " dz " << dz;
                if (!hit)
                    continue;
                EXPECT_EQ(hit->t, float(-2 / dz));
                EXPECT_EQ(hit->u, float(reversed ? c_.y : c_.x));
                EXPECT_EQ(hit->v, float(reversed ? c_.x : c_.y));
            }
    EXPECT_FALSE(ray_triangle_hit(Vec3d(0.25, 0.25, 0), Vec3d(1, 0, 0), a, b, c, 1e-6));
    EXPECT_FALSE(ray_triangle_hit(Vec3d(0.25, 0.25, 0), Vec3d(0, 1, 0), a, c, b, 1e-6));
}

TEST(TriangleBoxTree, SlotCountIsTwiceThePowerOfTwoAboveTheTriangleCountLessOne) {
    const IndexedMesh soup = box_tree_triangle_soup(8, 1);
    const std::vector<std::pair<size_t, size_t>> cases = {{1, 1}, {2, 3},  {3, 7},
                                                          {4, 7}, {5, 15}, {8, 15}};
    for (const auto& [triangles, slots] : cases) {
        IndexedMesh mesh = soup;
        mesh.indices.resize(triangles);
        const TriangleBoxTree tree = build_triangle_box_tree(mesh, 0);
        ASSERT_EQ(tree.nodes.size(), slots) << triangles << " triangles";
        size_t leaves = 0;
        for (const BoxNode& node : tree.nodes) {
            leaves += node.item >= 0;
            if (node.item == BoxNode::empty) {
                EXPECT_GT(node.box.min.x(), node.box.max.x()) << "an empty slot has an empty box";
            }
        }
        EXPECT_EQ(leaves, triangles);
    }
    EXPECT_EQ(build_triangle_box_tree(soup, 0).nodes[0].item, BoxNode::inner);
    EXPECT_EQ(build_triangle_box_tree(box_tree_triangle_soup(1, 2), 0).nodes[0].item, 0);
}

// Over a small soup and one whose top halves are built in parallel.
TEST(TriangleBoxTree, RayQueriesEqualABruteForceScan) {
    for (const size_t triangles : {300, 3000}) {
        const IndexedMesh mesh = box_tree_triangle_soup(triangles, 7);
        const TriangleBoxTree tree = build_triangle_box_tree(mesh, 0);
        testing_support::SplitMix random(11);
        std::vector<RayHit> hits;
        size_t rays_with_hits = 0;
        for (int i = 0; i < 600; ++i) {
            const Vec3d origin(random.unit() * 14 - 2, random.unit() * 14 - 2,
                               random.unit() * 14 - 2);
            Vec3d direction(random.unit() - 0.5, random.unit() - 0.5, random.unit() - 0.5);
            // Every third ray runs along an axis: two inverse components are infinite.
            if (i % 3 == 0) {
                const int axis = i % 2;
                direction = Vec3d::Zero();
                direction[axis] = i % 4 == 0 ? 1.5 : -1.5;
            }
            const std::vector<RayHit> expected = box_tree_brute_hits(mesh, origin, direction);
            const std::optional<RayHit> first = ray_first_hit(mesh, tree, origin, direction, 1e-6);
            ASSERT_EQ(first.has_value(), !expected.empty()) << triangles << " triangles, ray " << i;
            ASSERT_EQ(ray_all_hits(mesh, tree, origin, direction, hits, 1e-6), !expected.empty());
            ASSERT_EQ(hits.size(), expected.size()) << "ray " << i;
            if (expected.empty())
                continue;
            ++rays_with_hits;
            EXPECT_EQ(first->face, expected.front().face) << "ray " << i;
            EXPECT_EQ(first->t, expected.front().t);
            EXPECT_EQ(first->group, -1);
            for (size_t k = 0; k < hits.size(); ++k) {
                EXPECT_EQ(hits[k].face, expected[k].face) << "ray " << i << " hit " << k;
                EXPECT_EQ(hits[k].t, expected[k].t);
            }
        }
        EXPECT_GT(rays_with_hits, 100u);
    }
}

// Small trees walk a paired copy of their boxes, large ones the slots: both walks
// give the same first hits, on rays in general position and along the axes.
TEST(TriangleBoxTree, PairedAndSingleBoxWalksFindTheSameFirstHits) {
    const IndexedMesh small = box_tree_triangle_soup(300, 7);
    const TriangleBoxTree paired = build_triangle_box_tree(small, 0);
    ASSERT_EQ(paired.child_pairs.size(), paired.nodes.size() / 2);
    TriangleBoxTree single = paired;
    single.child_pairs.clear();
    const IndexedMesh large = box_tree_triangle_soup(TriangleBoxTree::paired_leaves_max + 1, 3);
    const TriangleBoxTree large_tree = build_triangle_box_tree(large, 0);
    EXPECT_TRUE(large_tree.child_pairs.empty());
    testing_support::SplitMix random(5);
    size_t hits = 0;
    for (int i = 0; i < 600; ++i) {
        const Vec3d origin(random.unit() * 14 - 2, random.unit() * 14 - 2, random.unit() * 14 - 2);
        Vec3d direction(random.unit() - 0.5, random.unit() - 0.5, random.unit() - 0.5);
        if (i % 3 == 0) {
            direction = Vec3d::Zero();
            direction[i % 2 + 1] = i % 4 == 0 ? 2.0 : -2.0;
        }
        const std::optional<RayHit> a = ray_first_hit(small, paired, origin, direction, 1e-6);
        const std::optional<RayHit> b = ray_first_hit(small, single, origin, direction, 1e-6);
        ASSERT_EQ(a.has_value(), b.has_value()) << "ray " << i;
        if (a) {
            ++hits;
            EXPECT_EQ(a->face, b->face) << "ray " << i;
            EXPECT_EQ(a->t, b->t) << "ray " << i;
        }
        if (i % 15 != 0)
            continue;
        const std::vector<RayHit> expected = box_tree_brute_hits(large, origin, direction);
        const std::optional<RayHit> c = ray_first_hit(large, large_tree, origin, direction, 1e-6);
        ASSERT_EQ(c.has_value(), !expected.empty()) << "ray " << i;
        if (c) {
            EXPECT_EQ(c->face, expected.front().face) << "ray " << i;
        }
    }
    EXPECT_GT(hits, 50u);
}

bool same_first_hit(const std::optional<RayHit>& a, const std::optional<RayHit>& b) {
    return a.has_value() == b.has_value() &&
           (!a || (a->face == b->face && a->t == b->t && a->u == b->u && a->v == b->v));
}

// A 4 x 4 grid of unit squares in z = 0, two triangles each, the odd rows
// turned over, and a roof of two faces meeting at a ridge above it: rays
// through shared edges and corners meet two or more triangles at one t, some
// facing each other's way, some not.
IndexedMesh box_tree_tie_grid() {
    IndexedMesh mesh;
    const auto add = [&](const Vec3f& a, const Vec3f& b, const Vec3f& c) {
        const int32_t v = int32_t(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), {a, b, c});
        mesh.indices.push_back({v, v + 1, v + 2});
    };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const Vec3f p(float(i), float(j), 0);
            const Vec3f x = p + Vec3f(1, 0, 0), y = p + Vec3f(0, 1, 0), xy = p + Vec3f(1, 1, 0);
            if (j % 2 == 0) {
                add(p, x, xy);
                add(p, xy, y);
            } else {
                add(p, xy, x);
                add(p, y, xy);
            }
        }
    add({0, 0, 1}, {4, 0, 1}, {4, 2, 2});
    add({0, 0, 1}, {4, 2, 2}, {0, 2, 2});
    add({0, 2, 2}, {4, 2, 2}, {4, 4, 1});
    add({0, 2, 2}, {4, 4, 1}, {0, 4, 1});
    return mesh;
}

// Given every triangle a ray hits (and any others beside), the walk that skips
// the subtrees without them finds exactly the first hit of the full walk,
// ties included: on a soup, on the tie grid through its edges and corners, and
// with the set's order or extra triangles changed. (The full walk may miss a
// hit met exactly on the edge of the tree's outermost box; so does this one.)
TEST(TriangleBoxTree, FirstHitAmongTheHitTrianglesIsTheFirstHit) {
    const IndexedMesh soup = box_tree_triangle_soup(300, 11);
    const IndexedMesh grid = box_tree_tie_grid();
    testing_support::SplitMix random(13);
    size_t hits = 0, ties = 0;
    for (const IndexedMesh* mesh : {&soup, &grid}) {
        const TriangleBoxTree tree = build_triangle_box_tree(*mesh, 0);
        ASSERT_FALSE(tree.child_pairs.empty());
        for (int i = 0; i < 1200; ++i) {
            Vec3d origin, direction;
            if (mesh == &soup) {
                origin = {random.unit() * 12 - 1, random.unit() * 12 - 1, random.unit() * 12 - 1};
                direction = {random.unit() - 0.5, random.unit() - 0.5, random.unit() - 0.5};
                if (i % 5 == 0)
                    direction[i % 3] = 0;
            } else {
                // From above or below, aimed at a grid point or the middle of an edge.
                const double x = double(i % 9) / 2, y = double(i / 9 % 9) / 2;
                origin = {x + (random.unit() - 0.5), y + (random.unit() - 0.5),
                          i % 2 == 0 ? 3.0 : -1.0};
                direction = Vec3d(x, y, i % 4 < 2 ? 0.0 : 1.5) - origin;
                if (i % 7 == 0)
                    direction = {0, 0, origin.z() > 0 ? -1.0 : 1.0};
            }
            const std::vector<RayHit> all = box_tree_brute_hits(*mesh, origin, direction);
            std::vector<uint32_t> set;
            for (const RayHit& hit : all)
                set.push_back(uint32_t(hit.face));
            const std::optional<RayHit> full = ray_first_hit(*mesh, tree, origin, direction, 1e-6);
            EXPECT_TRUE(same_first_hit(
                ray_first_hit_among(*mesh, tree, origin, direction, 1e-6, set), full))
                << "ray " << i;
            std::reverse(set.begin(), set.end());
            set.push_back(uint32_t(i) % uint32_t(mesh->indices.size()));
            EXPECT_TRUE(same_first_hit(
                ray_first_hit_among(*mesh, tree, origin, direction, 1e-6, set), full))
                << "ray " << i;
            hits += full.has_value();
            ties += all.size() > 1 && all[0].t == all[1].t;
        }
    }
    EXPECT_GT(hits, 1000u);
    EXPECT_GT(ties, 100u);
    const TriangleBoxTree none;
    const std::vector<uint32_t> one = {0};
    EXPECT_FALSE(ray_first_hit_among(soup, none, Vec3d::Zero(), Vec3d::UnitX(), 1e-6, one));
}

// Over axis-aligned faces, where a hit's t rounded to single precision may
// fall below its flat box's entry, and along rays parallel to an axis from
// origins on the planes of box sides (0 * inf in the slab tests), the first
// hit among the hit triangles stays that of the full walk.
TEST(TriangleBoxTree, FirstHitAmongMatchesTheWalkOnFlatFacesAndParallelRays) {
    IndexedMesh solid = test::box({0, 0, 0}, {3, 2, 1});
    for (int k = 1; k < 6; ++k)
        indexed_mesh_merge(solid, test::box({0.3f * float(k), 0.1f, float(k)},
                                            {0.3f * float(k) + 1.7f, 1.9f, float(k) + 0.7f}));
    const TriangleBoxTree tree = build_triangle_box_tree(solid, 0);
    ASSERT_FALSE(tree.child_pairs.empty());
    testing_support::SplitMix random(29);
    size_t hits = 0;
    for (int i = 0; i < 3000; ++i) {
        const Vec3f corner = solid.vertices[size_t(i) % solid.vertices.size()];
        Vec3d origin(random.unit() * 8 - 3, random.unit() * 6 - 2, random.unit() * 10 - 2);
        Vec3d direction(random.unit() - 0.5, random.unit() - 0.5, random.unit() - 0.5);
        if (i % 2 == 0) {
            // Parallel to axis k, on the planes of a corner across the others.
            const int k = i % 3;
            direction = Vec3d::Zero();
            direction[k] = i % 4 < 2 ? 1.0 : -1.0;
            for (int j = 0; j < 3; ++j)
                if (j != k && (i / 3 + j) % 3 != 0)
                    origin[j] = double(corner[j]);
        }
        std::vector<uint32_t> set;
        for (const RayHit& hit : box_tree_brute_hits(solid, origin, direction))
            set.push_back(uint32_t(hit.face));
        const std::optional<RayHit> full = ray_first_hit(solid, tree, origin, direction, 1e-6);
        EXPECT_TRUE(
            same_first_hit(ray_first_hit_among(solid, tree, origin, direction, 1e-6, set), full))
            << "ray " << i;
        hits += full.has_value();
    }
    EXPECT_GT(hits, 500u);
}

TEST(TriangleBoxTree, RadiusQueryEqualsABruteForceScan) {
    const IndexedMesh mesh = box_tree_triangle_soup(200, 3);
    const TriangleBoxTree tree = build_triangle_box_tree(mesh, 0);
    testing_support::SplitMix random(5);
    size_t near = 0;
    for (int i = 0; i < 500; ++i) {
        const Vec3f p(float(random.unit() * 12 - 1), float(random.unit() * 12 - 1),
                      float(random.unit() * 12 - 1));
        const float radius = float(random.unit() * 0.8);
        float nearest = std::numeric_limits<float>::max();
        for (size_t f = 0; f < mesh.indices.size(); ++f)
            nearest = std::min(nearest,
                               (p - closest_point_on_triangle(p, mesh.corner(f, 0),
                                                              mesh.corner(f, 1), mesh.corner(f, 2)))
                                   .squaredNorm());
        const bool expected = nearest < radius * radius;
        near += expected;
        EXPECT_EQ(any_triangle_within(mesh, tree, p, radius * radius), expected) << "point " << i;
    }
    EXPECT_GT(near, 50u);
}

TEST(TriangleBoxTree, RaysStartingOnATriangleOrRunningAlongItMiss) {
    // One triangle in z = 0.
    IndexedMesh mesh;
    mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    mesh.indices = {{0, 1, 2}};
    const TriangleBoxTree tree = build_triangle_box_tree(mesh, 0);
    std::vector<RayHit> hits;
    // t = 0: the origin lies on the triangle.
    EXPECT_FALSE(ray_first_hit(mesh, tree, {0.5, 0.5, 0}, {0, 0, 1}, 1e-6));
    EXPECT_FALSE(ray_all_hits(mesh, tree, {0.5, 0.5, 0}, {0, 0, -1}, hits, 1e-6));
    // Behind the origin.
    EXPECT_FALSE(ray_first_hit(mesh, tree, {0.5, 0.5, 1}, {0, 0, 1}, 1e-6));
    // In the triangle's plane, grazing its edge.
    EXPECT_FALSE(ray_first_hit(mesh, tree, {-1, 0, 0}, {1, 0, 0}, 1e-6));
    const std::optional<RayHit> down = ray_first_hit(mesh, tree, {0.5, 0.25, 1}, {0, 0, -2}, 1e-6);
    ASSERT_TRUE(down);
    EXPECT_FLOAT_EQ(down->t, 0.5f);
    EXPECT_FLOAT_EQ(down->u, 0.25f);
    EXPECT_FLOAT_EQ(down->v, 0.125f);
    // The corner at distance 1 exactly is not within radius 1.
    EXPECT_FALSE(any_triangle_within(mesh, tree, {0, 0, 1}, 1.f));
    EXPECT_TRUE(any_triangle_within(mesh, tree, {0, 0, 1}, 1.0001f));
}

TEST(TriangleBoxTree, EqualHitsGoToTheLeftSubtreeAndAllHitsListsBoth) {
    IndexedMesh mesh;
    mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    mesh.indices = {{0, 1, 2}, {0, 1, 2}};
    const TriangleBoxTree tree = build_triangle_box_tree(mesh, 0);
    const std::optional<RayHit> hit = ray_first_hit(mesh, tree, {0.5, 0.5, 1}, {0, 0, -1}, 1e-6);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->face, tree.nodes[1].item);
    std::vector<RayHit> hits;
    ASSERT_TRUE(ray_all_hits(mesh, tree, {0.5, 0.5, 1}, {0, 0, -1}, hits, 1e-6));
    EXPECT_EQ(hits.size(), 2u);
}

TEST(TriangleBoxTree, EqualExtentsSplitOnXAndZOnlyWhenStrictlyLongest) {
    // Two small triangles, A (index 0) and B (index 1): the split axis decides which
    // one goes left, the one with the smaller centroid on that axis.
    struct SplitCase {
        const char* name;
        Vec3f a, b;
        int64_t left;
    };
    for (const SplitCase& c : {SplitCase{"x and y equal: x", {3, 0, 0}, {0, 3, 0}, 1},
                               SplitCase{"x and z equal: x", {3, 0, 0}, {0, 0, 3}, 1},
                               SplitCase{"y longer than x: y", {3, 0, 0}, {0, 4, 0}, 0},
                               SplitCase{"z strictly longest: z", {0, 0, 4}, {3, 0, 0}, 1}}) {
        IndexedMesh mesh;
        for (const Vec3f& p : {c.a, c.b})
            for (const Vec3f& d : {Vec3f(0, 0, 0), Vec3f(0.1f, 0, 0.1f), Vec3f(0, 0.1f, 0)})
                mesh.vertices.push_back(p + d);
        mesh.indices = {{0, 1, 2}, {3, 4, 5}};
        EXPECT_EQ(build_triangle_box_tree(mesh, 0).nodes[1].item, c.left) << c.name;
    }
}

TEST(TriangleBoxTree, AnEmptyMeshHasNoNodesAndAnswersNothing) {
    const IndexedMesh mesh;
    const TriangleBoxTree tree = build_triangle_box_tree(mesh, 0);
    EXPECT_TRUE(tree.nodes.empty());
    std::vector<RayHit> hits(3);
    EXPECT_FALSE(ray_first_hit(mesh, tree, {0, 0, 0}, {1, 0, 0}, 1e-6));
    EXPECT_FALSE(ray_all_hits(mesh, tree, {0, 0, 0}, {1, 0, 0}, hits, 1e-6));
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(any_triangle_within(mesh, tree, {0, 0, 0}, 1e6f));
}

TEST(TriangleBoxTree, UnitNormalFollowsTheCornerOrder) {
    const IndexedMesh cube = test::cube(2);
    for (size_t f = 0; f < cube.indices.size(); ++f) {
        const Vec3f n = triangle_unit_normal(cube, f);
        const Vec3f centre = (cube.corner(f, 0) + cube.corner(f, 1) + cube.corner(f, 2)) / 3.f;
        EXPECT_NEAR(n.norm(), 1.f, 1e-6f);
        EXPECT_GT(n.dot(centre), 0.f) << "face " << f << " faces outward";
    }
    IndexedMesh flat;
    flat.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    flat.indices = {{0, 1, 2}};
    EXPECT_EQ(triangle_unit_normal(flat, 0), Vec3f::Zero());
}

} // namespace
} // namespace Plyvex
