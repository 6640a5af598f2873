/*
 * Moves and scales small meshes and checks that vertices, normals and bounds change together, then
 * tries luDecompose on its own.
 */
#include "trimesh/Transform.h"
#include "TestMeshes.h"

#include <gtest/gtest.h>

using trimesh::TriMesh;
using trimesh::vec3;
using trimesh::xform;

TEST(Transform, IdentityAndTranslation) {
    TriMesh m = meshtest::icosphere(1);
    m.computeNormals();
    const TriMesh before = m;
    // Saved separately because copying a TriMesh leaves the normals behind.
    const auto normals = m.normals;
    trimesh::transformMesh(&m, xform());
    EXPECT_EQ(m.vertices, before.vertices); // bit for bit

    trimesh::translateMesh(&m, vec3(1, 2, 3));
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
        for (int a = 0; a < 3; ++a)
            EXPECT_FLOAT_EQ(m.vertices[i][a], before.vertices[i][a] + float(a + 1));
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(m.normals[i][a], normals[i][a], 1e-6f);
    }
    EXPECT_FALSE(m.bbox.valid); // never computed, still not valid
}

TEST(Transform, NormalsUseInverseTransposeAndBoxesFollow) {
    TriMesh m;
    m.vertices = {vec3(0, 0, 0), vec3(1, 1, 0)};
    m.normals = {vec3(0.7071068f, 0.7071068f, 0), vec3(0, 0, 1)};
    m.computeBoundingBox();
    m.computeBoundingSphere();
    // The normal is multiplied by (1/2, 1, 1), giving (0.3536, 0.7071, 0), and dividing by its
    // length 0.7906 gives the values below.
    trimesh::transformMesh(&m, xform::scale(2, 1, 1));
    EXPECT_NEAR(m.normals[0][0], 0.4472136f, 1e-6f);
    EXPECT_NEAR(m.normals[0][1], 0.8944272f, 1e-6f);
    EXPECT_EQ(m.bbox.max, vec3(2, 1, 0));
    // Half the distance between the moved points (0, 0, 0) and (2, 1, 0).
    EXPECT_NEAR(m.bsphere.r, std::sqrt(5.0f) / 2, 1e-6f);

    // Singular: a zero row leaves the normals only normalised.
    xform flat = xform::scale(1, 1, 0);
    // Lengths 5 and 2, so dividing by them gives exactly the expected vectors.
    m.normals = {vec3(0, 3, 4), vec3(0, 0, 2)};
    trimesh::transformMesh(&m, flat);
    EXPECT_EQ(m.normals[0], vec3(0, 0.6f, 0.8f));
    EXPECT_EQ(m.normals[1], vec3(0, 0, 1));

    double a[4][4] = {{0, 2, 0, 0}, {1, 0, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}};
    int pivots[4];
    EXPECT_TRUE(trimesh::luDecompose(a, pivots));
    EXPECT_EQ(pivots[0], 1); // the zero first pivot is swapped out
    double z[4][4] = {};
    // A matrix of zeros offers no pivot in any row.
    EXPECT_FALSE(trimesh::luDecompose(z, pivots));
}
