// Widening the layers below overhangs so that no layer overhangs by more
// than the configured angle.

#include "engine/print/OverhangPrintable.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/print/tests/ObjectStackFixture.hpp"
#include "testing/CapturedLog.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Plyvex {
namespace {

using test::clockwise;
using test::mm;
using test::rectangle;
using test::square_at;

struct OverhangPrintable : test::ObjectStack {
    OverhangPrintable() {
        PrintRegionConfig config = region_config();
        config.make_overhang_printable.value = true;
        add_region(config);
        object->config().make_overhang_printable_angle.value = 45;
        object->config().make_overhang_printable_hole_size.value = 0;
    }
    std::string run() {
        testing_support::start_log_capture();
        make_overhang_printable(*object);
        return testing_support::take_log_capture();
    }
    BoundingBox box_of(size_t i) { return extents_of_expolygons(slices_of(i, 0)); }
};

TEST_F(OverhangPrintable, LedgeGetsAStaircaseOfTheAngle) {
    // A 2 mm post under a 10 mm plate on the top layer.
    make_layers(6);
    for (size_t i = 0; i < 5; ++i)
        set_slices(i, 0, {square_at(4 * mm, 4 * mm, 2 * mm)});
    set_slices(5, 0, {square_at(0, 0, 10 * mm)});
    const std::string said = run();
    EXPECT_EQ(said.rfind("Make overhang printable...\nangle 0.785398", 0), 0u) << said;
    EXPECT_NE(said.find("max_dist_from_lower_layer 0.2"), std::string::npos) << said;
    // 45 degrees at 0.2 mm layers: each layer recedes 0.2 mm (less the 100
    // units the layers are merged with).
    for (size_t i = 0; i < 5; ++i) {
        const double recede = double(5 - i) * (200000 - 100);
        EXPECT_NEAR(box_of(i).min.x, recede, 10) << i;
        EXPECT_NEAR(box_of(i).max.x, 10 * mm - recede, 10) << i;
    }
    EXPECT_EQ(slices_of(5, 0), ExPolygons{square_at(0, 0, 10 * mm)});
}

TEST_F(OverhangPrintable, NinetyDegreesChangesNothing) {
    object->config().make_overhang_printable_angle.value = 90;
    make_layers(2);
    set_slices(0, 0, {square_at(4 * mm, 4 * mm, 2 * mm)});
    set_slices(1, 0, {square_at(0, 0, 10 * mm)});
    EXPECT_EQ(run(), "Make overhang printable...\n");
    EXPECT_EQ(slices_of(0, 0), ExPolygons{square_at(4 * mm, 4 * mm, 2 * mm)});
}

TEST_F(OverhangPrintable, OnlyLayersWithAFlaggedRegionWiden) {
    // The flagged region has nothing on layer 0: the pair is skipped even
    // though an unflagged region there has slices.
    PrintRegionConfig plain = region_config();
    add_region(plain);
    make_layers(3);
    set_slices(0, 1, {square_at(4 * mm, 4 * mm, 2 * mm)});
    set_slices(1, 0, {square_at(4 * mm, 4 * mm, 2 * mm)});
    set_slices(2, 0, {square_at(0, 0, 10 * mm)});
    run();
    EXPECT_TRUE(slices_of(0, 0).empty());
    EXPECT_EQ(slices_of(0, 1), ExPolygons{square_at(4 * mm, 4 * mm, 2 * mm)});
    EXPECT_GT(box_of(1).max.x - box_of(1).min.x, 9 * mm);
}

TEST_F(OverhangPrintable, SmallBridgedHolesStayOpen) {
    // A 3 mm² hole in the bottom layer under a solid layer: kept open with a
    // 5 mm² limit, filled with none.
    const int32_t side = 1732051; // sqrt(3) mm
    const ExPolygon holed(rectangle(0, 0, 10 * mm, 10 * mm),
                          {clockwise(rectangle(4 * mm, 4 * mm, 4 * mm + side, 4 * mm + side))});
    for (const double limit : {5., 0.}) {
        object->delete_layers();
        object->config().make_overhang_printable_hole_size.value = limit;
        make_layers(2);
        set_slices(0, 0, {holed});
        set_slices(1, 0, {square_at(0, 0, 10 * mm)});
        run();
        const ExPolygons bottom = slices_of(0, 0);
        ASSERT_EQ(bottom.size(), 1u);
        EXPECT_EQ(bottom[0].holes.size(), limit > 0 ? 1u : 0u) << limit;
    }
}

} // namespace
} // namespace Plyvex
