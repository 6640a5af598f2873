/*
 * Checks that the statistics stored beside a mesh stay in step with its faces through
 * construction, winding reversal, transforms, translation and merging. Constructing from an
 * indexed mesh measures everything at once, while a default-constructed mesh starts with volume
 * -1, meaning not measured, and volume() then works it out on demand. Later operations update the
 * stored values, so several tests compare them with a known result or a fresh measurement. Parts
 * are groups of faces joined through paired edges, and an edge side without a partner counts as
 * open.
 */
#include "engine/model/TriangleMesh.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

namespace Plyvex {
namespace {

using test::cube;
using test::tetrahedron;

TEST(TriangleMeshStats, EmptyMesh) {
    TriangleMesh fresh;
    EXPECT_EQ(fresh.stats.volume, -1.f);
    // The marker -1 never reaches the caller: volume() gives 0 for a mesh without faces.
    EXPECT_EQ(fresh.volume(), 0.f);

    const TriangleMesh mesh{IndexedMesh{}};
    EXPECT_EQ(mesh.stats.number_of_facets, 0u);
    EXPECT_EQ(mesh.stats.volume, 0.f);
    EXPECT_EQ(mesh.stats.number_of_parts, 0);
    EXPECT_EQ(mesh.stats.open_edges, 0);
    const BoundingBox3d box = mesh.bounds();
    // For an empty mesh bounds() gives a defined box collapsed onto the origin, while
    // transformed_bounds gives an undefined one. Callers cannot treat the two alike.
    EXPECT_TRUE(box.defined);
    EXPECT_EQ(box.min, Vec3d::Zero());
    EXPECT_EQ(box.max, Vec3d::Zero());
    EXPECT_FALSE(mesh.transformed_bounds(Transform3d::Identity()).defined);
}

TEST(TriangleMeshStats, Tetrahedron) {
    TriangleMesh mesh(tetrahedron(), MeshRepairCounts{1, 2, 3, 4, 5});
    EXPECT_EQ(mesh.stats.number_of_facets, 4u);
    EXPECT_EQ(mesh.stats.open_edges, 0);
    EXPECT_EQ(mesh.stats.number_of_parts, 1);
    EXPECT_NEAR(mesh.stats.volume, 1. / 6., 1e-6);
    EXPECT_EQ(mesh.stats.min, Vec3f::Zero());
    EXPECT_EQ(mesh.stats.max, Vec3f::Ones());
    EXPECT_EQ(mesh.stats.size, Vec3f::Ones());
    EXPECT_EQ(mesh.stats.repaired_errors, (MeshRepairCounts{1, 2, 3, 4, 5}));

    const IndexedMesh original = mesh.its;
    const float volume = mesh.stats.volume;
    // Reversal swaps the last two corners of a face, so (1,2,3) becomes (1,3,2), and negates the
    // volume. Doing it twice restores indices and volume exactly, hence the comparisons without a
    // tolerance.
    mesh.reverse_winding();
    EXPECT_EQ(mesh.volume(), -volume);
    EXPECT_EQ(mesh.its.indices[3], Vec3i32(1, 3, 2));
    mesh.reverse_winding();
    EXPECT_EQ(mesh.its, original);
    EXPECT_EQ(mesh.volume(), volume);
}

TEST(TriangleMeshStats, PartsAndOpenEdges) {
    IndexedMesh two = tetrahedron();
    IndexedMesh second = cube(1, Vec3f(5, 5, 5));
    // Taken before the vertices are appended; afterwards the size would include the second mesh
    // and its faces would point past their own corners.
    const auto offset = int32_t(two.vertices.size());
    two.vertices.insert(two.vertices.end(), second.vertices.begin(), second.vertices.end());
    for (const Vec3i32& f : second.indices)
        two.indices.push_back(f.array() + offset);
    EXPECT_EQ(TriangleMesh(two).stats.number_of_parts, 2);

    IndexedMesh triangle;
    triangle.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.indices = {{0, 1, 2}};
    const TriangleMesh single(triangle);
    EXPECT_EQ(single.stats.number_of_parts, 1);
    // No other face shares any of the three edges, so all of them are open.
    EXPECT_EQ(single.stats.open_edges, 3);

    // Face 0 runs edge 0-1 one way, faces 1 and 2 the other way: 0 and 1 pair up.
    IndexedMesh fan;
    fan.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
    fan.indices = {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}};
    const TriangleMesh shared(fan);
    // Face 2 finds its only possible partner taken and becomes a part of its own. Of the nine edge
    // sides just the two that paired up are closed, although all three faces touch the same edge.
    EXPECT_EQ(shared.stats.number_of_parts, 2);
    EXPECT_EQ(shared.stats.open_edges, 9 - 2);
}

// Parts are joined on several threads; their count must be that of a plain
// search, however the faces of a part are numbered.
TEST(TriangleMeshStats, PartsOfManyFacesCountAsAPlainSearch) {
    // Separate tetrahedra, then a strip of faces each joined to the next.
    struct Case {
        const char* what;
        size_t tetrahedra;
        size_t strip;
        bool strip_shuffled;
        int32_t parts;
    };
    const Case cases[] = {
        {"many small parts", 30000, 0, false, 30000},
        {"one long strip in order", 0, 100000, false, 1},
        {"one long strip numbered at random", 0, 100000, true, 1},
        {"a strip among small parts", 5000, 60000, true, 5001},
    };
    // Caps the parallelism at 8 threads for as long as this object lives, here until the end of
    // the test.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IndexedMesh mesh;
        const IndexedMesh tet = tetrahedron();
        for (size_t t = 0; t < c.tetrahedra; ++t) {
            const auto base = int32_t(mesh.vertices.size());
            mesh.vertices.insert(mesh.vertices.end(), tet.vertices.begin(), tet.vertices.end());
            for (const Vec3i32& f : tet.indices)
                mesh.indices.push_back(f.array() + base);
        }
        // A strip of triangles over two rows of vertices: face i shares an edge
        // with faces i - 1 and i + 1.
        const auto base = int32_t(mesh.vertices.size());
        // These vertices are added even when the strip has no faces. The case of 30000 small parts
        // thus also shows that loose vertices do not count as parts.
        for (size_t i = 0; i < c.strip / 2 + 2; ++i) {
            mesh.vertices.emplace_back(float(i), 0.f, 0.f);
            mesh.vertices.emplace_back(float(i), 1.f, 0.f);
        }
        std::vector<Vec3i32> strip;
        for (int32_t i = 0; size_t(i) < c.strip; ++i) {
            // Rounds down to the lower vertex of column i / 2. With base 0, face 4 is (4,6,5) and
            // face 5 is (5,6,7): they run their common edge 6-5 in opposite directions, which is
            // what lets them pair up.
            const int32_t a = base + i / 2 * 2;
            strip.push_back(i % 2 == 0 ? Vec3i32(a, a + 2, a + 1) : Vec3i32(a + 1, a + 2, a + 3));
        }
        // A prime step through the strip visits every face once, far from in order.
        for (size_t j = 0; j < strip.size(); ++j)
            mesh.indices.push_back(strip[c.strip_shuffled ? j * 7919 % strip.size() : j]);
        // A strip counts as one part however its faces are ordered, so 5000 tetrahedra and a strip
        // make 5001.
        EXPECT_EQ(TriangleMesh(mesh).stats.number_of_parts, c.parts);
    }
}

TEST(TriangleMeshTransform, MirrorWithAndWithoutFix) {
    Transform3d mirror = Transform3d::Identity();
    mirror.linear() = Eigen::Vector3d(-1, 2, 1).asDiagonal();
    mirror.translation() = Vec3d(10, 0, 0);

    TriangleMesh fixed(tetrahedron());
    // The matrix has determinant -2, so on its own it would turn the faces inside out. With the
    // fix the winding is reversed as well, and the volume of 1/6 becomes +2/6.
    fixed.transform(mirror, true);
    EXPECT_EQ(fixed.its.indices[3], Vec3i32(1, 3, 2));
    EXPECT_NEAR(fixed.stats.volume, 2. / 6., 1e-6);
    EXPECT_NEAR(fixed.volume(), indexed_mesh_volume(fixed.its), 1e-6);
    // Mirroring swaps the ends of the X range: 0..1 becomes 10..9, so the minimum comes from the
    // old maximum.
    EXPECT_EQ(fixed.stats.min, Vec3f(9, 0, 0));
    EXPECT_EQ(fixed.stats.max, Vec3f(10, 2, 1));

    TriangleMesh plain(tetrahedron());
    plain.transform(mirror, false);
    EXPECT_EQ(plain.its.indices[3], Vec3i32(1, 2, 3));
    // Without the fix the corner order stays and the stored volume takes the sign of the
    // determinant.
    EXPECT_NEAR(plain.stats.volume, -2. / 6., 1e-6);

    // The set-level transform reverses a face by its first two corners.
    IndexedMesh set = tetrahedron();
    indexed_mesh_transform(set, mirror, true);
    EXPECT_EQ(set.indices[3], Vec3i32(2, 1, 3));
    EXPECT_NEAR(indexed_mesh_volume(set), 2. / 6., 1e-6);

    // A volume not measured yet is not invented by a transform or a reversal.
    TriangleMesh unmeasured;
    // Assigning the faces directly bypasses measurement, so the stored volume is still the marker
    // -1.
    unmeasured.its = tetrahedron();
    unmeasured.transform(mirror, false);
    unmeasured.reverse_winding();
    // Scaling the marker like a real volume would give 2, then -2 after the reversal. The right
    // value comes from measuring the faces now: -2/6 from the mirror, turned positive by the
    // reversal.
    EXPECT_NEAR(unmeasured.volume(), 2. / 6., 1e-6);
}

TEST(TriangleMeshTransform, TranslateAndBounds) {
    TriangleMesh mesh(cube(2));
    const IndexedMeshStats before = mesh.stats;
    mesh.translate(0, 0, 0);
    EXPECT_EQ(mesh.stats, before);
    mesh.translate(1, 2, 3);
    // The cube is centred on the origin and spans -1..1, so moving it by (1,2,3) puts its lowest
    // corner at (0,1,2). Size and volume do not depend on position and must stay exactly the same.
    EXPECT_EQ(mesh.stats.min, Vec3f(0, 1, 2));
    EXPECT_EQ(mesh.stats.max, Vec3f(2, 3, 4));
    EXPECT_EQ(mesh.stats.size, before.size);
    EXPECT_EQ(mesh.stats.volume, before.volume);
    EXPECT_EQ(mesh.its.vertices[0], Vec3f(0, 1, 2));

    Transform3d rotate(Eigen::AngleAxisd(EIGEN_PI / 2, Vec3d::UnitZ()));
    const BoundingBox3d box = mesh.transformed_bounds(rotate);
    EXPECT_TRUE(box.defined);
    // A quarter turn about Z maps (x, y) to (-y, x): the Y range 1..3 becomes X -3..-1, and the X
    // range 0..2 becomes Y 0..2.
    EXPECT_TRUE(box.min.isApprox(Vec3d(-3, 0, 2)));
    EXPECT_TRUE(box.max.isApprox(Vec3d(-1, 2, 4)));
}

TEST(TriangleMeshMerge, StatisticsAndIndices) {
    TriangleMesh mesh(tetrahedron(), MeshRepairCounts{1, 0, 0, 2, 0});
    const IndexedMeshStats before = mesh.stats;
    mesh.merge(TriangleMesh{IndexedMesh{}});
    EXPECT_EQ(mesh.stats, before);

    mesh.merge(TriangleMesh(cube(1, Vec3f(5, 5, 5)), MeshRepairCounts{0, 1, 0, 3, 0}));
    EXPECT_EQ(mesh.its.vertices.size(), 12u);
    // The first face of the cube, moved up by the four vertices of the tetrahedron.
    EXPECT_EQ(mesh.its.indices[4], Vec3i32(4, 6, 5));
    EXPECT_EQ(mesh.stats.number_of_facets, 16u);
    EXPECT_EQ(mesh.stats.number_of_parts, 2);
    // Facets, parts, volumes and each repair count add up, while the bounds are joined: the size
    // is measured from the tetrahedron's corner at 0 to the cube's far side at 5.5.
    EXPECT_NEAR(mesh.stats.volume, 1. / 6. + 1., 1e-5);
    EXPECT_EQ(mesh.stats.max, Vec3f(5.5f, 5.5f, 5.5f));
    EXPECT_EQ(mesh.stats.size, Vec3f(5.5f, 5.5f, 5.5f));
    EXPECT_EQ(mesh.stats.repaired_errors, (MeshRepairCounts{1, 1, 0, 5, 0}));
}

} // namespace
} // namespace Plyvex
