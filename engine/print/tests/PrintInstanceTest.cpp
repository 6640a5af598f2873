/*
 * Checks that a placement's shift is given relative to the plate origin, which is converted from
 * mm to integer units and subtracted, and that asking without a print throws.
 */
#include "engine/print/Print.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

TEST(PrintInstance, ShiftRelativeToPlate) {
    struct Case {
        Vec3d origin;
        Point shift;
        Point expected;
    };
    // In the first row 0.5 and 0.25 mm are 500000 and 250000 units, which leaves 500000 and 750000
    // of the shift; the origin's z of 7 plays no part.
    const Case cases[] = {
        {{0.5, 0.25, 7}, {1000000, 1000000}, {500000, 750000}},
        {{0, 0, 0}, {-3, 4}, {-3, 4}},
        // Quotients truncate toward zero: -1.5 units is -1.
        {{-0.0000015, 0.0000029, 0}, {0, 0}, {1, -2}},
        // 8.2 / 1e-6 is 8200000 where 8.2 * 1e6 would give 8199999.
        {{8.2, 1.000001, 0}, {8200000, 1000001}, {0, 0}},
    };
    for (const Case& c : cases) {
        Print print;
        print.set_plate_origin(c.origin);
        auto* object = new PrintObject(&print);
        print.objects().push_back(object);
        object->instances().push_back({object, nullptr, c.shift});
        object->instances().push_back({object, nullptr, c.shift + Point(10, 20)});
        EXPECT_EQ(object->instances()[0].shift_relative_to_plate(), c.expected);
        EXPECT_EQ(object->instance_shifts_relative_to_plate(),
                  (Points{c.expected, c.expected + Point(10, 20)}));
    }
}

TEST(PrintInstance, WithoutAPrintThereIsNoPlate) {
    // There are two ways to lack a print: this placement has no print object, and the orphan below
    // has one that belongs to no print.
    const PrintInstance detached{nullptr, nullptr, {1, 2}};
    EXPECT_THROW(detached.shift_relative_to_plate(), RuntimeError);
    PrintObject orphan(nullptr);
    orphan.instances().push_back({&orphan, nullptr, {1, 2}});
    EXPECT_THROW(orphan.instance_shifts_relative_to_plate(), RuntimeError);
    EXPECT_EQ(Print().plate_origin(), Vec3d::Zero());
}

} // namespace
} // namespace Plyvex
