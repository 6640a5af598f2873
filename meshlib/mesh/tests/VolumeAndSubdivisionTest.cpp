/*
 * Checks mesh volume and face subdivision on small closed shapes whose results are known by
 * arithmetic. Volume serves both as a subject and as a tool: the subdivision tests measure it
 * again after splitting faces, since flat splits must not change it. Each case builds its own
 * mesh, because the calls edit meshes in place or fill their lookup tables. Rejected input is
 * judged by a zero result or an unchanged mesh together with the captured log text.
 */
#include "TestMeshes.h"
#include "facetweave/MeshVolume.h"
#include "facetweave/Subdivision.h"
#include "scrivo/KVLog.h"
#include "testing/ScratchDir.hpp"
#include "testing/WorkingDirectory.hpp"
#include "trimesh/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using trimesh::TriMesh;
using trimesh::vec3;

TEST(Volume, ClosedMeshesAndSigns) {
    TriMesh cube = meshtest::unitCube();
    EXPECT_NEAR(facetweave::getMeshTotalVolume(&cube), 1.0f, 1e-6f);
    trimesh::translateMesh(&cube, vec3(10, -20, 5));
    // The tolerance is looser than before the move because the far-off coordinates cost float
    // precision.
    EXPECT_NEAR(facetweave::getMeshTotalVolume(&cube), 1.0f, 1e-4f);
    // Swapping two corners reverses the winding of each face, so the same cube now counts as
    // negative volume.
    for (auto& f : cube.faces)
        std::swap(f[1], f[2]);
    EXPECT_NEAR(facetweave::getMeshTotalVolume(&cube), -1.0f, 1e-4f);

    // Sphere of radius 1: the inscribed polyhedron approaches 4/3 pi.
    TriMesh sphere = meshtest::icosphere(4);
    float v = facetweave::getMeshTotalVolume(&sphere);
    EXPECT_NEAR(v, 4.0f / 3.0f * float(M_PI), 0.02f);
    // The corners lie on the sphere and the flat faces cut inside it, so the volume must stay
    // below the limit.
    EXPECT_LT(v, 4.0f / 3.0f * float(M_PI));

    EXPECT_EQ(facetweave::getMeshVolume(&sphere, {}), 0.0f);
    EXPECT_EQ(facetweave::getMeshTotalVolume(nullptr), 0.0f);
    TriMesh none;
    EXPECT_EQ(facetweave::getMeshTotalVolume(&none), 0.0f);
    scrivo::ScopedCapture log;
    // One bad index voids the whole sum, even though face 0 is valid.
    EXPECT_EQ(facetweave::getMeshVolume(&sphere, {0, 100000}), 0.0f);
    EXPECT_TRUE(log.contains("out of range"));
    TriMesh shortColors = meshtest::unitCube();
    shortColors.colors = {vec3(1, 0, 0)};
    EXPECT_EQ(facetweave::getMeshTotalVolume(&shortColors), 0.0f);
    EXPECT_TRUE(log.contains("inconsistent mesh"));
}

TEST(Volume, PointCloudVolumeWritesFilesOnlyWhenAsked) {
    namespace fs = std::filesystem;
    const testing_support::ScratchDir scratch;
    const fs::path& dir = scratch.dir();
    // The volume call gets no output path, so the files land in the current directory. Being
    // declared after scratch, this object is destroyed before it.
    const testing_support::WorkingDirectory inside(dir);

    TriMesh flat;
    flat.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)};
    flat.faces = {TriMesh::Face(0, 1, 2)};
    EXPECT_EQ(facetweave::getPointCloudVolume(&flat, {}), 0.0f);
    EXPECT_FALSE(fs::exists(dir / "ori.ply"));
    // The call fills the vertex-to-face table of the mesh it is given, even when the volume is 0.
    EXPECT_FALSE(flat.vertexfaces.empty());

    facetweave::setVolumeDebugFiles(true);
    TriMesh tall = meshtest::tetrahedron();
    tall.vertices[2][2] = 0.105f; // in the eleventh height slice
    EXPECT_EQ(facetweave::getPointCloudVolume(&tall, {}), 0.0f);
    EXPECT_EQ(facetweave::getPointCloudVolume(&flat, {}), 0.0f); // zero height
    facetweave::setVolumeDebugFiles(false);
    EXPECT_TRUE(fs::exists(dir / "ori.ply"));
    EXPECT_TRUE(fs::exists(dir / "savenewmesh.ply"));
}

TEST(Subdivision, SimpleMidSplitsIntoThree) {
    TriMesh t = meshtest::tetrahedron();
    t.colors.assign(4, vec3(1, 0, 0));
    std::vector<int> chosen = {0};
    facetweave::SimpleMidSubdivision(&t, chosen);
    // One face becomes three around a new centre vertex: 4 - 1 + 3 = 6 faces and 4 + 1 = 5
    // vertices.
    EXPECT_EQ(t.faces.size(), 6u);
    EXPECT_EQ(t.vertices.size(), 5u);
    EXPECT_EQ(t.faces.back()[2], 4);
    // The chosen face is taken out and the three left move up, so the new faces start at index 3.
    EXPECT_EQ(t.faces[3], TriMesh::Face(0, 2, 4));
    EXPECT_TRUE(t.isConsistent());
    EXPECT_NEAR(facetweave::getMeshTotalVolume(&t), 1.0f / 6.0f, 1e-6f);
}

TEST(Subdivision, LoopRefinesWithoutTJunctions) {
    TriMesh t = meshtest::tetrahedron();
    std::vector<int> chosen = {0};
    std::vector<int> created;
    facetweave::loopSubdivision(&t, chosen, created);
    // The chosen face becomes four and its three neighbours are halved to meet the new edge
    // midpoints: 4 + 3 * 2 = 10 faces, 4 + 3 = 7 vertices.
    EXPECT_EQ(t.faces.size(), 10u);
    EXPECT_EQ(t.vertices.size(), 7u);
    EXPECT_EQ(created, (std::vector<int>{3, 2, 1, 0}));
    // Closed and welded: every edge has its opposite.
    t.buildAcrossEdgeMap();
    for (const auto& a : t.acrossfaces)
        EXPECT_TRUE(a[0] >= 0 && a[1] >= 0 && a[2] >= 0);
    EXPECT_NEAR(facetweave::getMeshTotalVolume(&t), 1.0f / 6.0f, 1e-6f);

    // Refining the new faces again keeps the mesh closed.
    std::vector<int> again;
    facetweave::loopSubdivision(&t, created, again);
    EXPECT_EQ(again.size(), 16u);
    // Both tables are emptied so that the check below reads adjacency built from the refined
    // faces.
    t.acrossfaces.clear();
    t.vertexfaces.clear();
    t.buildAcrossEdgeMap();
    for (const auto& a : t.acrossfaces)
        EXPECT_TRUE(a[0] >= 0 && a[1] >= 0 && a[2] >= 0);

    // The whole sphere: four times the faces.
    TriMesh s = meshtest::icosphere(1);
    std::vector<int> all(s.faces.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    std::vector<int> out;
    facetweave::loopSubdivision(&s, all, out);
    EXPECT_EQ(s.faces.size(), 320u);
    // 80 faces have 120 edges and 42 vertices; one new vertex per edge gives 162.
    EXPECT_EQ(s.vertices.size(), 162u);
}

TEST(Subdivision, BadSelectionLeavesMeshAlone) {
    scrivo::ScopedCapture log;
    // The first selection repeats a face, the second names index 4, one past the tetrahedron's
    // last face.
    for (std::vector<int> chosen : {std::vector<int>{0, 0}, std::vector<int>{4}}) {
        TriMesh t = meshtest::tetrahedron();
        std::vector<int> created;
        facetweave::loopSubdivision(&t, chosen, created);
        facetweave::SimpleMidSubdivision(&t, chosen);
        EXPECT_EQ(t.faces.size(), 4u);
        EXPECT_TRUE(created.empty());
    }
    EXPECT_TRUE(log.contains("chosen twice"));
}
