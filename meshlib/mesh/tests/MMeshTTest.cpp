/*
 * Builds small meshes, by appending vertices and faces or by selecting faces from a TriMesh, then
 * changes them and checks the links between vertices, faces and half-edges. Links are plain
 * indices into the mesh's own arrays, so deleting, compacting and exporting have to keep index and
 * position in step; expectConsistent is the shared check for that. Four switches (vvEnabled,
 * vfEnabled, ffEnabled, heEnabled) belong to the link lists, and some tests turn one off to see
 * what a deletion then leaves behind. Deleted records stay in their arrays with a flag until the
 * mesh is compacted.
 */
#include "facetweave/MMeshT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

using facetweave::MMeshT;
using trimesh::vec3;

namespace {

// Default mesh (vv, vf, ff on) with n vertices on a line.
MMeshT meshWithVertices(int n) {
    MMeshT m;
    for (int i = 0; i < n; ++i) {
        // The second coordinate is the square of i modulo 7, giving 0, 1, 4, 2, 2 for the first
        // five vertices.
        m.appendVertex(vec3(float(i), float(i * i % 7), 0.0f));
    }
    return m;
}

template <class List>
bool contains(const List& list, int v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// Takes calls with a braced list, from which a template cannot deduce its type. The explicit
// template argument in the body matters: a plain contains(list, v) would pick this overload again
// and recurse without end.
bool contains(const std::vector<int>& list, int v) {
    return contains<std::vector<int>>(list, v);
}

// Copies into a vector so that a link list can be compared with an expected one whatever its own
// container type is, order included.
template <class List>
std::vector<int> listOf(const List& list) {
    return std::vector<int>(list.begin(), list.end());
}

// Every live link names a live record at its own position.
void expectConsistent(const MMeshT& m) {
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
        EXPECT_EQ(m.vertices[i].index, int(i));
        // Checked in one direction: a face listed by a vertex must have that vertex as a corner.
        // The bound is asserted first because the next line indexes with it.
        for (int f : m.vertices[i].adjacentFaces) {
            ASSERT_LT(f, int(m.faces.size()));
            EXPECT_TRUE(contains({m.faces[f].corners.begin(), m.faces[f].corners.end()}, int(i)));
        }
    }
    for (std::size_t i = 0; i < m.faces.size(); ++i) {
        EXPECT_EQ(m.faces[i].index, int(i));
        // Being neighbours is mutual, so the other face must list this one too.
        for (int g : m.faces[i].neighbours) {
            ASSERT_LT(g, int(m.faces.size()));
            EXPECT_TRUE(contains(m.faces[g].neighbours, int(i)));
        }
    }
    for (std::size_t i = 0; i < m.halfEdges.size(); ++i) {
        const facetweave::MMeshHalfEdge& h = m.halfEdges[i];
        EXPECT_EQ(h.index, int(i));
        ASSERT_GE(h.face, 0);
        ASSERT_LT(h.face, int(m.faces.size()));
        // A negative twin means the edge has no partner. Otherwise the two must name each other,
        // and the twin must start where this one ends, so they run in opposite directions.
        if (h.twin >= 0) {
            ASSERT_LT(h.twin, int(m.halfEdges.size()));
            EXPECT_EQ(m.halfEdges[h.twin].twin, int(i));
            EXPECT_EQ(m.halfEdges[h.twin].from, h.to);
        }
    }
}

} // namespace

TEST(MMeshT, SelectionKeepsDistinctVerticesInSourceOrderAndBuildsNeighbours) {
    trimesh::TriMesh src;
    for (int i = 0; i < 8; ++i) {
        src.vertices.emplace_back(float(i), 0.0f, 0.0f);
    }
    // 0: (7,5,3)  1: (3,5,1)  2: (0,1,2) unselected  3: (7,3,5) same vertices as 0
    // 4: (1,6,4) shares only vertex 1 with face 1
    src.faces = {{7, 5, 3}, {3, 5, 1}, {0, 1, 2}, {7, 3, 5}, {1, 6, 4}};
    // The entry for 100 is there beforehand to show that the constructor adds to the map and does
    // not clear it.
    std::map<int, int> vertexMap{{100, 9}};
    std::map<int, int> faceMap;
    // Faces are numbered in the order of this selection; 99 and -1 name no source face and are
    // skipped, leaving four.
    MMeshT m(&src, {1, 0, 3, 4, 99, -1}, vertexMap, faceMap);

    EXPECT_EQ(m.vertexCount, 6);
    EXPECT_EQ(m.faceCount, 4);
    // All four switches are off after a selection, although the neighbour lists checked below are
    // filled.
    EXPECT_FALSE(m.vvEnabled || m.vfEnabled || m.ffEnabled || m.heEnabled);
    EXPECT_EQ(vertexMap,
              (std::map<int, int>{{1, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}, {100, 9}}));
    // The two maps run in opposite directions: vertexMap goes from source to new index, faceMap
    // from new to source. New face 0 is source face 1.
    EXPECT_EQ(faceMap, (std::map<int, int>{{0, 1}, {1, 0}, {2, 3}, {3, 4}}));
    // Source face 1 is 3, 5, 1, and vertexMap turns that into 1, 3, 0.
    EXPECT_EQ(m.faces[0].corners, (std::array<int, 3>{1, 3, 0}));
    // Faces 1 and 2 sit on the same three vertices: neighbours of face 0, not of each other.
    EXPECT_EQ(listOf(m.faces[0].neighbours), (std::vector<int>{1, 2}));
    EXPECT_EQ(listOf(m.faces[1].neighbours), (std::vector<int>{0}));
    EXPECT_EQ(listOf(m.faces[3].neighbours), (std::vector<int>{}));
    // The order follows the faces: face 0 brings in 1 and 3, then face 3, stored as 0, 4, 2, adds
    // 4 and 2.
    EXPECT_EQ(listOf(m.vertices[0].neighbours), (std::vector<int>{1, 3, 4, 2}));
    for (const auto& f : m.faces) {
        EXPECT_EQ(f.flags, 0u);
    }
    expectConsistent(m);
}

TEST(MMeshT, AppendSwapsAFaceThatRunsASharedEdgeTheSameWay) {
    struct Case {
        std::array<int, 3> existing;
        std::array<int, 3> appended;
        std::array<int, 3> stored;
    };
    // a = 0, b = 1, c = 2, d = 3
    const std::vector<Case> cases{{{0, 1, 3}, {0, 1, 2}, {0, 2, 1}},
                                  {{1, 0, 3}, {0, 1, 2}, {0, 1, 2}},
                                  {{0, 1, 3}, {2, 0, 1}, {2, 1, 0}}};
    for (const Case& c : cases) {
        MMeshT m = meshWithVertices(4);
        m.appendFace(c.existing[0], c.existing[1], c.existing[2]);
        m.appendFace(c.appended[0], c.appended[1], c.appended[2]);
        // A swap exchanges the last two corners and keeps the first. In the first case both faces
        // run 0 to 1, so 0, 1, 2 is stored as 0, 2, 1; in the second the existing face runs 1 to 0
        // and nothing changes.
        EXPECT_EQ(m.faces[1].corners, c.stored);
        EXPECT_EQ(listOf(m.faces[0].neighbours), (std::vector<int>{1}));
        EXPECT_EQ(listOf(m.faces[1].neighbours), (std::vector<int>{0}));
        EXPECT_EQ(m.faceCount, 2);
    }
}

TEST(MMeshT, DeletingUnlinksFromEveryListOnceAndOnlyWithTheSwitchesOn) {
    MMeshT m = meshWithVertices(5);
    m.appendFace(0, 1, 2);
    m.appendFace(2, 1, 3);
    m.appendFace(2, 3, 4);
    m.deleteFace(2);
    // A repeated call must not count twice: faceCount goes from 3 to 2 and stays there.
    m.deleteFace(2);
    EXPECT_EQ(m.faceCount, 2);
    EXPECT_FALSE(contains(m.vertices[4].adjacentFaces, 2));
    EXPECT_TRUE(m.vertices[4].neighbours.empty()); // reachable only through face 2
    EXPECT_FALSE(contains(m.vertices[3].neighbours, 4));
    EXPECT_FALSE(contains(m.faces[1].neighbours, 2));

    // Vertex deletion removes its faces only with both vertex lists on.
    m.vfEnabled = false;
    m.deleteVertex(0);
    m.deleteVertex(0);
    EXPECT_EQ(m.vertexCount, 4);
    // With vfEnabled off, face 0 stays live although its corner 0 is gone. markIncompleteFaces is
    // what finds such faces afterwards.
    EXPECT_EQ(m.faceCount, 2);
    m.markIncompleteFaces();
    EXPECT_EQ(m.faces[0].flags & MMeshT::kIncomplete, MMeshT::kIncomplete);
    EXPECT_EQ(m.faces[1].flags & MMeshT::kIncomplete, 0u);

    m.vfEnabled = true;
    m.deleteVertex(3);
    // Vertex 3 is a corner of faces 1 and 2, but face 2 was deleted before, so the count drops by
    // one.
    EXPECT_EQ(m.faceCount, 1);
    EXPECT_TRUE(m.faces[1].flags & MMeshT::kDeleted);
}

TEST(MMeshT, HalfEdgesPairOnlyManifoldEdgesAndCompactionNullsTwinsOfErasedRecords) {
    MMeshT m = meshWithVertices(5);
    // Tetrahedron 0..3 plus a fin (0, 1, 4) that makes edge 0-1 non-manifold.
    m.appendFace(0, 2, 1);
    m.appendFace(0, 1, 3);
    m.appendFace(1, 2, 3);
    m.appendFace(0, 3, 2);
    m.appendFace(0, 1, 4);
    m.buildHalfEdges();
    ASSERT_TRUE(m.heEnabled);
    // Five faces with three half-edges each.
    ASSERT_EQ(m.halfEdges.size(), 15u);
    for (const auto& h : m.halfEdges) {
        const bool edge01 = std::min(h.from, h.to) == 0 && std::max(h.from, h.to) == 1;
        const bool fin = h.face == 4;
        // Three faces meet at edge 0-1, so none of its half-edges gets a twin. The other two edges
        // of the fin belong to no second face.
        EXPECT_EQ(h.twin < 0, edge01 || fin) << h.from << "->" << h.to;
    }
    expectConsistent(m);

    m.deleteFace(4);
    m.deleteFace(0);
    m.compact();
    // Faces and half-edges shrink together, three half-edges per erased face, and the remaining
    // twin and next links must be renumbered to match.
    ASSERT_EQ(m.faces.size(), 3u);
    ASSERT_EQ(m.halfEdges.size(), 9u);
    expectConsistent(m);
    int borderEdges = 0;
    for (const auto& h : m.halfEdges) {
        borderEdges += h.twin < 0 ? 1 : 0;
        int n = h.index;
        for (int k = 0; k < 3; ++k) {
            n = m.halfEdges[n].next;
        }
        EXPECT_EQ(n, h.index); // next cycles stay whole
    }
    // Edges 0-2, 2-1 and 1-0 of face 0 each leave one half-edge without a partner. Edge 0-1 is
    // among them, since the fin is gone too.
    EXPECT_EQ(borderEdges, 3); // the hole where face 0 was
}

TEST(MMeshT, AppendedHalfEdgesFindTheirTwins) {
    MMeshT m = meshWithVertices(4);
    m.appendFace(0, 1, 2);
    m.buildHalfEdges();
    // Half-edges exist by now, so this append has to add its own three, numbered 3 to 5, and pair
    // them.
    m.appendFace(2, 1, 3);
    ASSERT_EQ(m.halfEdges.size(), 6u);
    EXPECT_EQ(m.halfEdges[3].from, 2);
    EXPECT_EQ(m.halfEdges[3].twin, 1); // 2->1 pairs with 1->2
    EXPECT_EQ(m.halfEdges[1].twin, 3);
    expectConsistent(m);
}

TEST(MMeshT, LinksSurviveGrowthPastTheReservedCapacity) {
    MMeshT m;
    const int columns = 3000; // a strip of 6000 faces, past the 5000 reserved
    for (int i = 0; i <= columns; ++i) {
        m.appendVertex(vec3(float(i), 0.0f, 0.0f));
        m.appendVertex(vec3(float(i), 1.0f, 0.0f));
    }
    for (int i = 0; i < columns; ++i) {
        const int a = 2 * i;
        m.appendFace(a, a + 2, a + 1);
        // The two faces of a column share the edge between a + 1 and a + 2 and run it in opposite
        // directions, so neither is swapped on append.
        m.appendFace(a + 1, a + 2, a + 3);
    }
    ASSERT_GT(m.faces.size(), 5000u);
    expectConsistent(m);
    EXPECT_EQ(listOf(m.faces[0].neighbours), (std::vector<int>{1}));
    // Inside the strip a face touches the one before and the one after it; face 0 has just the
    // latter.
    EXPECT_EQ(listOf(m.faces[5000].neighbours), (std::vector<int>{4999, 5001}));

    for (int f = 0; f < int(m.faces.size()); f += 10) {
        m.deleteFace(f);
    }
    trimesh::TriMesh out;
    m.exportWithAdjacency(&out);
    EXPECT_EQ(int(out.faces.size()), m.faceCount);
    // Every tenth of 6000 faces is deleted, 600 in all.
    EXPECT_EQ(out.faces.size(), 5400u);
    EXPECT_EQ(out.vertexfaces.size(), out.vertices.size());
    expectConsistent(m);
}

TEST(MMeshT, ExportDropsDeletedVerticesAndShiftsLaterOnes) {
    MMeshT m = meshWithVertices(5);
    m.vfEnabled = false; // deleting the vertex leaves its faces live
    m.appendFace(0, 1, 2);
    m.appendFace(2, 3, 4);
    m.deleteVertex(1);
    trimesh::TriMesh out;
    m.toTriMesh(&out);
    EXPECT_EQ(out.vertices.size(), 4u);
    ASSERT_EQ(out.faces.size(), 1u); // face 0 lost a corner and has nothing to refer to
    // Vertices 0, 2, 3, 4 become 0, 1, 2, 3, so the face 2, 3, 4 is written as 1, 2, 3.
    EXPECT_EQ(out.faces[0], (trimesh::TriMesh::Face{1, 2, 3}));
}

TEST(MMeshT, ReservationThresholds) {
    // Each row holds the two arguments, then the expected vertex and face capacities. One face
    // more, 8086 for 8085, lifts both from 80960 to 409600; the last row gives 1.8 times each
    // argument.
    const std::vector<std::array<int, 4>> cases{{8096, 8085, 80960, 80960},
                                                {8096, 8086, 409600, 409600},
                                                {200000, 199999, 409600, 409600},
                                                {300000, 500000, 540000, 900000}};
    for (const auto& c : cases) {
        // A new mesh per row, because reserving never lowers a capacity reached before.
        MMeshT m;
        m.reserveCapacity(c[0], c[1]);
        EXPECT_EQ(m.vertices.capacity(), std::size_t(c[2])) << c[0] << " " << c[1];
        EXPECT_EQ(m.faces.capacity(), std::size_t(c[3])) << c[0] << " " << c[1];
    }
}

TEST(MMeshT, SegmentCrossingsNeedAStrictCrossing) {
    MMeshT m;
    m.appendVertex(vec3(0.0f, 0.0f, 5.0f)); // own z is ignored
    m.appendVertex(vec3(4.0f, 0.0f, -5.0f));
    std::vector<facetweave::EdgeCrossing> out;
    const std::vector<std::pair<int, int>> edge{{0, 1}};
    m.segmentEdgeCrossings(edge, vec3(1.0f, -1.0f, 0.0f), vec3(1.0f, 1.0f, 0.0f), out);
    ASSERT_EQ(out.size(), 1u);
    // The parameter is measured along the mesh edge, not the cutting segment: x = 1 on an edge
    // from 0 to 4 is 0.25.
    EXPECT_FLOAT_EQ(out[0].t, 0.25f);
    EXPECT_EQ(out[0].from, 0);
    EXPECT_EQ(out[0].to, 1);
    out.clear();
    m.segmentEdgeCrossings(edge, vec3(0.0f, -1.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f), out); // end
    m.segmentEdgeCrossings(edge, vec3(-1.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f), out); // along
    // The mesh has two vertices, so an edge naming vertex 7 must be passed over.
    m.segmentEdgeCrossings({{0, 7}}, vec3(1.0f, -1.0f, 0.0f), vec3(1.0f, 1.0f, 0.0f), out);
    EXPECT_TRUE(out.empty());
}

TEST(MMeshT, CornerAccessorsWrapAroundTheWinding) {
    facetweave::MMeshFace f;
    f.corners = {7, 8, 9};
    // All three values are 1 modulo 3, so they must pick the same corner.
    for (int k : {1, 4, 7}) {
        EXPECT_EQ(f.cornerVertex(k), 8);
        EXPECT_EQ(f.nextCornerVertex(k), 9);
        EXPECT_EQ(f.prevCornerVertex(k), 7);
        EXPECT_EQ(f.vertexAt(k), f.cornerVertex(k));
        EXPECT_EQ(f.vertexAfter(k), f.nextCornerVertex(k));
        EXPECT_EQ(f.vertexBefore(k), f.prevCornerVertex(k));
    }
}
