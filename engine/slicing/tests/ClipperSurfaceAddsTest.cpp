/*
 * Checks that surfaces handed to the clipper, by value or by pointer, act exactly like their
 * ExPolygons. One lambda runs the same intersection for each way of adding, and the path lists are
 * compared for equality, so the order and start points of the outlines must agree too.
 */
#include "engine/slicing/ClipperSurfaceAdds.hpp"

#include "engine/geometry/tests/PolygonFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using namespace ClipperLib;
using test::clockwise;
using test::rectangle;

// The surfaces' regions, holes included, must reach the clipper as the clip
// role: the intersection with a covering subject equals the one with the
// same regions added as ExPolygons.
TEST(ClipperSurfaceAdds, SurfacesYieldEveryOutlineOfTheirRegions) {
    const ExPolygons regions{
        ExPolygon(rectangle(0, 0, 100, 100), {clockwise(rectangle(40, 40, 60, 60))}),
        ExPolygon(rectangle(200, 0, 300, 100)),
        ExPolygon(rectangle(400, 0, 500, 100), {clockwise(rectangle(410, 10, 430, 30)),
                                                clockwise(rectangle(450, 50, 470, 70))})};
    Surfaces surfaces{Surface(SurfaceType::Top, regions[0]),
                      Surface(SurfaceType::Internal, regions[1]),
                      Surface(SurfaceType::Top, regions[2])};
    SurfacesPtr pointers;
    for (Surface& s : surfaces)
        pointers.push_back(&s);

    // The subject spans -10 to 600 by -10 to 200 and covers every region, so the intersection
    // gives back each clip outline uncut.
    auto intersect = [](auto&& add) {
        Clipper c;
        c.AddPath(rectangle(-10, -10, 600, 200).points, PathRole::Subject, true);
        EXPECT_TRUE(add(c));
        Paths out;
        EXPECT_TRUE(
            c.execute_to_paths(ClipType::Intersection, out, FillRule::NonZero, FillRule::NonZero));
        return out;
    };
    const Paths expected =
        intersect([&](Clipper& c) { return c.add_expolygons(regions, PathRole::Clip, true); });
    // Three contours plus one, zero and two holes make six paths; a dropped hole would show here.
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(
        intersect([&](Clipper& c) { return add_surfaces(c, surfaces, PathRole::Clip, true); }),
        expected);
    EXPECT_EQ(intersect([&](Clipper& c) {
                  return add_surface_pointers(c, pointers, PathRole::Clip, true);
              }),
              expected);

    // With no surfaces there is nothing to add, and the call reports that as false.
    Clipper empty;
    EXPECT_FALSE(add_surfaces(empty, {}, PathRole::Clip, true));
}

} // namespace
} // namespace Plyvex
