// Organic branch tubes: ring and cap point counts, closed surfaces and the
// orientation of rings.

#include "engine/support/organic/BranchTubeMesh.hpp"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace Plyvex {
namespace {

// Every directed edge once, and its reverse once: a closed, consistently
// oriented surface.
void expect_closed_tube(const IndexedMesh& mesh) {
    // Triangles that share an edge run along it in opposite directions when they are wound alike.
    // A count of 2 therefore means a flipped or surplus triangle, and a missing twin means a hole.
    std::map<std::pair<int32_t, int32_t>, int> edges;
    for (const Vec3i32& f : mesh.indices)
        for (int k = 0; k < 3; ++k)
            ++edges[{f[k], f[(k + 1) % 3]}];
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1) << edge.first << "->" << edge.second;
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u)
            << edge.first << "->" << edge.second << " has no twin";
    }
}

// Sums the signed tetrahedra between the origin and each triangle, a . (b x c) / 6. For a closed
// mesh the sum doesn't depend on where the origin lies, and it is positive when the triangles face
// outwards.
double tube_volume(const IndexedMesh& mesh) {
    double v = 0;
    for (const Vec3i32& f : mesh.indices)
        v += mesh.vertices[size_t(f[0])].cast<double>().dot(
                 mesh.vertices[size_t(f[1])].cast<double>().cross(
                     mesh.vertices[size_t(f[2])].cast<double>())) /
             6.;
    return v;
}

TEST(BranchTubeMesh, RingAndCapCountsFollowTheChordTolerance) {
    struct Case {
        float radius;
        size_t ring_points;
        int32_t cap_steps;
    };
    // A chord strays 0.015 from the circle at a half angle of acos(1 - 0.015 / r). For radius 0.5
    // that is 0.2455, and pi / 0.2455 = 12.8 rounds up to 13 points; a quarter circle takes 3.2
    // such chords, hence 4 cap steps.
    for (const Case& c :
         {Case{0.5f, 13, 4}, Case{1.f, 19, 5}, Case{2.f, 26, 7}, Case{5.f, 41, 11}}) {
        SCOPED_TRACE(c.radius);
        std::vector<Vec3f> vertices;
        const MeshRing ring =
            append_circle_ring(Vec3d(1, 2, 3), Vec3d(0, 0, 1), c.radius, 0.015f, vertices);
        EXPECT_EQ(size_t(ring.end - ring.first), c.ring_points);
        EXPECT_EQ(cap_step_count(c.radius), c.cap_steps);
        // Vertical: u = (1, 0, 0), v = (0, 1, 0).
        EXPECT_NEAR(vertices[0].x(), 1 + c.radius, 1e-5);
        EXPECT_NEAR(vertices[0].y(), 2, 1e-5);
    }
}

TEST(BranchTubeMesh, TubesAreClosedWhateverTheRadii) {
    struct Case {
        const char* name;
        std::vector<TubeStation> stations;
    };
    const Case cases[] = {
        {"two elements", {{Vec3d(0, 0, 0.2), 1.f}, {Vec3d(0, 0, 0.4), 1.f}}},
        {"slanted, growing",
         {{Vec3d(0, 0, 0.2), 2.f}, {Vec3d(0.3, 0.1, 0.4), 1.f}, {Vec3d(0.5, 0.4, 0.6), 0.4f}}},
        {"tiny tip, no bottom-cap ring", {{Vec3d(0, 0, 0.2), 0.04f}, {Vec3d(0, 0, 0.4), 0.3f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexedMesh mesh;
        const auto [bottom, top] = mesh_branch_tube(c.stations, mesh);
        const Vec3d d = (c.stations[1].centre - c.stations[0].centre).normalized();
        // The bottom cap's pole lies one radius behind the first centre along the tube, so a
        // slanted tube reaches down by only the z part of its radius. The first case gives 0.2 - 1
        // = -0.8.
        EXPECT_NEAR(bottom, c.stations[0].centre.z() - c.stations[0].radius * d.z(), 1e-6);
        EXPECT_GT(top, c.stations.back().centre.z());
        expect_closed_tube(mesh);
        // The sign says something about the orientation only because the surface was found closed
        // just before.
        EXPECT_GT(tube_volume(mesh), 0);
    }
    IndexedMesh none;
    // One station gives no direction for a tube, so nothing is added and the height range is (0,
    // 0).
    EXPECT_EQ(mesh_branch_tube({{Vec3d(0, 0, 1), 1.f}}, none), std::make_pair(0.f, 0.f));
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace Plyvex
