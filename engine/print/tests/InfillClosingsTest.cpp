#include "engine/print/InfillClosings.hpp"

#include "engine/geometry/ops/OffsetFamilies.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

Polygon square(int32_t x, int32_t y, int32_t size) {
    return Polygon(Points{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}});
}

// Two squares `gap` units apart: the closing joins them under 200.
Polygons pair_apart(int32_t gap) {
    return {square(0, 0, 10000), square(10000 + gap, 0, 10000)};
}

TEST(InfillClosings, KeptClosingIsTheEngineClosingOfItsInput) {
    InfillClosings closings(2);
    const Polygons outlines = pair_apart(150);
    const Polygons expected = grow_then_shrink(outlines, 100.f, 100.f);
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(closings.keep(1, outlines), expected);
    EXPECT_EQ(closings.take(1, outlines), expected);
}

// Whatever was kept, a take answers for its own outlines: another input,
// another layer, a second take of the same layer, or nothing kept at all.
TEST(InfillClosings, TakeAnswersForItsOwnOutlines) {
    const Polygons joined = pair_apart(150);
    const Polygons apart = pair_apart(400);
    const Polygons closed_apart = grow_then_shrink(apart, 100.f, 100.f);
    ASSERT_EQ(closed_apart.size(), 2u);

    InfillClosings closings(3);
    closings.keep(0, joined);
    closings.keep(1, joined);
    EXPECT_EQ(closings.take(0, apart), closed_apart);
    EXPECT_EQ(closings.take(2, apart), closed_apart);
    EXPECT_EQ(closings.take(1, joined).size(), 1u);
    // Layer 1 was handed over: its second take makes the closing again.
    EXPECT_EQ(closings.take(1, apart), closed_apart);
    EXPECT_TRUE(closings.take(0, Polygons()).empty());
}

// A later keep of the same layer replaces the earlier one.
TEST(InfillClosings, LaterKeepReplacesEarlier) {
    const Polygons joined = pair_apart(150);
    const Polygons apart = pair_apart(400);
    InfillClosings closings(1);
    closings.keep(0, joined);
    closings.keep(0, apart);
    EXPECT_EQ(closings.take(0, apart), grow_then_shrink(apart, 100.f, 100.f));
}

} // namespace
} // namespace Plyvex
