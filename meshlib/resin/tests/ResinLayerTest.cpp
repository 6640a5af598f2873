#include "facetweave/FaceTopology.h"
#include "facetweave/ResinContourCleanup.h"
#include "facetweave/SliceLayerBuilder.h"

#include <gtest/gtest.h>

#include <unordered_map>

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using facetweave::FaceTopology;
using facetweave::SliceLayerBuilder;

namespace {

// Closed box [0, 2] x [0, 2] x [0, 2] (mm), faces wound outward.
trimesh::TriMesh box() {
    trimesh::TriMesh m;
    for (int i = 0; i < 8; ++i) {
        m.vertices.emplace_back(2.0f * float(i & 1), 2.0f * float((i >> 1) & 1),
                                2.0f * float((i >> 2) & 1));
    }
    m.faces = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
               {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    return m;
}

} // namespace

TEST(ResinLayerCut, SegmentsOfTheIntegerMeshChainIntoOneContour) {
    const trimesh::TriMesh mesh = box();
    const auto object = facetweave::MeshObject::fromTriMesh(&mesh);
    ASSERT_NE(object, nullptr);
    FaceTopology topo;
    topo.buildHeights(object.get());

    for (std::int64_t z : {std::int64_t{1000000}, std::int64_t{1234567}}) {
        SliceLayerBuilder builder;
        topo.collectSegments(z, builder.segments, builder.faceToSegment);
        EXPECT_EQ(builder.segments.size(), 8u); // two per side, none from top or bottom
        Paths closed;
        Paths open;
        builder.buildLoops(*object, closed, open);
        ASSERT_EQ(closed.size(), 1u) << z;
        EXPECT_TRUE(open.empty());
        EXPECT_EQ(closed[0].size(), 9u); // start point plus every segment's end
        EXPECT_DOUBLE_EQ(std::abs(ClipperLib::Area(closed[0])), 4e12);
    }

    // A flat face at the plane and faces touching it with one corner give nothing.
    SliceLayerBuilder top;
    topo.collectSegments(2000000, top.segments, top.faceToSegment);
    for (const auto& s : top.segments) {
        EXPECT_NE(s.endVertex, -1); // only cuts along an edge lying in the plane
    }
}

TEST(ResinLayerCut, FaceWalkClosesAroundTheMeshAndStopsAtVerticesInThePlane) {
    const trimesh::TriMesh mesh = box();
    FaceTopology topo;
    topo.build(&mesh);
    SliceLayerBuilder builder;
    Paths closed;
    Paths open;
    builder.walkFaces(topo, 1000, closed, open);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_TRUE(open.empty());
    EXPECT_EQ(closed[0].size(), 4u); // CleanPolygon keeps the corners only
    EXPECT_DOUBLE_EQ(std::abs(ClipperLib::Area(closed[0])), 4e6);

    // A tilted square whose corner lies in the plane: each walk stops there.
    trimesh::TriMesh tilted;
    tilted.vertices = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 2}};
    tilted.faces = {{0, 1, 3}, {0, 3, 2}};
    FaceTopology t2;
    t2.build(&tilted);
    SliceLayerBuilder walker;
    Paths c2;
    Paths o2;
    walker.walkFaces(t2, 1000, c2, o2);
    EXPECT_TRUE(c2.empty());
    EXPECT_FALSE(o2.empty());
}

TEST(ResinContourCleanup, JoiningOpenPolylines) {
    // Starts meet, other ends apart: not joined.
    Paths starts{{{0, 0}, {50000, 0}}, {{1000, 0}, {1000, 80000}}};
    facetweave::connectOpenPolylines(starts, 10);
    EXPECT_EQ(starts.size(), 2u);

    // End meets end: the second is reversed and appended.
    Paths ends{{{0, 0}, {50000, 0}}, {{90000, 0}, {55000, 0}}};
    facetweave::connectOpenPolylines(ends, 10);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], (Path{{0, 0}, {50000, 0}, {55000, 0}, {90000, 0}}));

    // End of the second meets start of the first: inserted in front; too-short
    // polylines stay out of the matching.
    Paths front{{{50000, 0}, {90000, 0}}, {{7, 7}}, {{0, 0}, {45000, 0}}};
    facetweave::connectOpenPolylines(front, 10);
    ASSERT_EQ(front.size(), 2u);
    EXPECT_EQ(front[0], (Path{{0, 0}, {45000, 0}, {50000, 0}, {90000, 0}}));
}

TEST(ResinContourCleanup, SelfOverlappingPolylinesClose) {
    Paths closed;
    facetweave::closeSelfOverlapping({{{0, 0}, {100000, 0}, {0, 100000}}}, closed);
    EXPECT_TRUE(closed.empty()); // three points never close

    // The first segment crosses both the last and the second-to-last segments
    // (two contours); the last segment in turn meets the first (a third).
    const Path spiral{{0, 0},           {400000, 0},       {400000, 300000}, {200000, 300000},
                      {200000, -50000}, {250000, -100000}, {200000, -200000}};
    facetweave::closeSelfOverlapping({spiral}, closed);
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_EQ(closed[0], spiral);
    EXPECT_EQ(closed[1], Path(spiral.begin(), spiral.begin() + 6));
    EXPECT_EQ(closed[2], spiral);

    EXPECT_TRUE(facetweave::segmentsMeet({0, 0}, {1000, 0}, {500, -10}, {500, 10}));
    EXPECT_TRUE(facetweave::segmentsMeet({0, 0}, {1000, 0}, {1050, 50}, {2000, 50}));
    EXPECT_FALSE(facetweave::segmentsMeet({0, 0}, {1000, 0}, {1200, 0}, {2000, 0}));
    EXPECT_TRUE(facetweave::segmentsMeet({0, 0}, {1000, 0}, {500, 0}, {2000, 0}));
}

TEST(ResinContourCleanup, CoveredContoursAreDroppedAndTheRestOrderedBySize) {
    const Path square{{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}};
    const Path fine{{0, 0}, {50000, 0}, {100000, 0}, {100000, 100000}, {0, 100000}, {0, 50000}};
    const Path far{{500000, 0}, {600000, 0}, {600000, 100000}, {500000, 100000}, {550000, 150000}};
    Paths closed{fine, far, square, square};
    facetweave::removeCoveredPolygons(closed);
    // Both squares run along the finer copy of themselves and go; order is by size.
    EXPECT_EQ(closed, (Paths{far, fine}));
}
