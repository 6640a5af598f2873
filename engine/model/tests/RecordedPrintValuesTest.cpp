/*
 * Records speeds and bed area from a configuration with record_max_print_speed, then reads them
 * back through recorded_speeds and printable_area_polygon, which take no arguments. What is
 * recorded outlives the call, so the order of calls inside a test matters: some expectations hold
 * only because of what an earlier call left behind. Speeds missing from a configuration keep their
 * old slots, the area is replaced by each successful call, and a call that throws changes neither.
 */
#include "engine/model/RecordedPrintValues.hpp"

#include "engine/config/BedShape.hpp"
#include "engine/config/Exception.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/geometry/Polygon.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Plyvex {
namespace {

DynamicPrintConfig speeds_config(const char* support_speed) {
    DynamicPrintConfig config;
    config.set_from_text("inner_wall_speed", "150");
    config.set_from_text("outer_wall_speed", "120");
    config.set_from_text("sparse_infill_speed", "100");
    config.set_from_text("internal_solid_infill_speed", "90");
    config.set_from_text("top_surface_speed", "80");
    config.set_from_text("small_perimeter_speed", "50%");
    // A null support_speed leaves the key out altogether, which is how the tests get an absent
    // slot.
    if (support_speed != nullptr)
        config.set_from_text("support_speed", support_speed);
    return config;
}

TEST(RecordedPrintValuesTest, SpeedsKeepAbsentSlotsButLeaveThemOutOfTheMaximum) {
    const PrintConfig print_config;
    record_max_print_speed(speeds_config("300"), print_config);
    EXPECT_EQ(recorded_speeds(), (RecordedSpeeds{{150, 120, 100, 90, 80, 300, 0}, 300}));

    // With support_speed absent its slot still shows 300 from the call above, but the maximum
    // covers only speeds present in this configuration: 120, from the outer wall.
    DynamicPrintConfig slower = speeds_config(nullptr);
    slower.set_from_text("inner_wall_speed", "60");
    record_max_print_speed(slower, print_config);
    EXPECT_EQ(recorded_speeds(), (RecordedSpeeds{{60, 120, 100, 90, 80, 300, 0}, 120}));

    record_max_print_speed(DynamicPrintConfig(), print_config);
    EXPECT_EQ(recorded_speeds(), (RecordedSpeeds{{60, 120, 100, 90, 80, 300, 0}, 0}));
}

TEST(RecordedPrintValuesTest, UsableBedIsTheOutlineMinusRoundedExclusionZones) {
    DynamicPrintConfig config;
    config.set_from_text("printable_area", "0x0,200x0,200x200,0x200");
    PrintConfig print_config;

    print_config.bed_exclude_area.values = {};
    record_max_print_speed(config, print_config);
    EXPECT_EQ(printable_area_polygon(), bed_shape_points(config));

    // Corners round to the nearest unit (50000001 where truncation gives 50000000); the
    // two points after the first zone form no zone.
    print_config.bed_exclude_area.values = {{0, 0},  {50.0000006, 0}, {50.0000006, 20},
                                            {0, 20}, {100, 100},      {150, 150}};
    record_max_print_speed(config, print_config);
    const Polygon usable(printable_area_polygon());
    // One unit of the text becomes 1e6 grid units, so areas scale by 1e12: 200 x 200 less a zone
    // of 50.000001 x 20.
    EXPECT_DOUBLE_EQ(usable.signed_area(), 40000e12 - 50.000001 * 20 * 1e12);
    EXPECT_NE(std::find(usable.points.begin(), usable.points.end(), Point(50000001, 20000000)),
              usable.points.end());

    DynamicPrintConfig centred;
    centred.put_owned_option("center",
                             std::make_unique<ConfigOptionPoint>(Eigen::Vector2d(100, 100)));
    record_max_print_speed(centred, print_config);
    EXPECT_EQ(printable_area_polygon(), (Points{{100000000, 100000000}}));
    // Unlike the speed slots, the area is not carried over: a configuration with neither outline
    // nor center empties it.
    record_max_print_speed(DynamicPrintConfig(), print_config);
    EXPECT_TRUE(printable_area_polygon().empty());
}

TEST(RecordedPrintValuesTest, CoordinateOffTheGridChangesNothing) {
    DynamicPrintConfig config = speeds_config("300");
    config.set_from_text("printable_area", "0x0,200x0,200x200,0x200");
    const PrintConfig print_config;
    record_max_print_speed(config, print_config);
    const RecordedSpeeds speeds = recorded_speeds();
    const Points area = printable_area_polygon();

    DynamicPrintConfig huge = speeds_config("10");
    // 2148 scales to 2,148,000,000, just above 2,147,483,647, the largest signed 32-bit value.
    huge.set_from_text("printable_area", "0x0,2148x0,2148x200,0x200");
    EXPECT_THROW(record_max_print_speed(huge, print_config), ConfigurationError);
    // The speed of 10 was valid, yet it is not recorded either, so the coordinates have to be
    // checked before anything is stored.
    EXPECT_EQ(recorded_speeds(), speeds);
    EXPECT_EQ(printable_area_polygon(), area);
}

} // namespace
} // namespace Plyvex
