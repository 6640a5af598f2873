/*
 * Pins the corner arithmetic and the defined flag of the integer, 2D floating-point and 3D boxes,
 * and the clipping of segments against a box. The flag follows from how a box was made:
 * construction from points can leave real corners in a box that still counts as undefined, while
 * including a single point defines it. Including an undefined box changes nothing, and grid
 * alignment leaves such a box alone. Integer boxes round differently from one operation to the
 * next, which the negative and half values bring out.
 */
#include "engine/geometry/BoundingBox.hpp"

#include "engine/geometry/BoundingBox2d.hpp"
#include "engine/geometry/BoundingBox3.hpp"
#include "engine/geometry/SegmentBoxClip.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace Plyvex {
namespace {

TEST(BoundingBox, DefinedFlagDependsOnConstruction) {
    const Points horizontal{{0, 0}, {10, 0}};
    struct Case {
        const char* name;
        BoundingBox box;
        bool defined;
        Point min, max;
    };
    BoundingBox included;
    included.include(Point(4, 4));
    BoundingBox target({1, 1}, {2, 2});
    // The list reaches out to x = 10, but it has no height, so the target must keep its corners.
    target.include_points(horizontal);
    // Construction from a point list needs a positive extent on both axes to set the flag, whereas
    // the extents_of functions set it for a single point. Code that tests defined therefore
    // depends on which of them made the box.
    const Case cases[] = {
        {"points on a horizontal line", BoundingBox(horizontal), false, {0, 0}, {10, 0}},
        {"single point", BoundingBox(Points{{3, 4}}), false, {3, 4}, {3, 4}},
        {"empty list", BoundingBox(Points{}), false, {0, 0}, {0, 0}},
        {"positive extent", BoundingBox(Points{{5, 1}, {0, 7}}), true, {0, 1}, {5, 7}},
        {"one included point", included, true, {4, 4}, {4, 4}},
        {"include_points ignores a flat list", target, true, {1, 1}, {2, 2}},
        {"extents of one flat list", extents_of_point_lists({horizontal}), true, {0, 0}, {10, 0}},
        {"extents of one point", extents_of_point_lists({{}, {{2, 3}}}), true, {2, 3}, {2, 3}},
        {"extents of no lists", extents_of_point_lists({{}, {}}), false, {0, 0}, {0, 0}},
        {"extents of lines", extents_of_lines({{{0, 5}, {3, 5}}}), true, {0, 5}, {3, 5}},
        {"rotated empty", extents_rotated({}, 1.0), false, {0, 0}, {0, 0}},
        {"rotated undefined box", BoundingBox().rotated(0.7), true, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.box.defined, c.defined);
        EXPECT_EQ(c.box.min, c.min);
        EXPECT_EQ(c.box.max, c.max);
    }
}

TEST(BoundingBox, IncludeBoxes) {
    BoundingBox a({0, 0}, {10, 10});
    a.include(BoundingBox());
    EXPECT_EQ(a, BoundingBox({0, 0}, {10, 10}));
    BoundingBox b;
    b.include(a);
    EXPECT_EQ(b, a);
    // The union takes each side separately: x = -5 and y = 20 come from the new box, y = 0 and x =
    // 10 from the old one.
    b.include(BoundingBox({-5, 2}, {3, 20}));
    EXPECT_EQ(b, BoundingBox({-5, 0}, {10, 20}));
}

TEST(BoundingBox, MeasuresAndEdits) {
    // The middle of -3 and 0 is -1.5 and is cut towards zero; rounding down would give -2.
    EXPECT_EQ(BoundingBox({-3, 0}, {0, 1}).midpoint(), Point(-1, 0));
    EXPECT_EQ(BoundingBox({-3, 0}, {0, 1}).extent(), Point(3, 1));

    // Halves round away from zero here, 2.5 to 3 and -2.5 to -3. A negative delta isn't clamped:
    // on a box of zero size it leaves min at 3 and max at -3. Inflating doesn't set the flag.
    for (auto [delta, grow] : {std::pair{2.5, 3}, {-2.5, -3}, {0.4, 0}}) {
        BoundingBox box;
        box.inflate(delta);
        EXPECT_EQ(box.max, Point(grow, grow)) << delta;
        EXPECT_EQ(box.min, Point(-grow, -grow)) << delta;
        EXPECT_FALSE(box.defined);
    }

    BoundingBox scaled({-7, 5}, {9, 11});
    // Scaling cuts towards zero, unlike inflate: -3.5 becomes -3, and 4.5 becomes 4.
    scaled.scale_by(0.5);
    EXPECT_EQ(scaled.min, Point(-3, 2));
    EXPECT_EQ(scaled.max, Point(4, 5));

    // The minimum moves down to a multiple of 10, also below zero: -1 goes to -10, where plain
    // integer division would give 0. A value already on the grid, such as -10, stays.
    for (auto [x, aligned] : {std::pair{-1, -10}, {0, 0}, {9, 0}, {-10, -10}, {-11, -20}}) {
        BoundingBox box({x, x}, {100, 100});
        box.align_min_to_grid({10, 10});
        EXPECT_EQ(box.min, Point(aligned, aligned)) << x;
        EXPECT_EQ(box.max, Point(100, 100));
    }
    BoundingBox undefined(Points{{-1, -1}});
    undefined.align_min_to_grid({10, 10});
    EXPECT_EQ(undefined.min, Point(-1, -1));
}

TEST(BoundingBox, Rotations) {
    // The quarter turn sends (10, 0) to (0, 10) and (0, 20) to (-20, 0), so the old height becomes
    // the width on the negative side.
    const BoundingBox r = BoundingBox({0, 0}, {10, 20}).rotated(std::numbers::pi / 2);
    EXPECT_TRUE(r.defined);
    EXPECT_EQ(r.min, Point(-20, 0));
    EXPECT_EQ(r.max, Point(0, 10));
    const BoundingBox e = extents_rotated({{10, 0}, {0, 5}}, std::numbers::pi);
    EXPECT_EQ(e.min, Point(-10, -5));
    EXPECT_EQ(e.max, Point(0, 0));
}

TEST(BoundingBox2d, DefinedFlagAndGrowth) {
    EXPECT_FALSE(BoundingBox2d(Vec2d(0, 0), Vec2d(1, 0)).defined);
    EXPECT_TRUE(BoundingBox2d(Vec2d(0, 0), Vec2d(1, 1)).defined);
    EXPECT_FALSE(BoundingBox2d(Vec2ds{}).defined);
    // Unlike the integer box, a list of one point gives a defined box here.
    const BoundingBox2d one(Vec2ds{{2, 3}});
    EXPECT_TRUE(one.defined);
    EXPECT_EQ(one.min, Vec2d(2, 3));

    BoundingBox2d b;
    b.include(BoundingBox2d());
    EXPECT_FALSE(b.defined);
    b.merge_point({1, 1});
    b.include(BoundingBox2d(Vec2d(-1, 0), Vec2d(0, 5)));
    EXPECT_EQ(b.min, Vec2d(-1, 0));
    EXPECT_EQ(b.max, Vec2d(1, 5));
    EXPECT_EQ(b.midpoint(), Vec2d(0, 2.5));
    // The delta applies to each side, so the extent of (2, 5) grows by twice 0.5.
    b.inflate(0.5);
    EXPECT_EQ(b.extent(), Vec2d(3, 6));
}

TEST(BoundingBox3, ConstructionAndTransform) {
    try {
        BoundingBox3f box(Vec3fs{});
        FAIL() << "empty list accepted";
    } catch (const InvalidArgument& e) {
        EXPECT_STREQ(e.what(), "Empty point set supplied to BoundingBox3Base constructor");
    }
    // All points share z = 0, and one axis without extent is enough to leave the box undefined.
    const BoundingBox3f flat(Vec3fs{{0, 0, 0}, {1, 1, 0}});
    EXPECT_FALSE(flat.defined);
    const BoundingBox3f solid(Vec3fs{{0, 0, 0}, {1, 2, 3}});
    EXPECT_TRUE(solid.defined);
    EXPECT_EQ(solid.midpoint(), Vec3f(0.5f, 1, 1.5f));
    EXPECT_EQ(solid.extent(), Vec3f(1, 2, 3));

    BoundingBox3d box;
    box.include(Vec3d(1, 1, 1));
    box.include(Vec3d(2, 3, 4));
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    m(0, 0) = -1; // mirror x
    m.topRightCorner<3, 1>() = Vec3d(10, 0, 0);
    // Mirroring swaps the x limits: 1 and 2 become 10 - 1 = 9 and 10 - 2 = 8, so min and max must
    // be found anew from the transformed corners.
    const BoundingBox3d t = box.transformed(m);
    EXPECT_TRUE(t.defined);
    EXPECT_EQ(t.min, Vec3d(8, 1, 1));
    EXPECT_EQ(t.max, Vec3d(9, 3, 4));
    m(2, 2) = 0; // flattens z: undefined even though the source was defined
    EXPECT_FALSE(box.transformed(m).defined);
}

TEST(SegmentBoxClip, LiangBarsky) {
    const BoundingBox2d box(Vec2d(0, 0), Vec2d(10, 10));
    struct Case {
        const char* name;
        Vec2d p, d;
        bool hit;
        double t0, t1;
    };
    // t0 and t1 are fractions of d: from x = -5 with a step of 20, the box is entered at 5/20 =
    // 0.25 and left at 15/20 = 0.75. Running along an edge or touching a corner counts as a hit,
    // and a corner touch gives t0 equal to t1.
    const Case cases[] = {
        {"inside", {1, 1}, {5, 5}, true, 0, 1},
        {"outside to inside", {-10, 5}, {15, 0}, true, 10.0 / 15, 1},
        {"through", {-5, 5}, {20, 0}, true, 0.25, 0.75},
        {"leaving right to left", {5, 5}, {-10, 0}, true, 0, 0.5},
        {"on the left edge", {0, -5}, {0, 20}, true, 0.25, 0.75},
        {"just left of the box", {-1, -5}, {0, 20}, false, 0, 0},
        {"touches a corner", {-5, 5}, {5, 5}, true, 1, 1},
        {"misses above", {-5, 20}, {20, 1}, false, 0, 0},
        {"stops short", {-5, 5}, {4, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value -7 can't come from clipping, so it shows that a miss leaves both outputs
        // untouched.
        double t0 = -7, t1 = -7;
        ASSERT_EQ(clip_segment_to_box(c.p, c.d, box, t0, t1), c.hit);
        EXPECT_DOUBLE_EQ(t0, c.hit ? c.t0 : -7);
        EXPECT_DOUBLE_EQ(t1, c.hit ? c.t1 : -7);
    }

    Vec2d s(-5, 5), e(15, 5);
    // This variant takes two end points and moves them onto the box; on a miss they keep their
    // values.
    ASSERT_TRUE(clip_vec2d_segment_to_box(s, e, box));
    EXPECT_EQ(s, Vec2d(0, 5));
    EXPECT_EQ(e, Vec2d(10, 5));
    Vec2d s2(20, 20), e2(30, 30);
    EXPECT_FALSE(clip_vec2d_segment_to_box(s2, e2, box));
    EXPECT_EQ(s2, Vec2d(20, 20));
}

} // namespace
} // namespace Plyvex
