/*
 * Tests the mesh helpers on shapes small enough to count by hand, and on large ones meant to
 * spread over several parallel blocks. Edge numbering is checked from the faces alone, from face
 * neighbours and under a mask; uses() turns the numbers back into groups of face slots, so that
 * results can be compared without fixing the numbering. Editing, normals, the cylinder and the
 * convex hull follow, where TriangleMesh supplies the open edge count and the volume that show a
 * closed, outward surface.
 */
#include "engine/model/FaceNeighbors.hpp"
#include "engine/model/IndexedMeshEditing.hpp"
#include "engine/model/MeshConvexHull.hpp"
#include "engine/model/MeshCylinder.hpp"
#include "engine/model/MeshEdgeIds.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/PowerOfTwo.hpp"
#include "testing/CapturedLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace Plyvex {
namespace {

// Each edge number with the (face, slot) entries that carry it.
std::map<int32_t, std::set<std::pair<int, int>>> uses(const std::vector<Vec3i32>& ids) {
    // Slot k is the edge from corner k to corner (k + 1) % 3. Edges left without a number gather
    // under the key -1, which counts towards the map's size.
    std::map<int32_t, std::set<std::pair<int, int>>> out;
    for (size_t f = 0; f < ids.size(); ++f)
        for (int k = 0; k < 3; ++k)
            out[ids[f][k]].insert({int(f), k});
    return out;
}

TEST(MeshEdgeIds, TetrahedronBothWays) {
    const IndexedMesh tet = test::tetrahedron();
    const auto from_records = uses(indexed_mesh_edge_ids(tet));
    EXPECT_EQ(from_records.size(), 6u);
    for (const auto& [id, entries] : from_records) {
        EXPECT_GE(id, 0);
        EXPECT_EQ(entries.size(), 2u);
    }
    size_t count = 0;
    const auto from_neighbors =
        indexed_mesh_edge_ids_from_neighbors(tet, indexed_mesh_face_neighbors(tet), true, &count);
    EXPECT_EQ(count, 6u);
    // The two ways may number the edges differently, so only the grouping is compared: 12 face
    // slots in 6 pairs.
    std::set<std::set<std::pair<int, int>>> a;
    std::set<std::set<std::pair<int, int>>> b;
    for (const auto& [id, entries] : from_records)
        a.insert(entries);
    for (const auto& [id, entries] : uses(from_neighbors))
        b.insert(entries);
    EXPECT_EQ(a, b);
}

TEST(MeshEdgeIds, OpenAndSharedEdges) {
    IndexedMesh triangle;
    triangle.vertices.resize(3);
    triangle.indices = {{0, 1, 2}};
    const auto neighbors = indexed_mesh_face_neighbors(triangle);
    // Starts at a wrong value so that a count left unwritten shows up.
    size_t count = 99;
    EXPECT_EQ(indexed_mesh_edge_ids_from_neighbors(triangle, neighbors, true, &count)[0],
              Vec3i32(0, 1, 2));
    EXPECT_EQ(count, 3u);
    // With the flag false, an edge that belongs to a single face gets no number.
    EXPECT_EQ(indexed_mesh_edge_ids_from_neighbors(triangle, neighbors, false, &count)[0],
              Vec3i32(-1, -1, -1));
    EXPECT_EQ(count, 0u);
    // Here the sorted vertex pairs set the order: 0-1 is 0, 0-2 is 1 and 1-2 is 2, and slot 1
    // holds edge 1-2. The neighbour version above numbers this face slot by slot.
    EXPECT_EQ(indexed_mesh_edge_ids(triangle)[0], Vec3i32(0, 2, 1));

    // Faces 0 and 1 run edge 0-1 the same way, face 2 the other way: face 2
    // shares with face 0, face 1 gets a number of its own.
    IndexedMesh fan;
    fan.vertices.resize(5);
    fan.indices = {{0, 1, 2}, {0, 1, 3}, {1, 0, 4}};
    const std::vector<Vec3i32> ids = indexed_mesh_edge_ids(fan);
    EXPECT_EQ(ids[0][0], ids[2][0]);
    EXPECT_NE(ids[1][0], ids[0][0]);
    EXPECT_EQ(uses(ids).at(ids[1][0]).size(), 1u);

    // Without face 0, faces 1 and 2 are left to share edge 0-1; with their four outer edges that
    // makes five numbers.
    FaceMask mask(fan.indices.size());
    mask.set(1);
    mask.set(2);
    const std::vector<Vec3i32> masked = indexed_mesh_edge_ids_masked(fan, mask);
    EXPECT_EQ(masked[0], Vec3i32(-1, -1, -1));
    EXPECT_EQ(masked[1][0], masked[2][0]);
    EXPECT_EQ(uses(masked).size(), 6u); // five numbers and -1
}

// A mesh of many faces is numbered in parallel runs: the numbers still follow the
// order of the vertex pairs, each shared by the two faces on it, masked or not.
TEST(MeshEdgeIds, LargeMeshNumberedInPairOrder) {
    // 80000 faces, 120000 edges; shuffled corners, so that the faces of one
    // vertex pair lie far apart in face order.
    IndexedMesh mesh = indexed_mesh_cylinder(1, 1, 2 * EIGEN_PI / 20000);
    std::vector<int32_t> renumber(mesh.vertices.size());
    // The factor 7919 is prime and does not divide the 40002 vertices, so each vertex gets a
    // different new number and the mesh stays closed.
    for (size_t v = 0; v < renumber.size(); ++v)
        renumber[v] = int32_t(v * 7919 % renumber.size());
    for (Vec3i32& face : mesh.indices)
        for (int32_t& v : face)
            v = renumber[size_t(v)];
    ASSERT_GT(mesh.indices.size(), 65536u);
    FaceMask odd(mesh.indices.size());
    for (size_t f = 1; f < mesh.indices.size(); f += 2)
        odd.set(f);
    for (const bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "odd faces" : "all faces");
        const auto used = [&](size_t f) { return !masked || odd.test(f); };
        // Each edge's number: the rank of its vertex pair among those of the
        // faces used.
        std::map<std::pair<int32_t, int32_t>, int32_t> rank;
        // This pass only collects the pairs, with used(f) in the loop condition to skip faces;
        // numbers can be given only once the sorted map is complete.
        for (size_t f = 0; f < mesh.indices.size(); ++f)
            for (int k = 0; k < 3 && used(f); ++k) {
                const int32_t a = mesh.indices[f][k], b = mesh.indices[f][(k + 1) % 3];
                rank[{std::min(a, b), std::max(a, b)}] = 0;
            }
        int32_t next = 0;
        for (auto& [pair, number] : rank)
            number = next++;
        const std::vector<Vec3i32> ids =
            masked ? indexed_mesh_edge_ids_masked(mesh, odd) : indexed_mesh_edge_ids(mesh);
        // Mismatches are counted instead of tested one by one, so a failure prints once and not
        // for each of 240000 slots.
        size_t wrong = 0;
        for (size_t f = 0; f < mesh.indices.size(); ++f)
            for (int k = 0; k < 3; ++k) {
                const int32_t a = mesh.indices[f][k], b = mesh.indices[f][(k + 1) % 3];
                const int32_t expected = used(f) ? rank.at({std::min(a, b), std::max(a, b)}) : -1;
                wrong += ids[f][k] != expected ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

// Faces sharing one edge pair in order: each takes the first later face that
// runs the edge the other way, else the first later one.
TEST(MeshEdgeIds, ManyFacesOnOneEdgePairInOrder) {
    // In "++-+--+" face 0 takes 2, the first "-" after it; face 1 passes over 2, already taken,
    // and gets 4; face 3 gets 5 and face 6 stays alone. In "--++++" face 4 finds no opposite left
    // and takes 5.
    const struct {
        const char* directions;
        std::vector<std::vector<int>> groups;
    } cases[] = {
        {"++-+--+", {{0, 2}, {1, 4}, {3, 5}, {6}}},
        {"+++", {{0, 1}, {2}}},
        {"-+-+", {{0, 1}, {2, 3}}},
        {"--++++", {{0, 2}, {1, 3}, {4, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directions);
        IndexedMesh mesh;
        const int n = int(std::string(c.directions).size());
        mesh.vertices.resize(size_t(n) + 2);
        // Each face has its own third vertex, f + 2, so slot 0 is the only edge they share.
        for (int f = 0; f < n; ++f)
            mesh.indices.push_back(c.directions[f] == '+' ? Vec3i32(0, 1, f + 2)
                                                          : Vec3i32(1, 0, f + 2));
        const std::vector<Vec3i32> ids = indexed_mesh_edge_ids(mesh);
        std::map<int32_t, std::vector<int>> by_id;
        for (int f = 0; f < n; ++f)
            by_id[ids[size_t(f)][0]].push_back(f);
        std::vector<std::vector<int>> groups;
        for (const auto& [id, faces] : by_id)
            groups.push_back(faces);
        // The map is ordered by edge number; sorting by faces makes the comparison independent of
        // it.
        std::sort(groups.begin(), groups.end());
        EXPECT_EQ(groups, c.groups);
    }
}

TEST(MeshEditing, CompactFlipMerge) {
    IndexedMesh all_used = test::tetrahedron();
    const IndexedMesh before = all_used;
    EXPECT_EQ(indexed_mesh_compact_vertices(all_used, true), 0u);
    EXPECT_EQ(all_used, before);

    IndexedMesh gaps;
    gaps.vertices = {{9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {7, 7, 7}, {0, 1, 0}};
    gaps.indices = {{1, 2, 4}};
    // Spare capacity, so that the shrinking asked for by the true flag can be seen.
    gaps.vertices.reserve(64);
    EXPECT_EQ(indexed_mesh_compact_vertices(gaps, true), 2u);
    EXPECT_EQ(gaps.indices[0], Vec3i32(0, 1, 2));
    EXPECT_EQ(gaps.vertices, (std::vector<Vec3f>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(gaps.vertices.capacity(), 3u);

    indexed_mesh_flip_triangles(gaps);
    EXPECT_EQ(gaps.indices[0], Vec3i32(0, 2, 1));

    // One record for one face. The mesh merged next has no records, so its four faces add none,
    // and its indices move up by the 3 vertices already there: {1, 2, 3} becomes (4, 5, 6).
    gaps.properties = {FaceAttribute{2, 1.5}};
    indexed_mesh_merge(gaps, test::tetrahedron());
    EXPECT_EQ(gaps.vertices.size(), 7u);
    EXPECT_EQ(gaps.indices.back(), Vec3i32(4, 5, 6));
    EXPECT_EQ(gaps.properties.size(), 1u);
}

// A fan of `vertices` points on a helix with `faces` faces cycling through them: more
// of either than one parallel block holds, so the blocks' ends fall inside both lists.
IndexedMesh mesh_utilities_fan(size_t vertices, size_t faces) {
    // Faces may repeat a corner: with 40000 vertices, face 13333 gets 13333, 13334 and 93333 %
    // 40000 = 13333. The mesh serves for comparing results, not as a solid.
    IndexedMesh mesh;
    for (size_t i = 0; i < vertices; ++i)
        mesh.vertices.emplace_back(std::cos(float(i) * 0.01f), std::sin(float(i) * 0.01f),
                                   float(i) * 1e-3f - 7.f);
    for (size_t f = 0; f < faces; ++f)
        mesh.indices.emplace_back(int32_t(f % vertices), int32_t((f + 1) % vertices),
                                  int32_t((f * 7 + 2) % vertices));
    return mesh;
}

TEST(MeshEditing, AppendTransformedIsCopyTransformAndMerge) {
    // A point is scaled, then turned, then moved: scale() multiplies on the right and leaves the
    // translation as set. The single negative factor makes the whole a mirroring.
    Transform3d turned = Transform3d::Identity();
    turned.rotate(Eigen::AngleAxisd(0.7, Vec3d(1, 2, 3).normalized()));
    turned.translation() = Vec3d(-3.25, 101.5, 0.125);
    turned.scale(Vec3d(1.5, -0.75, 2.0));
    struct Case {
        const char* name;
        IndexedMesh into;
        IndexedMesh other;
        Transform3d transform;
    };
    IndexedMesh with_records = test::cube(4);
    with_records.properties.assign(with_records.indices.size(), FaceAttribute{3, 2.5});
    const std::vector<Case> cases = {
        {"into empty, identity", {}, test::tetrahedron(), Transform3d::Identity()},
        {"into empty, mirrored", {}, mesh_utilities_fan(40000, 70000), turned},
        {"after faces, more vertices than faces", with_records, mesh_utilities_fan(50000, 20000),
         turned},
        {"after faces, nothing appended", test::cube(2), IndexedMesh(), turned},
    };
    for (const Case& c : cases) {
        // The long way round gives the expected mesh. The two are compared without a tolerance, so
        // the direct append has to arrive at the same floats.
        IndexedMesh placed = c.other;
        indexed_mesh_transform(placed, c.transform, false);
        IndexedMesh expected = c.into;
        indexed_mesh_merge(expected, placed);
        IndexedMesh got = c.into;
        indexed_mesh_append_transformed(got, c.other, c.transform);
        EXPECT_EQ(got, expected) << c.name;
    }
}

TEST(MeshEditing, FaceNormals) {
    IndexedMesh mesh = test::tetrahedron();
    // A face with a repeated corner has no area; its normal must come out as zero, not as NaN from
    // a division by zero length.
    mesh.indices.emplace_back(0, 1, 1);
    const std::vector<Vec3f> normals = indexed_mesh_face_normals(mesh);
    ASSERT_EQ(normals.size(), 5u);
    EXPECT_EQ(normals[0], Vec3f(0, 0, -1));
    EXPECT_TRUE(normals[3].isApprox(Vec3f::Ones().normalized()));
    EXPECT_EQ(normals[4], Vec3f::Zero());
}

TEST(MeshCylinder, FourStepsClosedAndOutward) {
    // Two axis points and a bottom and top point per step give 2 + 2 * 4 vertices; each step adds
    // two side faces and one on each cap, 16 in all. The ring starts at +y and turns towards -x.
    const IndexedMesh cylinder = indexed_mesh_cylinder(1, 2, EIGEN_PI / 2);
    EXPECT_EQ(cylinder.vertices.size(), 10u);
    EXPECT_EQ(cylinder.indices.size(), 16u);
    EXPECT_EQ(cylinder.vertices[2], Vec3f(0, 1, 0));
    EXPECT_EQ(cylinder.vertices[3], Vec3f(0, 1, 2));
    EXPECT_TRUE(cylinder.vertices[4].isApprox(Vec3f(-1, 0, 0)));
    const TriangleMesh mesh(cylinder);
    EXPECT_EQ(mesh.stats.open_edges, 0);
    EXPECT_NEAR(mesh.stats.volume, 4., 1e-5); // a square prism of diagonal 2
}

TEST(MeshConvexHull, CubeAndCylinderCorners) {
    IndexedMesh corners = test::cube(2);
    corners.vertices.emplace_back(0.f, 0.f, 0.f); // an inner point is dropped
    const TriangleMesh hull = TriangleMesh(corners).hull_mesh();
    EXPECT_EQ(hull.its.vertices.size(), 8u);
    EXPECT_EQ(hull.its.indices.size(), 12u);
    EXPECT_EQ(hull.its.properties.size(), 12u);
    EXPECT_EQ(hull.stats.open_edges, 0);
    EXPECT_NEAR(hull.stats.volume, 8., 1e-5);
    // A largest component of 1 in a unit normal means that it runs along an axis.
    for (const Vec3f& n : indexed_mesh_face_normals(hull.its)) {
        SCOPED_TRACE(n.transpose());
        EXPECT_NEAR(n.cwiseAbs().maxCoeff(), 1.f, 1e-6); // faces lie in the cube's sides
    }

    const IndexedMesh cylinder =
        its_convex_hull(indexed_mesh_cylinder(1, 2, EIGEN_PI / 2).vertices);
    EXPECT_EQ(cylinder.vertices.size(), 8u); // the two axis points lie on the caps
    // Eight steps make 18 vertices, of which the hull drops the two axis points.
    const TriangleMesh from_all(indexed_mesh_cylinder(3, 1, EIGEN_PI / 4));
    const TriangleMesh cylinder_hull = from_all.hull_mesh();
    EXPECT_EQ(cylinder_hull.its.vertices.size(), 16u);
    EXPECT_EQ(cylinder_hull.stats.open_edges, 0);
    EXPECT_GT(cylinder_hull.stats.volume, 0.f);
}

// Sets this large lose their inner points before Qhull sees them; the corners
// and the points on the faces (the square's) are not among them.
TEST(MeshConvexHull, LargeSetKeepsEveryCorner) {
    // 40000 + 42 * 42 * 42 = 114088 points. The lattice's lowest layer, k = 0, lies at z = -1
    // within the square, so only the corners of its top layer belong to the hull.
    std::vector<Vec3f> points;
    // A 3 mm square at z = -1, 40000 points.
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 200; ++j)
            points.emplace_back(float(-1. + 3. * i / 199), float(-1. + 3. * j / 199), -1.f);
    // A 1 mm cube's lattice above, from z = -1 / 41 to z = 1.
    for (int k = 0; k < 42; ++k)
        for (int j = 0; j < 42; ++j)
            for (int i = 0; i < 42; ++i)
                points.emplace_back(float(i / 41.), float(j / 41.), float(k / 41. * 2. - 1.));
    const TriangleMesh hull(its_convex_hull(points));
    std::vector<Vec3f> corners = hull.its.vertices;
    const auto by_coordinates = [](const Vec3f& a, const Vec3f& b) {
        return std::lexicographical_compare(a.data(), a.data() + 3, b.data(), b.data() + 3);
    };
    std::sort(corners.begin(), corners.end(), by_coordinates);
    std::vector<Vec3f> expected = {{-1, -1, -1}, {-1, 2, -1}, {2, -1, -1}, {2, 2, -1},
                                   {0, 0, 1},    {0, 1, 1},   {1, 0, 1},   {1, 1, 1}};
    std::sort(expected.begin(), expected.end(), by_coordinates);
    EXPECT_EQ(corners, expected);
    EXPECT_EQ(hull.its.indices.size(), 12u);
    EXPECT_EQ(hull.stats.open_edges, 0);
    // A third of the height times (9 + 1 + sqrt(9 * 1)) is 2 / 3 * 13.
    EXPECT_NEAR(hull.stats.volume, 26. / 3., 1e-4); // a frustum of squares 3 and 1, 2 high
}

TEST(MeshConvexHull, DegenerateInputGivesEmptySet) {
    EXPECT_TRUE(its_convex_hull({}).indices.empty());
    testing_support::start_log_capture();
    // Three points span no volume: a hull needs at least four that are not all in one plane.
    const IndexedMesh flat = its_convex_hull({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Qhull's own diagnostics reach the log, not the console.
    const std::string said = testing_support::take_log_capture();
    // rfind with position 0 matches only at the start, so Qhull's message has to be the first
    // thing logged.
    EXPECT_EQ(said.rfind("its_convex_hull: Qhull failed (1): QH6214", 0), 0u) << said;
    EXPECT_NE(said.find("its_convex_hull: Unable to create convex hull\n"), std::string::npos)
        << said;
    EXPECT_TRUE(flat.indices.empty());
    EXPECT_TRUE(flat.vertices.empty());
}

TEST(MeshConvexHull, NonFinitePointsAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (const Vec3f& bad : {Vec3f(nan, 0, 0), Vec3f(0, infinity, 0), Vec3f(0, 0, -infinity)}) {
        // These four points alone form a proper tetrahedron, so the throw is due to the added
        // point.
        std::vector<Vec3f> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        points.push_back(bad);
        EXPECT_THROW(its_convex_hull(points), InvalidArgument) << bad.transpose();
    }
}

TEST(PowerOfTwo, RoundsUp) {
    // Zero gives 1, and an exact power such as 8 stays as it is instead of moving on to 16.
    EXPECT_EQ(round_up_to_power_of_two(0), 1u);
    EXPECT_EQ(round_up_to_power_of_two(1), 1u);
    EXPECT_EQ(round_up_to_power_of_two(5), 8u);
    EXPECT_EQ(round_up_to_power_of_two(8), 8u);
}

} // namespace
} // namespace Plyvex
