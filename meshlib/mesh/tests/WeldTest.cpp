/*
 * Exercises vertex welding, face normals and trace messages. The weld cases mostly split a known
 * mesh into separate triangles, or place points on or near each other, and then compare the welded
 * counts, indices and positions with the expected ones. A recording tracer supplies the cancel
 * request and keeps the messages, while a log capture shows why bad input was refused. Since
 * welding edits its mesh in place, cases that need the earlier state copy it first.
 */
#include "msbase/Weld.h"
#include "TestMeshes.h"
#include "msbase/FaceNormal.h"
#include "msbase/TraceMessage.h"
#include "scrivo/KVLog.h"
#include "testing/RecordingTracer.hpp"

#include <gtest/gtest.h>

#include <string>

using trimesh::TriMesh;
using trimesh::vec3;

namespace {
// Every face with its own three vertices.
TriMesh soup(const TriMesh& m) {
    TriMesh out;
    for (const auto& f : m.faces) {
        // The base index is taken before the three corners are added, so it names the first of
        // them.
        int b = int(out.vertices.size());
        for (int k = 0; k < 3; ++k)
            out.vertices.push_back(m.vertices[f[k]]);
        out.faces.emplace_back(b, b + 1, b + 2);
    }
    return out;
}
} // namespace

TEST(Weld, ExactWeldJoinsSoupInFirstAppearanceOrder) {
    TriMesh m;
    // Vertex 3 repeats 1 and vertex 5 repeats 2, so the old indices 3, 4, 5 become 1, 3, 2, which
    // is the second face expected below.
    m.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0),
                  vec3(1, 0, 0), vec3(1, 1, 0), vec3(0, 1, 0)};
    m.faces = {TriMesh::Face(0, 1, 2), TriMesh::Face(3, 4, 5)};
    m.colors.assign(6, vec3(1, 0, 0));
    // Two strips, each led by its length: 3 then 0, 1, 2, and 3 then 3, 4, 5.
    m.tristrips = {3, 0, 1, 2, 3, 3, 4, 5};
    // Filled on purpose, so that the weld has an adjacency table to discard.
    m.buildAcrossEdgeMap();
    testing_support::RecordingTracer tracer;
    scrivo::ScopedCapture log;
    ASSERT_TRUE(msbase::dumplicateMesh(&m, &tracer));
    // Strips of the old vertices go, and the log says so.
    EXPECT_TRUE(m.tristrips.empty());
    EXPECT_TRUE(log.contains("dumplicateMesh : triangle strips dropped"));
    EXPECT_EQ(m.vertices,
              (std::vector<vec3>{vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(1, 1, 0)}));
    EXPECT_EQ(m.faces, (std::vector<TriMesh::Face>{{0, 1, 2}, {1, 3, 2}}));
    EXPECT_EQ(m.colors.size(), 4u);
    EXPECT_TRUE(m.acrossfaces.empty()); // stale tables dropped
    EXPECT_TRUE(m.isConsistent());
    EXPECT_TRUE(m.bbox.valid);
    // The first message carries the vertex count before the weld, the last one the count after it.
    EXPECT_EQ(tracer.messages.front(), "dumplicateMesh 6");
    EXPECT_EQ(tracer.messages.back(), "dumplicateMesh over 4");

    // A sphere soup welds back to the sphere, with a table far smaller than
    // the vertex count forcing growth.
    TriMesh sphere = meshtest::icosphere(3);
    TriMesh s = soup(sphere);
    ASSERT_TRUE(msbase::dumplicateMesh(&s, nullptr, 0.01f));
    EXPECT_EQ(s.vertices.size(), sphere.vertices.size());
    // A corner left unwelded would leave an edge without a neighbour, which shows up as a negative
    // entry.
    s.buildAcrossEdgeMap();
    for (const auto& a : s.acrossfaces)
        EXPECT_TRUE(a[0] >= 0 && a[1] >= 0 && a[2] >= 0);
}

TEST(Weld, ProgressAndCancelRestoreTheMesh) {
    TriMesh s = soup(meshtest::icosphere(2)); // 960 vertices
    // A mesh 2000 units long is welded in scaled coordinates.
    for (auto& p : s.vertices)
        p *= 1000.0f;
    float scale;
    EXPECT_TRUE(msbase::computeWeldScale(&s, scale));
    // The sphere measures 2000 units across, and 2000 * 0.05 = 100.
    EXPECT_FLOAT_EQ(scale, 0.05f);
    const TriMesh before = s;

    testing_support::RecordingTracer cancel(1);
    EXPECT_FALSE(msbase::dumplicateMesh(&s, &cancel));
    // A cancelled weld must leave vertices and faces exactly as they were, not half renumbered.
    EXPECT_EQ(s.vertices, before.vertices);
    EXPECT_EQ(s.faces, before.faces);
    EXPECT_EQ(cancel.messages.back(), "dumplicateMesh over 2");

    testing_support::RecordingTracer full;
    ASSERT_TRUE(msbase::mergeNearPoints(&s, &full, 0.004f));
    // 320 faces of a closed sphere share 320 / 2 + 2 = 162 vertices.
    EXPECT_EQ(s.vertices.size(), 162u);
    EXPECT_EQ(full.progress_values.size(), 20u);
    // The tracer is asked about interruption as often as progress is reported, 20 times each.
    EXPECT_EQ(full.interrupt_calls, 20);
    EXPECT_EQ(full.messages[1], "mergeNearPoints 1");
    // Positions are kept exactly, not round-tripped through the scale.
    for (const auto& p : s.vertices)
        EXPECT_NE(std::find(before.vertices.begin(), before.vertices.end(), p),
                  before.vertices.end());
}

TEST(Weld, NearWeldDropsCollapsedFacesAndBadInput) {
    TriMesh m;
    // Vertices 0 and 1 lie 0.001 apart, inside the 0.004 tolerance used below but not equal, so
    // only the near weld joins them.
    m.vertices = {vec3(0, 0, 50), vec3(0.001f, 0, 50), vec3(5, 0, 50), vec3(5, 5, 50),
                  vec3(0, 5, 50)};
    m.faces = {TriMesh::Face(0, 1, 2), TriMesh::Face(0, 2, 3), TriMesh::Face(0, 3, 4)};
    float scale;
    EXPECT_FALSE(msbase::computeWeldScale(&m, scale)); // flat: smallest extent 0
    EXPECT_EQ(scale, 1.0f);
    TriMesh exact = m;
    ASSERT_TRUE(msbase::dumplicateMesh(&exact));
    EXPECT_EQ(exact.faces.size(), 3u); // exact weld keeps faces
    ASSERT_TRUE(msbase::mergeNearPoints(&m, nullptr, 0.004f));
    // Joining 0 and 1 leaves the first face with two equal corners, so it goes. Old vertices 2, 3,
    // 4 become 1, 2, 3, which turns (0, 2, 3) into (0, 1, 2) and (0, 3, 4) into (0, 2, 3).
    EXPECT_EQ(m.faces, (std::vector<TriMesh::Face>{{0, 1, 2}, {0, 2, 3}}));
    EXPECT_EQ(m.vertices.size(), 4u);

    scrivo::ScopedCapture log;
    for (float tol : {0.0f, -1.0f})
        EXPECT_FALSE(msbase::mergeNearPoints(&m, nullptr, tol));
    EXPECT_FALSE(msbase::dumplicateMesh(nullptr));
    TriMesh broken = m;
    broken.faces[0][2] = 99;
    EXPECT_FALSE(msbase::dumplicateMesh(&broken));
    // The bad index is still there, so the refusal came before any change to the mesh.
    EXPECT_EQ(broken.faces[0][2], 99);
    TriMesh empty;
    EXPECT_FALSE(msbase::mergeNearPoints(&empty, nullptr, 0.1f));
    EXPECT_TRUE(log.contains("not positive"));
    EXPECT_TRUE(log.contains("inconsistent mesh"));
}

TEST(Weld, HugeCoordinatesHashWithoutOverflow) {
    TriMesh m;
    // Values such as 3e30 lie far beyond a 64-bit integer, so a hash cannot simply cast them.
    // Vertex 3 equals vertex 0 and must still be matched to it.
    m.vertices = {vec3(3e30f, -3e30f, 1e9f), vec3(1e20f, 0, 0), vec3(0, 1e20f, 0),
                  vec3(3e30f, -3e30f, 1e9f)};
    m.faces = {TriMesh::Face(0, 1, 2), TriMesh::Face(3, 2, 1)};
    ASSERT_TRUE(msbase::dumplicateMesh(&m));
    EXPECT_EQ(m.faces[1][0], 0);
}

TEST(FaceNormal, SingleAndAllFaces) {
    TriMesh m;
    m.vertices = {vec3(0, 0, 0), vec3(2, 0, 0), vec3(0, 2, 0), vec3(1, 0, 0)};
    m.faces = {TriMesh::Face(0, 1, 2), TriMesh::Face(0, 3, 1)};
    // Without normalizing, the result is the cross product of two edges: (2, 0, 0) x (0, 2, 0) =
    // (0, 0, 4). Half its length is the area 2 expected below.
    EXPECT_EQ(msbase::getFaceNormal(&m, 0, false), vec3(0, 0, 4));
    EXPECT_EQ(msbase::getFaceNormal(&m, 0, true), vec3(0, 0, 1));
    EXPECT_EQ(msbase::getFaceNormal(&m, 1, true), vec3(0, 0, 1)); // collinear
    std::vector<vec3> normals;
    std::vector<float> areas;
    msbase::getFaceNormal(&m, normals, &areas);
    EXPECT_EQ(normals, (std::vector<vec3>{vec3(0, 0, 1), vec3(0, 0, 1)}));
    EXPECT_EQ(areas, (std::vector<float>{2.0f, 0.0f}));

    scrivo::ScopedCapture log;
    // Index 2 is one past the last face. Bad input gives the zero vector, unlike a collinear face,
    // which gets (0, 0, 1).
    EXPECT_EQ(msbase::getFaceNormal(&m, 2, true), vec3(0, 0, 0));
    EXPECT_EQ(msbase::getFaceNormal(nullptr, 0, true), vec3(0, 0, 0));
    EXPECT_TRUE(log.contains("msbase::getFaceNormal : error input."));
}

TEST(TraceMessage, LongTextsStayInTheBuffer) {
    testing_support::RecordingTracer tracer;
    std::string longText(5000, 'x');
    msbase::traceMessage(&tracer, "%s %d", longText.c_str(), 7);
    ASSERT_EQ(tracer.messages.size(), 1u);
    // The text is cut at 1023 characters, which with the terminator makes 1024 bytes; the trailing
    // number is lost.
    EXPECT_EQ(tracer.messages[0].size(), 1023u);
    // There is nothing to compare here: the call only has to return when no tracer is given.
    msbase::traceMessage(nullptr, "ignored");
}
