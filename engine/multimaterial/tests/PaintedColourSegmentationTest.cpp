// The whole painted colour segmentation of an object: side painting, top and
// bottom painting, width limits, threads and cancellation.

#include "engine/multimaterial/PaintedColourSegmentation.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/multimaterial/tests/PaintedObjectFixture.hpp"
#include "engine/multimaterial/tests/PaintedPrism.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace Plyvex {
namespace {

using test::mm;
using test::net_area_of;

constexpr double square_mm = 1e12;

// A painted box of `layers` layers.
struct SegmentedBox : test::PaintedObject {
    void make(const test::PaintedPrism& prism, size_t colours, size_t layers) {
        PaintedObject::make(prism.mesh, prism.paint, colours, layers);
    }
};

double area_mm2(const ExPolygons& areas) {
    return net_area_of(areas) / square_mm;
}

TEST_F(SegmentedBox, HeightBandsSplitAtTheMidPlane) {
    make(test::painted_prism({0, 10}, {0, 5, 10}, [](const Vec3f& m) { return m.z() < 5 ? 1 : 2; }),
         2, 50);
    const ColorSegmentsByLayer result = segment();
    ASSERT_EQ(result.size(), 50u);
    double first = 0, second = 0;
    for (size_t i = 0; i < result.size(); ++i) {
        ASSERT_EQ(result[i].size(), 2u);
        first += area_mm2(result[i][0]);
        second += area_mm2(result[i][1]);
        // One colour takes the whole layer input.
        EXPECT_NEAR(area_mm2(result[i][0]) + area_mm2(result[i][1]), 100, 0.5) << i;
        if (i < 24) {
            EXPECT_NEAR(area_mm2(result[i][0]), 100, 0.5) << i;
        } else if (i > 25) {
            EXPECT_NEAR(area_mm2(result[i][1]), 100, 0.5) << i;
        }
    }
    EXPECT_NEAR(first, second, 0.01 * (first + second));
    EXPECT_EQ(result, segment(1));
}

TEST_F(SegmentedBox, SidesPaintedLeftAndRightShareEveryLayer) {
    make(test::painted_prism({0, 5, 10}, {0, 10}, [](const Vec3f& m) { return m.x() < 5 ? 1 : 2; }),
         2, 50);
    const ColorSegmentsByLayer result = segment();
    ASSERT_EQ(result.size(), 50u);
    for (size_t i = 0; i < result.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(area_mm2(result[i][0]), 50, 0.5);
        EXPECT_NEAR(area_mm2(result[i][1]), 50, 0.5);
        EXPECT_LT(area_mm2(clip_intersect_expolygons(result[i][0], result[i][1])), 0.01);
    }
    EXPECT_EQ(result, segment(1));
}

// Painted left and right with width limits: away from the top and bottom skin
// every layer keeps a band along its outline, the maximum width on odd
// layers and the interlocking depth on even ones, on any thread count.
TEST_F(SegmentedBox, WidthLimitsLeaveABandAlongTheOutline) {
    make(test::painted_prism({0, 5, 10}, {0, 10}, [](const Vec3f& m) { return m.x() < 5 ? 1 : 2; }),
         2, 50);
    object->config().mmu_segmented_region_max_width.value = 1;
    object->config().mmu_segmented_region_interlocking_depth.value = 2;
    const ColorSegmentsByLayer result = segment();
    ASSERT_EQ(result.size(), 50u);
    // A band of w along a 10 mm square: 100 - (10 - 2w)².
    const auto band = [](double w) { return 100 - (10 - 2 * w) * (10 - 2 * w); };
    for (size_t i = 10; i < 40; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(area_mm2(result[i][0]) + area_mm2(result[i][1]), band(i % 2 == 1 ? 1 : 2), 0.5);
        EXPECT_GT(area_mm2(result[i][0]), 1);
        EXPECT_GT(area_mm2(result[i][1]), 1);
    }
    EXPECT_EQ(result, segment(1));
}

TEST_F(SegmentedBox, NoFilamentsOrNoLayersGiveEmptyRows) {
    make(test::painted_prism({0, 10}, {0, 10}, [](const Vec3f&) { return 1; }), 0, 5);
    const ColorSegmentsByLayer none = segment();
    ASSERT_EQ(none.size(), 5u);
    for (const auto& row : none)
        EXPECT_TRUE(row.empty());
}

TEST_F(SegmentedBox, FilamentsBeyondTheConfiguredRowsAreNotRead) {
    make(test::painted_prism({0, 10}, {0, 2}, [](const Vec3f&) { return 3; }), 3, 10);
    // Three colours but two filament rows: extruder 3 is not segmented.
    print.config().filament_diameter.values = {1.75, 1.75};
    const ColorSegmentsByLayer result = segment();
    ASSERT_EQ(result.size(), 10u);
    for (const auto& row : result) {
        ASSERT_EQ(row.size(), 2u);
        EXPECT_TRUE(row[0].empty() && row[1].empty());
    }
}

TEST_F(SegmentedBox, CancelInAnyPhaseLeavesNoResult) {
    make(test::painted_prism({0, 5, 10}, {0, 5, 10},
                             [](const Vec3f& m) { return m.x() < 5 ? 1 : (m.z() < 5 ? 2 : 3); }),
         3, 20);
    std::atomic<int> calls = 0;
    painted_colour_segmentation(*object, [&] { ++calls; });
    const int total = calls.load();
    ASSERT_GT(total, 100);
    for (int stop : {1, 2, total / 8, total / 4, total / 2, 3 * total / 4, total - 1, total}) {
        SCOPED_TRACE(stop);
        std::atomic<int> seen = 0;
        EXPECT_THROW(painted_colour_segmentation(*object,
                                                 [&] {
                                                     if (++seen >= stop)
                                                         throw CanceledException();
                                                 }),
                     CanceledException);
    }
}

} // namespace
} // namespace Plyvex
