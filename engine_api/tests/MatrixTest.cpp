/*
 * Checks how the public Matrix stores a column-major 4x4 transform and reads offset, rotation and
 * scale back out of it. Values go in through set_matrix or the single setters and are compared
 * either element by element or as decomposed vectors. Copies share one transform, so a write
 * through one is seen through the others.
 */
#include <stratum/Matrix.h>

#include <gtest/gtest.h>

#include <numbers>

namespace {

using stratum::Matrix;

void expect_vec_near(const trimesh::Vec3d& actual, const trimesh::Vec3d& expected) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "component " << i;
}

TEST(ApiMatrix, NewMatrixIsTheIdentity) {
    const Matrix matrix;
    const trimesh::XForm<double> identity;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix.get_matrix().m[i], identity.m[i]) << i;
    expect_vec_near(matrix.get_offset(), {0., 0., 0.});
    expect_vec_near(matrix.get_rotation(), {0., 0., 0.});
    expect_vec_near(matrix.get_scaling_factor(), {1., 1., 1.});
}

TEST(ApiMatrix, SetMatrixKeepsEveryValueAndOffsetWritesOnlyTheTranslation) {
    Matrix matrix;
    double values[16];
    // Gives -3, -2.5 and so on up to 4.5, all different, so a swapped or transposed element shows
    // up.
    for (int i = 0; i < 16; ++i)
        values[i] = 0.5 * i - 3.;
    matrix.set_matrix(trimesh::XForm<double>::fromColumnMajor(values));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix.get_matrix().m[i], values[i]) << i;

    matrix.set_offset({1., 2., 3.});
    // Only elements 12 to 14 may change; element 15 keeps its odd 4.5 and is not reset to 1.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix.get_matrix().m[i], i == 12   ? 1.
                                            : i == 13 ? 2.
                                            : i == 14 ? 3.
                                                      : values[i])
            << i;
    expect_vec_near(matrix.get_offset(), {1., 2., 3.});
}

TEST(ApiMatrix, DecomposesIntoTheEnginesRotationAndScale) {
    // The cosine of the rounded pi / 2 is tiny but not exactly 0, hence the comparison with a
    // tolerance.
    const double c = std::cos(std::numbers::pi / 2);
    const double s = std::sin(std::numbers::pi / 2);
    struct Case {
        const char* name;
        double linear[9]; // column-major 3x3
        trimesh::Vec3d rotation;
        trimesh::Vec3d scale;
    };
    // The expected scale is the length of each column, so it carries no sign: the mirrored column
    // (-2, 0, 0) gives 2 and no rotation, and (0, 3, 0) gives 3.
    const Case cases[] = {
        {"quarter turn about Z",
         {c, s, 0, -s, c, 0, 0, 0, 1},
         {0, 0, std::numbers::pi / 2},
         {1, 1, 1}},
        {"mirror along X by 2", {-2, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {2, 1, 1}},
        {"turned and stretched",
         {0, 3, 0, -3, 0, 0, 0, 0, 0.5},
         {0, 0, std::numbers::pi / 2},
         {3, 3, 0.5}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        trimesh::XForm<double> xform;
        // Spreads the 3x3 into the 4x4 with its column stride of 4: linear[3], the top of the
        // second column, lands in m[4]. The rest stays identity.
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                xform.m[4 * column + row] = test.linear[3 * column + row];
        Matrix matrix;
        matrix.set_matrix(xform);
        expect_vec_near(matrix.get_rotation(), test.rotation);
        expect_vec_near(matrix.get_scaling_factor(), test.scale);
    }
}

TEST(ApiMatrix, SetScalingFactorKeepsOffsetAndRotation) {
    Matrix matrix;
    trimesh::XForm<double> turned;
    turned.m[0] = 0, turned.m[1] = 1, turned.m[4] = -1, turned.m[5] = 0;
    turned.m[12] = 5;
    matrix.set_matrix(turned);
    matrix.set_scaling_factor({2., 2., 2.});
    expect_vec_near(matrix.get_offset(), {5., 0., 0.});
    expect_vec_near(matrix.get_rotation(), {0., 0., std::numbers::pi / 2});
    expect_vec_near(matrix.get_scaling_factor(), {2., 2., 2.});
    EXPECT_NEAR(matrix.get_matrix().m[1], 2., 1e-12); // x maps onto +y, doubled
}

TEST(ApiMatrix, CopiesShareOneTransformThatOutlivesTheOriginal) {
    Matrix copy;
    {
        Matrix original;
        copy = original;
        // Both ways of copying, assignment and construction, come before the offset is set, so the
        // new value can reach them only through the shared transform.
        const Matrix second(original);
        original.set_offset({4., 5., 6.});
        expect_vec_near(second.get_offset(), {4., 5., 6.});
    }
    expect_vec_near(copy.get_offset(), {4., 5., 6.});
}

} // namespace
