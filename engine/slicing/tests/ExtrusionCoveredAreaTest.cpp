/*
 * Checks the polygons that extrusions report as the area they cover, swept either by their width
 * or by their spacing. Single paths are measured against worked widths, then chains, loops and
 * nested collections must append one polygon for each path, in order. A flat path whose spacing
 * would be negative must throw, also from inside a collection.
 */
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/FlowErrors.hpp"
#include "engine/slicing/tests/AreaSums.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace Plyvex {
namespace {

using testing_support::mm;

// A straight 10 mm path along x.
ExtrusionPath straight(ExtrusionRole role, float width, float height, int32_t y = 0) {
    ExtrusionPath p(role);
    p.polyline = Polyline({{0, y}, {10 * mm, y}});
    p.width = width;
    p.height = height;
    return p;
}

TEST(ExtrusionCoveredArea, PathSweepsItsWidthOrSpacingWithButtEnds) {
    struct Case {
        const char* name;
        ExtrusionRole role;
        bool by_spacing;
        float epsilon;
        double swept_width; // scaled units
    };
    // The epsilon grows the strip on both sides, so 1000 units add 2000 to the swept width: 450000
    // becomes 452000. The x range checked below stays 0 to 10 mm even then, as the ends are not
    // extended.
    const Case cases[] = {
        {"full width", ExtrusionRole::OuterWall, false, 0, 450000},
        {"full width grown", ExtrusionRole::OuterWall, false, 1000, 452000},
        // 0.45 - 0.2 (1 - pi/4) mm = 407079.6 units, truncated, halved and rounded.
        {"flat spacing", ExtrusionRole::InnerWall, true, 0, 407080},
        {"flat spacing grown", ExtrusionRole::InnerWall, true, 1000, 409080},
        // A bridge is a round strand: width + 0.05 mm, whatever the height.
        {"bridge spacing", ExtrusionRole::Bridge, true, 0, 500000},
        {"overhang spacing", ExtrusionRole::OverhangWall, true, 0, 500000},
    };
    for (const Case& c : cases) {
        const ExtrusionPath p = straight(c.role, 0.45f, 0.2f);
        // A triangle already in the output shows that the call appends and does not clear.
        Polygons out{Polygon{{-5, -5}, {-1, -5}, {-1, -1}}};
        if (c.by_spacing)
            p.covered_area_by_spacing(out, c.epsilon);
        else
            p.covered_area_by_width(out, c.epsilon);
        // Appended after what was there.
        ASSERT_EQ(out.size(), 2u) << c.name;
        EXPECT_EQ(out[0].points.front(), Point(-5, -5)) << c.name;
        const BoundingBox box = out[1].extents();
        EXPECT_EQ(box.min.x, 0) << c.name;
        EXPECT_EQ(box.max.x, 10 * mm) << c.name;
        EXPECT_NEAR(double(box.max.y - box.min.y), c.swept_width, 1) << c.name;
        // The positive sum also requires a counter-clockwise outline. The tolerance is one unit of
        // width over the 10 mm length.
        EXPECT_NEAR(test::signed_area_sum(Polygons{out[1]}), 10.0 * mm * c.swept_width, 10.0 * mm)
            << c.name;
    }
}

// Flat spacing is width - height (1 - pi/4): 0.04 - 0.0429 mm is below zero, so it throws, while
// the width sweep of the same path still works. A bridge gets 0.04 + 0.05 = 0.09 mm.
TEST(ExtrusionCoveredArea, SpacingOfATooNarrowFlatPathThrows) {
    const ExtrusionPath narrow = straight(ExtrusionRole::SparseInfill, 0.04f, 0.2f);
    Polygons out;
    EXPECT_THROW(narrow.covered_area_by_spacing(out, 0), FlowErrorNegativeSpacing);
    narrow.covered_area_by_width(out, 0);
    EXPECT_EQ(out.size(), 1u);
    // The same cross-section as a bridge has a spacing.
    Polygons bridged;
    straight(ExtrusionRole::InternalBridge, 0.04f, 0.2f).covered_area_by_spacing(bridged, 0);
    EXPECT_EQ(bridged.size(), 1u);
    Polygons none;
    // A path without points adds no polygon and does not fail.
    ExtrusionPath(ExtrusionRole::SparseInfill).covered_area_by_width(none, 0);
    EXPECT_TRUE(none.empty());
}

// The five paths lie 5 mm apart in y, in the order a depth-first walk meets them, so the position
// of each polygon tells which path it came from.
TEST(ExtrusionCoveredArea, ChainsLoopsAndCollectionsAppendEveryPathInOrder) {
    ExtrusionMultiPath chain;
    chain.paths.push_back(straight(ExtrusionRole::OuterWall, 0.45f, 0.2f, 0));
    chain.paths.push_back(straight(ExtrusionRole::OuterWall, 0.45f, 0.2f, 5 * mm));
    ExtrusionPaths loop_paths{straight(ExtrusionRole::InnerWall, 0.45f, 0.2f, 10 * mm),
                              straight(ExtrusionRole::InnerWall, 0.45f, 0.2f, 15 * mm)};
    const ExtrusionLoop loop(std::move(loop_paths), 0);

    ExtrusionEntityCollection inner;
    inner.entities.push_back(loop.clone());
    ExtrusionEntityCollection all;
    all.entities.push_back(chain.clone());
    all.entities.push_back(inner.clone());
    all.entities.push_back(straight(ExtrusionRole::Bridge, 0.45f, 0.2f, 20 * mm).clone());

    for (bool by_spacing : {false, true}) {
        Polygons out;
        if (by_spacing)
            all.covered_area_by_spacing(out, 0);
        else
            all.covered_area_by_width(out, 0);
        ASSERT_EQ(out.size(), 5u);
        for (size_t i = 0; i < out.size(); ++i) {
            const BoundingBox box = out[i].extents();
            EXPECT_EQ(box.midpoint().y, int32_t(i) * 5 * mm) << i;
        }
    }

    // A flat member that cannot have a spacing fails the whole collection.
    all.entities.push_back(straight(ExtrusionRole::GapInfill, 0.01f, 0.2f).clone());
    // The added path is 0.01 mm wide, less than the 0.0429 mm its height takes off, and the error
    // passes up through the collection.
    Polygons out;
    EXPECT_THROW(all.covered_area_by_spacing(out, 0), FlowErrorNegativeSpacing);
}

} // namespace
} // namespace Plyvex
