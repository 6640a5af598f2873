/*
 * Checks how a third coordinate travels through clipping: input vertices keep their z, and a
 * callback may set it on points created where edges cross. Most runs intersect two overlapping
 * diamonds through a shared helper, so the expected vertices are the same each time. Other tests
 * call the crossing hook directly, make the callback throw, and flatten a tree back into paths.
 */
#include "engine/geometry/clipper/ClipperZ.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace Plyvex::ClipperLib_Z {

namespace {

// All four corners carry the same z, so the z of a result vertex tells which diamond it came from.
ZPath diamond(int32_t dx, int32_t z) {
    return {{dx, 10, z}, {dx + 10, 0, z}, {dx + 20, 10, z}, {dx + 10, 20, z}};
}

ZPaths intersect_diamonds(const ZCrossingCallback& callback, bool& ok) {
    Clipper c;
    c.crossing_callback = callback;
    c.AddPath(diamond(0, 5), PathRole::Subject, true);
    c.AddPath(diamond(10, 7), PathRole::Clip, true);
    // Filled beforehand so that a run, failed or not, can be seen to replace the old contents.
    ZPaths out{{{1, 1, 1}}};
    ok = c.execute_to_paths(ClipType::Intersection, out, FillRule::NonZero, FillRule::NonZero);
    return out;
}

int32_t z_at(const ZPath& path, int32_t x, int32_t y) {
    const auto it = std::find_if(path.begin(), path.end(),
                                 [&](const ZPoint& p) { return p.x == x && p.y == y; });
    EXPECT_NE(it, path.end()) << x << "," << y;
    // The EXPECT does not stop the helper, so a missing point returns -1 instead of reading past
    // the end.
    return it == path.end() ? -1 : it->z;
}

} // namespace

// The diamonds are centred on (10,10) and (20,10) and overlap in a smaller one with diagonals of
// 10, hence the area 10 * 10 / 2 = 50. Its left corner belongs to the clip (z 7) and its right
// corner to the subject (z 5). The corners (15,5) and (15,15) are crossings, whose z stays 0
// without a callback.
TEST(ClipperZ, DiamondCarriesInputZAndAsksForCrossings) {
    struct Case {
        ZCrossingCallback callback;
        int32_t crossing_z;
    };
    const Case cases[] = {
        {nullptr, 0},
        {[](const ZPoint&, const ZPoint&, const ZPoint&, const ZPoint&, ZPoint& p) { p.z = 42; },
         42},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const ZPaths out = intersect_diamonds(c.callback, ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].size(), 4u);
        EXPECT_EQ(z_at(out[0], 10, 10), 7);
        EXPECT_EQ(z_at(out[0], 20, 10), 5);
        EXPECT_EQ(z_at(out[0], 15, 5), c.crossing_z);
        EXPECT_EQ(z_at(out[0], 15, 15), c.crossing_z);
        EXPECT_DOUBLE_EQ(path_signed_area(out[0]), 50.0);
    }
}

TEST(ClipperZ, ThrowingCallbackFailsTheRun) {
    bool ok = true;
    const ZPaths out =
        intersect_diamonds([](const ZPoint&, const ZPoint&, const ZPoint&, const ZPoint&,
                              ZPoint&) { throw std::runtime_error("caller gave up"); },
                           ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(out.empty());

    // Throws a plain int this time: exceptions not derived from std::exception must also end in a
    // false return and an empty tree.
    Clipper c;
    c.crossing_callback = [](const ZPoint&, const ZPoint&, const ZPoint&, const ZPoint&, ZPoint&) {
        throw 1;
    };
    c.AddPath(diamond(0, 5), PathRole::Subject, true);
    c.AddPath(diamond(10, 7), PathRole::Clip, true);
    PolyTree tree;
    EXPECT_FALSE(
        c.execute_to_tree(ClipType::Intersection, tree, FillRule::NonZero, FillRule::NonZero));
    EXPECT_TRUE(tree.children.empty());
}

TEST(ClipperZ, CrossingHookSkipsPointsWithZOrAtEndPoints) {
    int calls = 0;
    const ZCrossingCallback count = [&](const ZPoint&, const ZPoint&, const ZPoint&, const ZPoint&,
                                        ZPoint&) { ++calls; };
    const ZPoint a{0, 0, 0}, b{10, 10, 0}, c{0, 10, 0}, d{10, 0, 0};
    ZPoint p{5, 5, 0};
    ZPointTraits::assign_crossing_z(count, p, a, b, c, d);
    EXPECT_EQ(calls, 1);
    // Equals the end b in x, y and z, so it is no new point and the callback is not asked.
    ZPoint at_end{10, 10, 0};
    ZPointTraits::assign_crossing_z(count, at_end, a, b, c, d);
    EXPECT_EQ(calls, 1);
    ZPoint near_end{10, 10, 0};
    // The edge now ends in z 3, so the point matches that end in x and y only and the callback is
    // asked.
    ZPointTraits::assign_crossing_z(count, near_end, a, ZPoint{10, 10, 3}, c, d);
    EXPECT_EQ(calls, 2);
    // A z other than 0 counts as already set and is left alone.
    ZPoint has_z{5, 5, 1};
    ZPointTraits::assign_crossing_z(count, has_z, a, b, c, d);
    EXPECT_EQ(calls, 2);
}

TEST(ClipperZ, AddsCompareZAndTreesFlattenInPreOrder) {
    Clipper c;
    EXPECT_TRUE(
        c.AddPath({{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 0, 2}}, PathRole::Subject, true));
    EXPECT_FALSE(c.AddPath({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, PathRole::Subject, true));
    EXPECT_FALSE(c.AddPaths({}, PathRole::Subject, true));
    // Returns false because neither path is usable: one has a single point, the other the same
    // point twice.
    EXPECT_FALSE(c.AddPaths({{{1, 1, 1}}, {{2, 2, 2}, {2, 2, 2}}}, PathRole::Subject, true));

    // Outer square, its hole, an island in the hole.
    Clipper u;
    // The hole runs clockwise, so under the non-zero rule its winding is 1 - 1 = 0, and the island
    // inside it is back at 1.
    const ZPaths nested{{{0, 0, 1}, {100, 0, 1}, {100, 100, 1}, {0, 100, 1}},
                        {{20, 20, 2}, {20, 80, 2}, {80, 80, 2}, {80, 20, 2}},
                        {{40, 40, 3}, {60, 40, 3}, {60, 60, 3}, {40, 60, 3}}};
    EXPECT_TRUE(u.AddPaths(nested, PathRole::Subject, true));
    PolyTree tree;
    ASSERT_TRUE(u.execute_to_tree(ClipType::Union, tree, FillRule::NonZero, FillRule::NonZero));
    ZPaths flat{{{9, 9, 9}}};
    flatten_polytree_to_paths(tree, flat);
    ASSERT_EQ(flat.size(), 3u);
    // Each ring has its own z, so 1, 2, 3 proves that parents come before their children.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(flat[i].front().z, int32_t(i + 1));
    flatten_polytree_to_paths(PolyTree(), flat);
    EXPECT_TRUE(flat.empty());
}

} // namespace Plyvex::ClipperLib_Z
