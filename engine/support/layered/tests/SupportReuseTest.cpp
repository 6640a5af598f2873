// What the support toolpath stage reuses between support heights must be
// exactly what it would have made again: filler lines and outline offsets.

#include "engine/fill/Fill.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/SurfaceType.hpp"
#include "engine/support/layered/OutlineOffsetCache.hpp"
#include "engine/support/layered/SupportFillCache.hpp"
#include "engine/support/layered/SupportFills.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Plyvex::support_test {
namespace {

Polygon reversed(Polygon p) {
    std::reverse(p.points.begin(), p.points.end());
    return p;
}

// A 10 mm square with a 4 mm hole.
ExPolygon framed_square() {
    return ExPolygon(rect(0, 0, 10, 10).contour, {reversed(rect(3, 3, 7, 7).contour)});
}

// An L of two overlapping bars, a nearly touching square and a square with a
// hole: the closing merges, keeps apart and keeps holes.
Polygons support_area() {
    return {rect(0, 0, 12, 2).contour, rect(0, 1, 2, 9).contour, rect(2.00005, 3, 6, 7).contour,
            rect(20, 0, 30, 10).contour, reversed(rect(23, 3, 27, 7).contour)};
}

std::unique_ptr<Fill> support_filler(InfillPattern pattern, float angle) {
    std::unique_ptr<Fill> filler = Fill::create_for_pattern(pattern);
    filler->spacing = 0.45;
    filler->angle = angle;
    filler->bounding_box = BoundingBox(Point(-100 * mm, -100 * mm), Point(100 * mm, 100 * mm));
    return filler;
}

TEST(SupportFillCache, KeptLinesAreTheFillersOwn) {
    struct Case {
        const char* name;
        InfillPattern pattern;
        float density;
        float angle;
    };
    const Case cases[] = {
        {"sparse zig-zag", ipZigZag, 0.3f, 0.f},
        // Solid: the filler fits its spacing to the region, which a hit must
        // leave behind as well.
        {"solid zig-zag", ipZigZag, 1.f, 0.785398f},
        {"support base", ipSupportBase, 0.3f, 0.f},
        {"concentric, never kept", ipConcentric, 0.3f, 0.f},
    };
    const ExPolygon regions[] = {framed_square(), rect(0, 0, 3.3, 17.1)};
    for (const Case& c : cases) {
        SupportFillCache cache;
        const InfillParams params = support_infill_params(c.density);
        for (const ExPolygon& region : regions) {
            std::unique_ptr<Fill> direct = support_filler(c.pattern, c.angle);
            const Polylines expected =
                direct->generate_paths(Surface(SurfaceType::Internal, region), params);
            ASSERT_FALSE(expected.empty()) << c.name;
            for (int round = 0; round < 2; ++round) {
                std::unique_ptr<Fill> filler = support_filler(c.pattern, c.angle);
                EXPECT_EQ(cache.generate(*filler, region, params), expected)
                    << c.name << ", round " << round;
                EXPECT_EQ(filler->spacing, direct->spacing) << c.name << ", round " << round;
            }
        }
        // The same region at another angle or density is drawn anew.
        std::unique_ptr<Fill> turned = support_filler(c.pattern, c.angle + 1.f);
        std::unique_ptr<Fill> fresh = support_filler(c.pattern, c.angle + 1.f);
        EXPECT_EQ(cache.generate(*turned, regions[0], params),
                  fresh->generate_paths(Surface(SurfaceType::Internal, regions[0]), params))
            << c.name;
        const InfillParams thinner = support_infill_params(c.density / 2);
        std::unique_ptr<Fill> sparse = support_filler(c.pattern, c.angle);
        fresh = support_filler(c.pattern, c.angle);
        EXPECT_EQ(cache.generate(*sparse, regions[0], thinner),
                  fresh->generate_paths(Surface(SurfaceType::Internal, regions[0]), thinner))
            << c.name;
    }
}

TEST(OutlineOffsetCache, ResultsEqualTheOffsetFamilies) {
    OutlineOffsetCache cache;
    const Polygons area = support_area();
    // Outlines met before (second round) and the same outlines with another
    // distance must both come out as computed afresh.
    for (int round = 0; round < 2; ++round) {
        for (const float d2 : {100.f, 225100.f})
            EXPECT_EQ(cache.grow_then_shrink(area, 100.f, d2),
                      grow_then_shrink_expolygons(area, 100.f, d2))
                << "round " << round << ", shrink " << d2;
    }
    EXPECT_TRUE(cache.grow_then_shrink({}, 100.f, 100.f).empty());
}

TEST(OutlineOffsetCache, SheathFillEqualsTheUncachedFill) {
    // The whole sheath road (closing, loops, inner fill) with both caches
    // against the plain road, twice so that the second run hits.
    const Flow flow(0.45f, 0.2f, Flow::spacing(0.45f, 0.2f), 0.4f, false);
    const Polygons area = support_area();
    SupportFillCache cache;
    for (const bool sheath : {false, true})
        for (int round = 0; round < 2; ++round) {
            ExtrusionEntityCollection plain, reused;
            std::unique_ptr<Fill> a = support_filler(ipZigZag, 0.f);
            std::unique_ptr<Fill> b = support_filler(ipZigZag, 0.f);
            fill_support_regions_with_sheath(plain.entities, area, *a, 0.3f, ExtrusionRole::Support,
                                             flow, sheath, false, false);
            fill_support_regions_with_sheath(reused.entities, area, *b, 0.3f,
                                             ExtrusionRole::Support, flow, sheath, false, false,
                                             &cache);
            ASSERT_FALSE(plain.entities.empty());
            EXPECT_EQ(reused.as_polylines(), plain.as_polylines())
                << "sheath " << sheath << ", round " << round;
        }
}

} // namespace
} // namespace Plyvex::support_test
