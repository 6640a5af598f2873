/*
 * Checks the operations that move the start of a closed extrusion loop, find the nearest place on
 * it or cut off its end, and the sloped variant built from a loop's paths. Most cases begin with
 * the same 40 mm square in two paths, so expected points can be worked out by hand. Splits change
 * the loop in place, and expect_closed then verifies that its paths still join up and its length
 * is kept. Clipping writes to a list chosen by the caller, which may be the loop's own.
 */
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionLoopSloped.hpp"
#include "engine/slicing/tests/ExtrusionPathFixture.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace Plyvex {
namespace {

using testing_support::mm;

using test::extrusion_path;

// A 10 mm square from (0, 0), counter-clockwise, in two paths.
ExtrusionLoop two_path_square(ExtrusionRole first_role = ExtrusionRole::OuterWall) {
    // The first path covers the bottom and right sides, the second the top and left, 20 mm each.
    // Only the first takes the given role, so a test can make half the loop an overhang and leave
    // the other half a normal wall.
    ExtrusionPaths paths;
    paths.push_back(extrusion_path(first_role, {{0, 0}, {10 * mm, 0}, {10 * mm, 10 * mm}}, 0.05));
    paths.push_back(
        extrusion_path(ExtrusionRole::OuterWall, {{10 * mm, 10 * mm}, {0, 10 * mm}, {0, 0}}, 0.05));
    return ExtrusionLoop(std::move(paths), 0);
}

// The loop stays closed and keeps its length.
void expect_closed(const ExtrusionLoop& loop, double length) {
    ASSERT_FALSE(loop.paths.empty());
    for (size_t i = 0; i < loop.paths.size(); ++i) {
        // The modulo makes the last path's successor the first one, so the closing joint is
        // checked as well; a single path is compared with itself.
        const auto& next = loop.paths[(i + 1) % loop.paths.size()];
        EXPECT_EQ(loop.paths[i].last_point(), next.first_point()) << "path " << i;
    }
    // Cut points are rounded to whole units, so the length may shift by a unit or two.
    EXPECT_NEAR(loop.length(), length, 2.0);
}

TEST(ExtrusionLoopEdit, SplitAtVertex) {
    ExtrusionLoop loop = two_path_square();
    EXPECT_FALSE(loop.split_at_vertex({5, 5}, 0));
    EXPECT_EQ(loop.paths.size(), 2u);

    EXPECT_TRUE(loop.split_at_vertex({0, 10 * mm}, 0));
    EXPECT_EQ(loop.first_point(), (Point{0, 10 * mm}));
    // The vertex lies inside the second path, which is cut in two there: two halves and the
    // untouched first path make three.
    EXPECT_EQ(loop.paths.size(), 3u);
    expect_closed(loop, 40.0 * mm);

    ExtrusionLoop near = two_path_square();
    // The vertex (10 mm, 0) is about 7.6 units away, the root of 49 + 9, which is over the
    // tolerance of 5. The next point is exactly 5 away, within 10, and the loop then starts at the
    // vertex, not at the point asked for.
    EXPECT_FALSE(near.split_at_vertex({10 * mm + 7, 3}, 5));
    EXPECT_TRUE(near.split_at_vertex({10 * mm + 3, 4}, 10));
    EXPECT_EQ(near.first_point(), (Point{10 * mm, 0}));
    expect_closed(near, 40.0 * mm);

    ExtrusionPaths one;
    one.push_back(
        extrusion_path(ExtrusionRole::InnerWall, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 0.05));
    ExtrusionLoop single(std::move(one), 0);
    EXPECT_TRUE(single.split_at_vertex({10, 0}, 0));
    // With one path the two pieces are joined again across the old start, so (0, 0) becomes an
    // inner point and (10, 0) stands at both ends.
    EXPECT_EQ(single.paths[0].polyline.points, (Points{{10, 0}, {10, 10}, {0, 0}, {10, 0}}));
    EXPECT_TRUE(single.split_at_vertex({10, 0}, 0)) << "a split at the start changes nothing";
    EXPECT_EQ(single.paths[0].polyline.points.front(), (Point{10, 0}));
}

TEST(ExtrusionLoopEdit, ClosestPathPoint) {
    const ExtrusionLoop loop = two_path_square(ExtrusionRole::OverhangWall);
    // Nearest to the bottom side, in the first path's first segment.
    std::optional<ClosestPathPoint> near = loop.closest_path_point({3 * mm, -7}, false);
    ASSERT_TRUE(near);
    EXPECT_EQ(near->path_idx, 0u);
    EXPECT_EQ(near->segment_idx, 0u);
    EXPECT_EQ(near->foot_pt, (Point{3 * mm, 0}));
    // The corner (0, 0) ends the second path and starts the first: first wins.
    near = loop.closest_path_point({-5, -5}, false);
    EXPECT_EQ(near->path_idx, 0u);
    // Preferring non-overhang paths moves to the nearest place of the second.
    near = loop.closest_path_point({3 * mm, 2}, true);
    // The bottom side is only 2 units away but belongs to the overhang path. On the second path
    // the left side is 3 mm away and the top almost 10 mm, so the left side, segment 1, wins with
    // the foot (0, 2).
    EXPECT_EQ(near->path_idx, 1u);
    EXPECT_EQ(near->segment_idx, 1u);
    EXPECT_EQ(near->foot_pt, (Point{0, 2}));
    // With overhangs only, the preference has nothing to choose from.
    ExtrusionPaths overhangs;
    overhangs.push_back(
        extrusion_path(ExtrusionRole::Bridge, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 0.05));
    EXPECT_EQ(ExtrusionLoop(std::move(overhangs), 0).closest_path_point({5, -3}, true)->foot_pt,
              (Point{5, 0}));
    EXPECT_FALSE(ExtrusionLoop(ExtrusionPaths(), 0).closest_path_point({0, 0}, false));
}

TEST(ExtrusionLoopEdit, SplitAtPoint) {
    ExtrusionLoop loop = two_path_square();
    // The foot (5 mm, 0) is 5 mm from either corner, well beyond the snap distance of 1000 units,
    // so the segment itself is cut there.
    loop.split_at_point({5 * mm, -100}, false, 1000);
    EXPECT_EQ(loop.first_point(), (Point{5 * mm, 0}));
    expect_closed(loop, 40.0 * mm);
    for (const ExtrusionPath& p : loop.paths) {
        // Both pieces of a cut path must inherit its flow and width.
        EXPECT_EQ(p.mm3_per_mm, 0.05);
        EXPECT_EQ(p.width, 0.45f);
    }

    // Near a vertex the split snaps to it.
    ExtrusionLoop snapped = two_path_square();
    // The bottom side is nearest, 300 units away. The foot on it lies 500 units before the corner,
    // within the 1000 allowed.
    snapped.split_at_point({10 * mm - 500, 300}, false, 1000);
    EXPECT_EQ(snapped.first_point(), (Point{10 * mm, 0}));
    expect_closed(snapped, 40.0 * mm);

    // A bridge path is avoided when another path exists.
    ExtrusionLoop bridged = two_path_square(ExtrusionRole::Bridge);
    bridged.split_at_point({5 * mm, 5000}, true, 1000);
    // The bottom side is a bridge, so the left side 5 mm away is used. Its foot is 5000 units from
    // the corner (0, 0), too far to snap.
    EXPECT_EQ(bridged.first_point(), (Point{0, 5000}));
    expect_closed(bridged, 40.0 * mm);

    ExtrusionLoop empty(ExtrusionPaths(), 0);
    empty.split_at_point({0, 0}, false, 1000);
    EXPECT_TRUE(empty.paths.empty());
}

TEST(ExtrusionLoopEdit, ClipEnd) {
    ExtrusionLoop loop = two_path_square();
    ExtrusionPaths out;
    loop.clip_end(15 * mm, out);
    ASSERT_EQ(out.size(), 2u);
    // The 15 mm are taken from the loop's end backwards: all 10 mm of the left side and 5 mm of
    // the top.
    EXPECT_EQ(out[1].last_point(), (Point{5 * mm, 10 * mm}));
    EXPECT_EQ(loop.paths[1].last_point(), (Point{0, 0})) << "the loop itself is untouched";

    loop.clip_end(25 * mm, out);
    // The second path's 20 mm go entirely, then 5 mm of the right side. A size of 1 also shows
    // that the earlier contents of out are replaced, not added to.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].last_point(), (Point{10 * mm, 5 * mm}));

    // Clipping more than the 40 mm there are leaves nothing.
    loop.clip_end(50 * mm, out);
    EXPECT_TRUE(out.empty());

    // Source and destination are the same list here, so clip_end must not empty its output before
    // it has read the paths.
    loop.clip_end(5 * mm, loop.paths);
    EXPECT_EQ(loop.paths[1].last_point(), (Point{0, 5 * mm}));
}

TEST(ExtrusionLoopSloped, RisingStartAndFinishingPass) {
    const ExtrusionLoop base = two_path_square();
    // The arguments after the paths are the seam gap, the slope length in millimetres, the longest
    // piece in scaled units, the ratio the slope starts from and the loop role.
    const ExtrusionLoopSloped sloped(base.paths, 0, 5.0, 1.0 * mm, 0.5, 1);
    ASSERT_EQ(sloped.starts.size(), 1u);
    const ExtrusionPathSloped& start = sloped.starts[0];
    // Nine points make eight pieces, 0.625 mm long on average.
    EXPECT_EQ(start.polyline.points.size(), 9u) << "5 mm in pieces of at most 1 mm";
    EXPECT_EQ(start.slope_begin, (std::pair<double, double>{0.5, 0.5}));
    EXPECT_EQ(start.slope_end, (std::pair<double, double>{1.0, 1.0}));
    ASSERT_EQ(sloped.ends.size(), 1u);
    EXPECT_EQ(sloped.ends[0].slope_begin, (std::pair<double, double>{1.0, 0.5}));
    EXPECT_EQ(sloped.ends[0].slope_end, (std::pair<double, double>{1.0, 0.0}));
    EXPECT_EQ(sloped.paths.size(), 2u);
    EXPECT_EQ(sloped.paths[0].first_point(), (Point{5 * mm, 0}));
    // One rising start, two unsloped paths and one finishing pass.
    EXPECT_EQ(sloped.all_paths().size(), 4u);
    EXPECT_NEAR(sloped.length(), 35.0 * mm, 2.0) << "loop operations see the unsloped part";

    std::unique_ptr<ExtrusionEntity> copy(sloped.clone());
    // A clone is cut down to a plain loop of the middle paths, so the first cast has to fail and
    // the second to succeed.
    EXPECT_EQ(dynamic_cast<ExtrusionLoopSloped*>(copy.get()), nullptr);
    EXPECT_EQ(dynamic_cast<ExtrusionLoop&>(*copy).paths.size(), 2u);

    // A seam gap leaves the end of the finishing pass open.
    const ExtrusionLoopSloped gapped(base.paths, 1.0 * mm, 5.0, 1.0 * mm, 0.5, 1);
    ASSERT_EQ(gapped.ends.size(), 1u);
    EXPECT_NEAR(gapped.ends[0].length(), 4.0 * mm, 2.0);
    // The 1 mm gap stops the pass after 4 of 5 mm. By then a rise from 0.5 to 1 has reached 0.9,
    // which leaves 0.1.
    EXPECT_NEAR(gapped.ends[0].slope_end.second, 1 - 0.9, 1e-12);

    // A slope over more than one path rises across both.
    const ExtrusionLoopSloped long_slope(base.paths, 0, 25.0, 10.0 * mm, 0.0, 0);
    ASSERT_EQ(long_slope.starts.size(), 2u);
    // The first path uses 20 of the slope's 25 mm, so it ends at 20 / 25 = 0.8. The remaining 5 mm
    // come from the second path, whose other 15 mm are the one unsloped path left.
    EXPECT_NEAR(long_slope.starts[0].slope_end.first, 0.8, 1e-12);
    EXPECT_EQ(long_slope.starts[1].slope_end.first, 1.0);
    EXPECT_EQ(long_slope.paths.size(), 1u);
}

} // namespace
} // namespace Plyvex
