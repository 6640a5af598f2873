/*
 * Checks that regions become flat lists of triangle corners in millimetres, three to a triangle,
 * at a given height. Coverage is judged mainly by area: signed sums show the winding as well, so
 * the tests do not depend on how a shape is divided. The last test leaves regions aside and feeds
 * the Triangulator's callbacks by hand, to fix how strips, fans and separate triangles turn into
 * corners.
 */
#include "engine/geometry/ops/Triangulation.hpp"

#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Plyvex {
namespace {

using test::clockwise;
using test::rectangle;

using testing_support::mm;

// Half the cross product of two sides seen from above, ignoring z, so it is positive for
// counter-clockwise corners. (0, 0), (1, 0), (0, 1) gives (1 * 1 - 0 * 0) / 2 = 0.5.
double signed_area(const Vec3d& a, const Vec3d& b, const Vec3d& c) {
    return ((b - a).x() * (c - a).y() - (b - a).y() * (c - a).x()) / 2;
}

// Sum of the triangles' signed areas in mm², from the first to the end one.
double triangles_area(const Vec3ds& corners, size_t first = 0, size_t end = SIZE_MAX) {
    double sum = 0;
    // The end is cut to the list's size, so the default means up to the last corner. The first
    // index must be a multiple of three, or corners of different triangles would be mixed.
    for (size_t i = first; i + 2 < std::min(end, corners.size()); i += 3)
        sum += signed_area(corners[i], corners[i + 1], corners[i + 2]);
    return sum;
}

TEST(Triangulation, SquareAtHeightAndFlipped) {
    const ExPolygon square(rectangle(0, 0, mm, mm));
    const Vec3ds plain = triangulate_expolygon_3d(square, 0.2, false);
    // Two triangles of three corners each, the fewest that cover a square.
    ASSERT_EQ(plain.size(), 6u);
    for (const Vec3d& c : plain) {
        EXPECT_TRUE(c.x() == 0 || c.x() == 1) << c.x();
        EXPECT_TRUE(c.y() == 0 || c.y() == 1) << c.y();
        EXPECT_EQ(c.z(), 0.2);
    }
    // Counter-clockwise triangles covering the square once.
    for (size_t i = 0; i < plain.size(); i += 3)
        EXPECT_GT(signed_area(plain[i], plain[i + 1], plain[i + 2]), 0);
    // With each triangle positive, a sum of 1 cannot come from parts cancelling out.
    EXPECT_DOUBLE_EQ(triangles_area(plain), 1.0);

    // Flipping swaps the second and third corner of each triangle, which turns its facing round.
    // The order of the triangles and their first corners stay.
    const Vec3ds flipped = triangulate_expolygon_3d(square, 0.2, true);
    ASSERT_EQ(flipped.size(), 6u);
    for (size_t i = 0; i < plain.size(); i += 3) {
        EXPECT_EQ(flipped[i], plain[i]);
        EXPECT_EQ(flipped[i + 1], plain[i + 2]);
        EXPECT_EQ(flipped[i + 2], plain[i + 1]);
    }
}

TEST(Triangulation, HoleIsLeftOut) {
    const ExPolygon ring(rectangle(0, 0, 10 * mm, 10 * mm),
                         {clockwise(rectangle(3 * mm, 3 * mm, 7 * mm, 7 * mm))});
    const Vec3ds corners = triangulate_expolygon_3d(ring, 1.5, false);
    ASSERT_FALSE(corners.empty());
    ASSERT_EQ(corners.size() % 3, 0u);
    EXPECT_NEAR(triangles_area(corners), 100 - 16, 1e-9);
    for (size_t i = 0; i < corners.size(); i += 3) {
        EXPECT_GT(signed_area(corners[i], corners[i + 1], corners[i + 2]), 0);
        // A triangle's centroid lies strictly inside it, so one within 3..7 mm on both axes would
        // mean a triangle reaching into the hole.
        const Vec3d centroid = (corners[i] + corners[i + 1] + corners[i + 2]) / 3;
        EXPECT_FALSE(centroid.x() > 3 && centroid.x() < 7 && centroid.y() > 3 && centroid.y() < 7)
            << centroid.transpose();
        EXPECT_EQ(corners[i].z(), 1.5);
    }
}

TEST(Triangulation, ShapesOfAListStayApartAndInOrder) {
    // The shapes share the square from 1 to 2 mm. Kept apart they add up to 4 + 6 = 10 mm², while
    // a union would give 9.
    const ExPolygons shapes = {ExPolygon(rectangle(0, 0, 2 * mm, 2 * mm)),
                               ExPolygon(rectangle(mm, mm, 4 * mm, 3 * mm))};
    const Vec3ds corners = triangulate_expolygons(shapes, 0, false);
    // The overlap is covered twice, the first shape's triangles come first.
    EXPECT_NEAR(triangles_area(corners), 4 + 6, 1e-9);
    // The first shape's corner count when triangulated alone marks where the second shape's
    // corners begin in the joint list.
    const size_t first = triangulate_expolygon_3d(shapes[0], 0, false).size();
    EXPECT_NEAR(triangles_area(corners, 0, first), 4, 1e-9);
    EXPECT_NEAR(triangles_area(corners, first), 6, 1e-9);

    // A shape larger than the first reuses the one buffer.
    const ExPolygons growing = {
        ExPolygon(rectangle(0, 0, mm, mm)),
        ExPolygon(Polygon{
            {0, 0}, {4 * mm, 0}, {5 * mm, 2 * mm}, {4 * mm, 4 * mm}, {0, 4 * mm}, {-mm, 2 * mm}})};
    // The hexagon is a 4 by 4 square with a triangle of 2 mm² on its left and right, 20 mm² in
    // all, and the small square adds 1.
    EXPECT_NEAR(triangles_area(triangulate_expolygons(growing, 0, false)), 1 + 20, 1e-9);
}

TEST(Triangulation, CrossingContourGetsItsCrossingPoint) {
    // A bow tie crossing itself at (1, 1) mm; both lobes are inside.
    const ExPolygon bowtie(Polygon{{0, 0}, {2 * mm, 2 * mm}, {2 * mm, 0}, {0, 2 * mm}});
    const Vec3ds corners = triangulate_expolygon_3d(bowtie, 0.3, false);
    ASSERT_FALSE(corners.empty());
    // (1, 1) is not among the input points, so it can appear only if the crossing was worked out
    // and added as a corner.
    EXPECT_TRUE(std::any_of(corners.begin(), corners.end(), [](const Vec3d& c) {
        return std::abs(c.x() - 1) < 1e-12 && std::abs(c.y() - 1) < 1e-12;
    }));
    // The two lobes of the outline run opposite ways, so absolute areas are summed to keep them
    // from cancelling. Each lobe has a base of 2 and a height of 1, giving 1 mm² apiece.
    double unsigned_area = 0;
    for (size_t i = 0; i < corners.size(); i += 3) {
        unsigned_area += std::abs(signed_area(corners[i], corners[i + 1], corners[i + 2]));
        EXPECT_EQ(corners[i].z(), 0.3);
    }
    EXPECT_NEAR(unsigned_area, 2, 1e-9);
}

TEST(Triangulation, NothingToCover) {
    EXPECT_TRUE(triangulate_expolygon_3d(ExPolygon(), 0, false).empty());
    EXPECT_TRUE(triangulate_expolygons({}, 0, false).empty());
    // Empty shapes inside a list must be passed over just like an empty list.
    EXPECT_TRUE(triangulate_expolygons({ExPolygon(), ExPolygon()}, 0, false).empty());
    // Degenerate outlines give no triangles and no error.
    EXPECT_TRUE(
        triangulate_expolygon_3d(ExPolygon(Polygon{{0, 0}, {mm, mm}, {2 * mm, 2 * mm}}), 0, false)
            .empty());
    EXPECT_TRUE(triangulate_expolygon_3d(ExPolygon(Polygon{{5, 5}}), 0, false).empty());
}

TEST(Triangulation, PrimitiveAssembly) {
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0}, d[3] = {1, 1, 0},
                 e[3] = {0, 2, 0};
    // The inputs have z = 0, but corners are expected at 7, the height given to start.
    const auto v = [](const double* p) { return Vec3d(p[0], p[1], 7); };
    struct Case {
        const char* name;
        int primitive;
        bool flip;
        Vec3ds corners;
    };
    // A strip swaps two corners in every second triangle, b d c after a b c, so that all wind the
    // same way. A fan starts each triangle at a.
    const Case cases[] = {
        {"strip",
         Triangulator::triangle_strip,
         false,
         {v(a), v(b), v(c), v(b), v(d), v(c), v(c), v(d), v(e)}},
        {"strip, flipped",
         Triangulator::triangle_strip,
         true,
         {v(a), v(c), v(b), v(b), v(c), v(d), v(c), v(e), v(d)}},
        {"fan",
         Triangulator::triangle_fan,
         false,
         {v(a), v(b), v(c), v(a), v(c), v(d), v(a), v(d), v(e)}},
        // The two vertices after a complete triangle start a new one.
        {"separate", Triangulator::separate_triangles, false, {v(a), v(b), v(c)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Triangulator t;
        t.start(7, k.flip);
        t.on_begin(k.primitive);
        // The null vertex between b and c must be skipped without adding a corner or shifting the
        // strip's alternation. The cast lets the braced list settle on one pointer type.
        for (const double* p : {a, b, static_cast<const double*>(nullptr), c, d, e})
            t.on_vertex(p);
        t.on_end();
        // For separate triangles d and e never get a third vertex, so they leave no corners in the
        // result.
        EXPECT_EQ(t.finish(), k.corners);
    }
}

} // namespace
} // namespace Plyvex
