#include "facetweave/MeshObject.h"

#include <gtest/gtest.h>

using facetweave::MeshObject;
using trimesh::TriMesh;

namespace {

TriMesh twoTriangles(float shift) {
    // Triangle 1 repeats the shared edge's corners, moved by `shift` (mm / 1e6 units).
    TriMesh m;
    const float s = shift * 1e-6f;
    m.vertices = {{0, 0, 0}, {0, 1, 0}, {-1, 0.5f, 0}, {s, 0, 0}, {1, 0.5f, 0}, {s, 1, 0}};
    m.faces = {{0, 1, 2}, {3, 4, 5}};
    return m;
}

} // namespace

TEST(MeshObject, NearCornersWeldAndFacesFindTheirNeighbours) {
    const TriMesh near = twoTriangles(10.0f);
    const auto object = MeshObject::fromTriMesh(&near);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->vertices.size(), 4u);
    EXPECT_EQ(object->faces[0].neighbours[0], 1);
    EXPECT_EQ(object->faces[1].neighbours[2], 0); // corners 0, 4, 1 after welding
    EXPECT_EQ(object->vertices[0].faces, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(object->bounds.min.x, -1000000);
    EXPECT_EQ(object->bounds.max.y, 1000000);
}

TEST(MeshObject, WeldingOnlySearchesThePointsOwnCell) {
    TriMesh m;
    m.vertices = {{14e-6f, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {16e-6f, 0, 0}, {1, 1, 0}, {1, 0, 0}};
    m.faces = {{0, 1, 2}, {3, 4, 5}};
    const auto object = MeshObject::fromTriMesh(&m);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->vertices.size(), 6u); // 14 and 16 fall into cells 0 and 1
}

TEST(MeshObject, CollapsedOrEmptyMeshesGiveNoMesh) {
    TriMesh collapsed;
    collapsed.vertices = {{0, 0, 0}, {5e-6f, 0, 0}, {0, 1, 0}};
    collapsed.faces = {{0, 1, 2}};
    EXPECT_EQ(MeshObject::fromTriMesh(&collapsed), nullptr);
    TriMesh noFaces;
    noFaces.vertices = {{0, 0, 0}};
    EXPECT_EQ(MeshObject::fromTriMesh(&noFaces), nullptr);
    EXPECT_EQ(MeshObject::fromTriMesh(nullptr), nullptr);
}

TEST(MeshObject, AnEdgeOfFourFacesLeadsToTheSmallestTurnAboutIt) {
    // Four fins around the vertical edge (0,0,0)-(0,0,1), a quarter turn apart:
    // each fin's neighbour across the edge is the next fin a quarter turn on.
    TriMesh fins;
    fins.vertices = {{0, 0, 0},    {0, 0, 1},     {1, 0, 0.5f},
                     {0, 1, 0.5f}, {-1, 0, 0.5f}, {0, -1, 0.5f}};
    fins.faces = {{0, 1, 2}, {0, 1, 4}, {0, 1, 3}, {0, 1, 5}};
    const auto object = MeshObject::fromTriMesh(&fins);
    ASSERT_NE(object, nullptr);
    // Faces by fin direction: 0 at 0 degrees, 2 at 90, 1 at 180, 3 at 270.
    EXPECT_EQ(object->faces[0].neighbours[0], 2);
    EXPECT_EQ(object->faces[2].neighbours[0], 1);
    EXPECT_EQ(object->faces[1].neighbours[0], 3);
    EXPECT_EQ(object->faces[3].neighbours[0], 0);
    EXPECT_EQ(object->faces[0].neighbours[1], -1); // open fin edges
}
