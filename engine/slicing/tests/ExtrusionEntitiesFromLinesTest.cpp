/*
 * Checks how plain lines and polygons become extrusion entities appended to a collection. Inputs
 * that are too short are dropped, closed ones turn into single-path loops and open ones into
 * paths, with the same role, volume and size on each.
 */
#include "engine/slicing/ExtrusionEntitiesFromLines.hpp"

#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

void expect_path(const ExtrusionPath& path, const Points& points) {
    EXPECT_EQ(path.polyline.points, points);
    EXPECT_EQ(path.role(), ExtrusionRole::Brim);
    EXPECT_EQ(path.mm3_per_mm, 0.1);
    EXPECT_EQ(path.width, 0.5f);
    EXPECT_EQ(path.height, 0.2f);
}

TEST(ExtrusionEntitiesFromLinesTest, ClosedPolylinesBecomeLoopsOpenOnesPathsShortOnesNothing) {
    const Points open{{0, 0}, {10, 0}};
    const Points closed{{0, 0}, {10, 0}, {10, 10}, {0, 0}};
    // Four inputs give two entities: the single point and the empty polyline are skipped, and the
    // order of the rest is kept.
    Polylines polylines{Polyline(Points{{5, 5}}), Polyline(open), Polyline(), Polyline(closed)};
    ExtrusionEntityCollection out;
    extrusion_entities_append_polylines(out.entities, std::move(polylines), ExtrusionRole::Brim,
                                        0.1, 0.5f, 0.2f);
    // The function must empty the source itself; std::move is only a cast.
    EXPECT_TRUE(polylines.empty());
    ASSERT_EQ(out.entities.size(), 2u);
    const auto* path = dynamic_cast<const ExtrusionPath*>(out.entities[0]);
    ASSERT_NE(path, nullptr);
    expect_path(*path, open);
    const auto* loop = dynamic_cast<const ExtrusionLoop*>(out.entities[1]);
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(loop->paths.size(), 1u);
    expect_path(loop->paths[0], closed);
}

// Two points enclose nothing and are dropped. The triangle gets its first point again at the end,
// so three points become a closed path of four.
TEST(ExtrusionEntitiesFromLinesTest, PolygonsOfThreePointsOrMoreBecomeClosedLoops) {
    Polygons polygons{Polygon({{0, 0}, {10, 0}}), Polygon({{0, 0}, {10, 0}, {10, 10}})};
    ExtrusionEntityCollection out;
    extrusion_entities_append_loops(out.entities, std::move(polygons), ExtrusionRole::Brim, 0.1,
                                    0.5f, 0.2f);
    EXPECT_TRUE(polygons.empty());
    ASSERT_EQ(out.entities.size(), 1u);
    const auto* loop = dynamic_cast<const ExtrusionLoop*>(out.entities[0]);
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(loop->paths.size(), 1u);
    expect_path(loop->paths[0], Points{{0, 0}, {10, 0}, {10, 10}, {0, 0}});
}

} // namespace
} // namespace Plyvex
