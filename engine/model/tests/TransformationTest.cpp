/*
 * Builds transformations from offset, rotation, scale and mirror, takes them apart again and
 * compares the parts or the rebuilt matrix. One matrix can have several decompositions, so the
 * tests fix which one is returned where it is unique and otherwise compare matrices. The remaining
 * tests cover changing a single part, reading a matrix from 3MF text, and merging and simplifying
 * polygons.
 */
#include "engine/model/Transformation.hpp"
#include "testing/DecimalCommaLocale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Plyvex {
namespace {

constexpr double pi = std::numbers::pi;

::testing::AssertionResult near(const Vec3d& a, const Vec3d& b, double eps = 1e-9) {
    // The tolerance is absolute and applies to the largest difference in a single component, not
    // to the length of the difference.
    if ((a - b).cwiseAbs().maxCoeff() <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.transpose() << " vs " << b.transpose();
}

TEST(Transformation, DecompositionTable) {
    struct Case {
        const char* name;
        Vec3d offset, rotation, scale, mirror;
        // Half turns about X and Y can come back with either sign; NaN: not compared.
        Vec3d expected_rotation, expected_scale, expected_mirror;
    };
    // An X flip equals a half turn about Y after a Z flip: diag(-1,1,-1) * diag(1,1,-1) =
    // diag(-1,1,1). The mirrored case therefore gets a Y angle of pi or -pi, and this marker
    // leaves its sign open.
    const double any = std::nan("");
    const Case cases[] = {
        {"identity", Vec3d::Zero(), Vec3d::Zero(), Vec3d::Ones(), Vec3d::Ones(), Vec3d::Zero(),
         Vec3d::Ones(), Vec3d::Ones()},
        {"turn about z and scale",
         {1, 2, 3},
         {0, 0, 0.5},
         {2, 3, 4},
         Vec3d::Ones(),
         {0, 0, 0.5},
         {2, 3, 4},
         Vec3d::Ones()},
        // The reflection moves to the axis of the largest scale.
        {"mirrored x",
         {1, 2, 3},
         {0, 0, 0.5},
         {2, 3, 4},
         {-1, 1, 1},
         {0, any, 0.5},
         {2, 3, 4},
         {1, 1, -1}},
        {"all three axes",
         {0, 0, 0},
         {0.3, -0.2, 1.1},
         {1.5, 1.5, 1.5},
         Vec3d::Ones(),
         {0.3, -0.2, 1.1},
         {1.5, 1.5, 1.5},
         Vec3d::Ones()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Transformation t(
            transformation_compose_init(c.offset, c.rotation, c.scale, c.mirror));
        EXPECT_TRUE(near(t.get_offset(), c.offset));
        EXPECT_TRUE(near(t.get_scaling_factor(), c.expected_scale));
        EXPECT_TRUE(near(transformation_mirror_signs(t), c.expected_mirror));
        const Vec3d angles = t.get_rotation();
        for (int axis = 0; axis < 3; ++axis) {
            // NaN compares unequal to everything, so a marked angle has to be skipped here;
            // EXPECT_NEAR would fail on it.
            if (!std::isnan(c.expected_rotation[axis])) {
                EXPECT_NEAR(angles[axis], c.expected_rotation[axis], 1e-9) << axis;
            }
        }
        // Angles, scale and mirror rebuild the linear part.
        const Transform3d rebuilt = transformation_compose_init(
            t.get_offset(), angles, t.get_scaling_factor(), transformation_mirror_signs(t));
        // This also covers the angle skipped above, since a half turn gives the same matrix with
        // either sign.
        EXPECT_TRUE(rebuilt.matrix().isApprox(t.get_matrix().matrix(), 1e-9));
    }
}

TEST(Transformation, EulerAnglesOfHalfTurns) {
    EXPECT_TRUE(near(Transformation().get_rotation(), Vec3d::Zero()));
    const Transformation t(rotation_from_euler({0, 0, -pi / 2}));
    const Vec3d angles = t.get_rotation();
    // The input of -pi/2 about Z comes back as pi/2 with half turns about X and Y. Those two
    // together are a half turn about Z, and pi/2 + pi is the same direction as -pi/2.
    EXPECT_NEAR(angles.z(), pi / 2, 1e-12);
    EXPECT_NEAR(std::abs(angles.x()), pi, 1e-12);
    EXPECT_NEAR(std::abs(angles.y()), pi, 1e-12);
    EXPECT_TRUE(rotation_from_euler(angles).matrix().isApprox(t.get_matrix().matrix(), 1e-12));
}

TEST(Transformation, ChangingOnePart) {
    const Transformation mirrored(
        transformation_compose_init({1, 2, 3}, {0, 0, 0.5}, {2, 3, 4}, {-1, 1, 1}));
    const Transform3d without_scaling = mirrored.matrix_without_scaling();
    EXPECT_TRUE(near(without_scaling.translation(), {1, 2, 3}));
    // The flip is written on X as it was put in, although the decomposition reports it on Z. The
    // matrix is the same either way, so only the scale may be gone from it.
    const Matrix3d expected =
        rotation_from_euler({0, 0, 0.5}).linear() * Vec3d(-1, 1, 1).asDiagonal();
    EXPECT_TRUE(without_scaling.linear().isApprox(expected, 1e-12));

    Transformation unscaled = mirrored;
    unscaled.set_scaling_factor(Vec3d::Ones());
    // The determinant goes from -24 to +1: setting the scale drops the reflection too, whereas
    // matrix_without_scaling above keeps it.
    EXPECT_NEAR(unscaled.get_matrix().linear().determinant(), 1., 1e-12);
    EXPECT_TRUE(near(unscaled.get_offset(), {1, 2, 3}));

    Transformation turned = mirrored;
    turned.set_rotation({0, 0, 1.0});
    EXPECT_TRUE(near(turned.get_scaling_factor(), {2, 3, 4}));
    // A new rotation keeps scale and reflection, with the reflection in its decomposed form on Z
    // rather than on X as composed.
    EXPECT_TRUE(near(transformation_mirror_signs(turned), {1, 1, -1}));
    EXPECT_TRUE(near(mirrored.matrix_without_offset().translation(), Vec3d::Zero()));
    EXPECT_TRUE(mirrored.matrix_without_offset().linear().isApprox(mirrored.get_matrix().linear()));

    const Transformation product =
        Transformation(offset_transform({1, 0, 0})) * Transformation(scaling_transform({2, 2, 2}));
    // The right-hand factor acts first: (1,1,1) is scaled to (2,2,2) and then moved to (3,2,2).
    // The other order would give (4,2,2).
    EXPECT_TRUE(near(product.get_matrix() * Vec3d(1, 1, 1), {3, 2, 2}));
}

TEST(Transformation, RotationDifferenceAboutZ) {
    // The result is signed, second angle minus first: 0.5 - 0.3 = 0.2, and swapping the arguments
    // negates it.
    EXPECT_NEAR(rotation_difference_about_z({0, 0, 0.3}, {0, 0, 0.5}), 0.2, 1e-12);
    EXPECT_NEAR(rotation_difference_about_z({0, 0, 0.5}, {0, 0, 0.3}), -0.2, 1e-12);
    EXPECT_NEAR(rotation_difference_about_z({0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}), 0., 1e-12);
}

TEST(Transformation, ThreeMfText) {
    struct Case {
        const char* text;
        Vec3d translation;
    };
    // The text holds 16 numbers row by row, so the translation is the 4th, 8th and 12th. Twelve
    // numbers, or a doubled space between two numbers, give no translation at all, while a single
    // unreadable entry such as x counts as 0 and leaves its neighbours intact.
    const Case cases[] = {
        {"", Vec3d::Zero()},
        {"1 0 0 0 1 0 0 0 1 5 6 7", Vec3d::Zero()},
        {"1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1", {5, 6, 7}},
        {"1 0 0 5 0 1 0 6 0 0 1 7 0 0 0  1", Vec3d::Zero()},
        {"1 0 0 2.5 0 1 0 x 0 0 1 +1e1 0 0 0 1", {2.5, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(near(transform3d_from_3mf_string(c.text).translation(), c.translation));
    }
    const Transform3d scaled = transform3d_from_3mf_string("2 0 0 0 0 3 0 0 0 0 4 0 0 0 0 1");
    EXPECT_EQ(scaled.linear().diagonal(), Vec3d(2, 3, 4));

    // A decimal comma locale must not change how the text reads.
    const testing_support::DecimalCommaLocale locale;
    // The checks above have already run by now; only the locale check is skipped.
    if (!locale.active())
        GTEST_SKIP() << "de_DE.UTF-8 locale is not installed";
    // A reader that follows the locale would stop at the dot and return 0 instead of 0.5.
    EXPECT_EQ(transform3d_from_3mf_string("1 0 0 0.5 0 1 0 0 0 0 1 0 0 0 0 1").translation().x(),
              0.5);
}

TEST(Transformation, SimplifyPolygonsWithTolerance) {
    // A square with a slight bump on one side, and an overlapping square.
    const Polygons input = {
        Polygon{{0, 0}, {500, 2}, {1000, 0}, {1000, 1000}, {0, 1000}},
        Polygon{{500, 500}, {1500, 500}, {1500, 1500}, {500, 1500}},
    };
    Polygons out;
    simplify_polygons_with_tolerance(input, 10., out);
    ASSERT_EQ(out.size(), 1u);
    // The two squares become one outline, with the 500 x 500 overlap counted once: 1,750,000. The
    // bump cuts 1000 out of the first square, so the exact area shows that its point is gone. The
    // absolute value leaves the winding of the result open.
    EXPECT_DOUBLE_EQ(std::abs(out.front().signed_area()), 1000. * 1000. * 2 - 500. * 500.);
    // Three corners remain from each square, plus the two points where their outlines cross.
    EXPECT_EQ(out.front().points.size(), 8u);
}

} // namespace
} // namespace Plyvex
