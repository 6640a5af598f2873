/*
 * Checks when the memo hands back a stored region and when it makes a new one. Comparing the
 * returned handles tells a hit from a miss, while the contents are compared separately with a
 * region constructed directly from the same input. One test varies the input a part at a time, the
 * other fills the memo past its limits.
 */
#include "engine/fill/SweepRegionMemo.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace Plyvex {
namespace {

using test::rectangle_at;
using testing_support::mm;

void expect_same_region(const OffsetSweepRegion& a, const OffsetSweepRegion& b) {
    EXPECT_EQ(a.source, b.source);
    EXPECT_EQ(a.outer, b.outer);
    EXPECT_EQ(a.inner, b.inner);
    EXPECT_EQ(a.outer_count, b.outer_count);
    EXPECT_EQ(a.inner_count, b.inner_count);
    EXPECT_EQ(a.contour_count, b.contour_count);
}

ExPolygon holed_square() {
    ExPolygon region = rectangle_at(0, 0, 10 * mm, 10 * mm);
    Polygon hole = rectangle_at(4 * mm, 4 * mm, 2 * mm, 2 * mm).contour;
    // Both outlines come from the same helper, so reversing this one makes the hole wind against
    // the contour.
    std::reverse(hole.points.begin(), hole.points.end());
    region.holes.push_back(hole);
    return region;
}

// A repeated input shares the region first made; an input differing in any
// part, the angle's sign bit included, gets a region of its own, and every
// region is the one made directly.
TEST(SweepRegionMemo, SharesOnlyRegionsOfIdenticalInputs) {
    struct Input {
        ExPolygon region;
        float angle;
        int32_t offset1;
        int32_t offset2;
    };
    const ExPolygon base = holed_square();
    ExPolygon moved_point = base;
    moved_point.contour.points[2].x += 1;
    ExPolygon moved_hole = base;
    moved_hole.holes[0].points[0].y += 1;
    const Input first{base, 0.5f, -22500, -225000};
    // Each row but the last changes one part of the first input, by a single unit for points and
    // offsets. The last drops the hole and also sets the second offset to zero.
    const Input others[] = {
        {moved_point, 0.5f, -22500, -225000},
        {moved_hole, 0.5f, -22500, -225000},
        {base, 0.25f, -22500, -225000},
        {base, 0.5f, -22501, -225000},
        {base, 0.5f, -22500, -225001},
        {rectangle_at(0, 0, 10 * mm, 10 * mm), 0.5f, -22500, 0},
    };
    SweepRegionMemo memo;
    const auto made = memo.find_or_make(first.region, first.angle, first.offset1, first.offset2);
    for (const Input& other : others) {
        const auto region =
            memo.find_or_make(other.region, other.angle, other.offset1, other.offset2);
        EXPECT_NE(region, made);
        expect_same_region(
            *region, OffsetSweepRegion(other.region, other.angle, other.offset1, other.offset2));
    }
    // Seven inputs have been stored by now and the first must still be among them, so adding rows
    // above needs a stored_count large enough to hold them all.
    EXPECT_EQ(memo.find_or_make(first.region, first.angle, first.offset1, first.offset2), made);
    expect_same_region(*made,
                       OffsetSweepRegion(first.region, first.angle, first.offset1, first.offset2));

    const auto upright = memo.find_or_make(base, 0.f, -22500, 0);
    // 0.f == -0.f is true in C++, so a lookup comparing angles with == would wrongly share the
    // region here.
    EXPECT_NE(memo.find_or_make(base, -0.f, -22500, 0), upright);
    EXPECT_EQ(memo.find_or_make(base, 0.f, -22500, 0), upright);
}

// The oldest input goes once the memo is full, and a surface past the point
// limit is never stored.
TEST(SweepRegionMemo, DropsTheOldestAndSkipsHugeSurfaces) {
    SweepRegionMemo memo;
    const ExPolygon square = holed_square();
    const auto oldest = memo.find_or_make(square, 0.f, 0, 0);
    // Together with the first input these angles make exactly stored_count entries, so nothing is
    // dropped yet.
    for (size_t i = 1; i < SweepRegionMemo::stored_count; ++i)
        memo.find_or_make(square, float(i), 0, 0);
    EXPECT_EQ(memo.find_or_make(square, 0.f, 0, 0), oldest);
    // One input more than fits. The first was looked up just before and still goes, so age counts
    // from storing, not from last use.
    memo.find_or_make(square, float(SweepRegionMemo::stored_count), 0, 0);
    EXPECT_NE(memo.find_or_make(square, 0.f, 0, 0), oldest);

    Polygon ring;
    const size_t count = SweepRegionMemo::stored_points_max + 1;
    for (size_t i = 0; i < count; ++i) {
        // A fine staircase: no points on one line, so none are dropped.
        const auto step = int32_t(i);
        // The points run (0, 0), (1000, 1500), (2000, 2000), (3000, 3500), with slopes alternating
        // between 1.5 and 0.5. The products must fit in int32_t, which limits count to about 2.1
        // million.
        ring.points.emplace_back(step * 1000, step * 1000 + (i % 2 == 0 ? 0 : 500));
    }
    // This corner lies off the diagonal and closes the staircase into a shape with real area.
    ring.points.emplace_back(0, int32_t(count) * 1000);
    const ExPolygon huge(ring);
    const auto once = memo.find_or_make(huge, 0.f, 0, 0);
    // The same input gives a different region the second time, which shows that the first was not
    // kept.
    EXPECT_NE(memo.find_or_make(huge, 0.f, 0, 0), once);
}

} // namespace
} // namespace Plyvex
