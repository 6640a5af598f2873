// Shortest-arc rotations and the LU inversion of 4x4 transforms.
#include "facetweave/Rotation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using trimesh::vec3;
using trimesh::XForm;

// The tolerance fits single precision: `vec3` holds floats even where the transform is in doubles.
void rotationExpectNear(const vec3& got, const vec3& want, const char* what) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k], want[k], 1e-6) << what << " component " << k;
    }
}

} // namespace

// The table includes opposite pairs, where the cross product vanishes and gives no axis, and an
// equal pair that differs only in length.
TEST(RotationBetween, CarriesTheFirstDirectionOntoTheSecond) {
    struct Case {
        const char* name;
        vec3 a, b;
    };
    const Case cases[] = {
        {"z to x", vec3(0, 0, 1), vec3(1, 0, 0)},
        {"z to -z", vec3(0, 0, 1), vec3(0, 0, -1)},
        {"x to -x", vec3(1, 0, 0), vec3(-1, 0, 0)},
        {"skew unnormalised", vec3(3, -1, 2), vec3(-0.5f, 4, 1)},
        {"equal", vec3(0, 1, 1), vec3(0, 2, 2)},
        {"opposite skew", vec3(1, 2, 3), vec3(-1, -2, -3)},
    };
    for (const Case& c : cases) {
        const XForm<double> r = facetweave::rotationBetween(c.a, c.b);
        vec3 want = c.b;
        // Lengths are removed from both sides because a rotation keeps the length of `a`, not that
        // of `b`: (0, 1, 1) and (0, 2, 2) must count as the same direction.
        trimesh::normalize(want);
        vec3 got = r * c.a;
        trimesh::normalize(got);
        rotationExpectNear(got, want, c.name);
        // A rotation: orthonormal columns and determinant +1.
        const double det = r(0, 0) * (r(1, 1) * r(2, 2) - r(1, 2) * r(2, 1)) -
                           r(0, 1) * (r(1, 0) * r(2, 2) - r(1, 2) * r(2, 0)) +
                           r(0, 2) * (r(1, 0) * r(2, 1) - r(1, 1) * r(2, 0));
        // Mirroring z would also carry z to -z, but with determinant -1, which this rules out.
        EXPECT_NEAR(det, 1.0, 1e-9) << c.name;
        EXPECT_EQ(r(0, 3), 0.0) << c.name;
        EXPECT_EQ(r(3, 3), 1.0) << c.name;
    }
}

// A half turn about any axis in the x-y plane carries z to -z, so the choice of axis has to be
// pinned. About y, r(0, 0) would be -1.
TEST(RotationBetween, OppositeZIsTheHalfTurnAboutX) {
    const XForm<double> r = facetweave::rotationBetween(vec3(0, 0, 1), vec3(0, 0, -1));
    EXPECT_EQ(r(0, 0), 1.0);
    EXPECT_EQ(r(1, 1), -1.0);
    EXPECT_EQ(r(2, 2), -1.0);
    // Here the arc is a quarter turn about y, so x must move on to -z. Other rotations also take z
    // to x but send x elsewhere.
    const XForm<double> q = facetweave::rotationBetween(vec3(0, 0, 1), vec3(1, 0, 0));
    rotationExpectNear(q * vec3(1, 0, 0), vec3(0, 0, -1), "x under z-to-x");
}

// No direction can be read from a zero vector, whichever argument it is; the exact comparison also
// rules out NaN entries.
TEST(RotationBetween, AZeroDirectionGivesTheIdentity) {
    EXPECT_EQ(facetweave::rotationBetween(vec3(0, 0, 0), vec3(1, 0, 0)), XForm<double>());
    EXPECT_EQ(facetweave::rotationBetween(vec3(1, 0, 0), vec3(0, 0, 0)), XForm<double>());
}

TEST(TransformInverse, TableOfRegularAndSingularMatrices) {
    const XForm<double> translation = XForm<double>::trans(1, 2, 3);
    const XForm<double> back = trimesh::inverseOf(translation);
    rotationExpectNear(back * vec3(0, 0, 0), vec3(-1, -2, -3), "translation inverse");

    XForm<double> zeroRow = XForm<double>::scale(2, 3, 4);
    // Row 1 held only this entry, so it is now all zeros. The inverse of a singular matrix is
    // reported as the identity, which a caller cannot tell from a real inverse of the identity.
    zeroRow(1, 1) = 0.0;
    EXPECT_EQ(trimesh::inverseOf(zeroRow), XForm<double>()) << "a zero row is singular";

    XForm<double> rankTwo; // rows 0 and 1 equal: no zero row, still singular
    rankTwo(0, 1) = 1.0;
    rankTwo(1, 0) = 1.0;
    EXPECT_EQ(trimesh::inverseOf(rankTwo), XForm<double>()) << "dependent rows";

    // Applied right to left: scale, then rotate, then translate. The uneven scale makes the matrix
    // more than a rigid motion, so a transpose could not pass as its inverse.
    const XForm<double> general = XForm<double>::trans(-4, 0.5, 7) *
                                  facetweave::rotationBetween(vec3(1, 2, 3), vec3(0, 1, 0)) *
                                  XForm<double>::scale(2, 0.5, 3);
    const XForm<double> product = general * trimesh::inverseOf(general);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(product(r, c), r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
        }
    }
}

TEST(TransformInverse, LuPairSolvesARowByRowSystem) {
    // A system whose first pivot must be swapped: a(0,0) = 0.
    double a[4][4] = {{0, 2, 0, 1}, {3, 0, 1, 0}, {0, 0, 4, 0}, {1, 1, 1, 1}};
    const double x[4] = {1, -2, 0.5, 3};
    double b[4];
    // Builds the right-hand side from a known solution, b = (-1, 3.5, 2, 2.5), while `a` still
    // holds the original system; afterwards `a` is handed to the decomposition.
    for (int i = 0; i < 4; ++i) {
        b[i] = 0;
        for (int j = 0; j < 4; ++j) {
            b[i] += a[i][j] * x[j];
        }
    }
    std::int32_t pivots[4];
    ASSERT_TRUE(facetweave::luDecompose4x4(a, pivots));
    // Needs the `a` and `pivots` of the successful decomposition, and replaces `b` with the
    // solution.
    facetweave::luSolve4x4(a, pivots, b);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(b[i], x[i], 1e-12) << i;
    }
}

TEST(RotationAbout, QuarterTurnAboutZIsRightHanded) {
    // The axis has length 2 on purpose: its length must affect neither the angle nor the scale.
    const XForm<double> r = facetweave::rotationAbout(vec3(0, 0, 2), M_PI / 2);
    rotationExpectNear(r * vec3(1, 0, 0), vec3(0, 1, 0), "x");
    EXPECT_EQ(facetweave::rotationAbout(vec3(0, 0, 0), 1.0), XForm<double>());
}
