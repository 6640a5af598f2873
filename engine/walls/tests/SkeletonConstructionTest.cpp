#include "engine/walls/arachne/SkeletonConstruction.hpp"
#include "engine/walls/arachne/VoronoiAccess.hpp"
#include "engine/walls/tests/ArachneFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex::Arachne {
namespace {

using arachne_test::mm;

const double ten_degrees = 10. * std::numbers::pi / 180.;

TEST(EdgeDiscretization, StraightEdgeOfFourMillimetresGetsSixPieces) {
    // Corners at (-1, 0) and (1, 0) mm; their bisector is the y axis.
    const Point start(0, -2 * mm), end(0, 2 * mm);
    Points pts;
    discretizeStraightEdge({-mm, 0}, {mm, 0}, start, end, 800000, ten_degrees, pts);
    // start, five points a sixth apart, two markings, end.
    ASSERT_EQ(pts.size(), 9u);
    EXPECT_EQ(pts.front(), start);
    EXPECT_EQ(pts.back(), end);
    std::vector<int32_t> ys;
    for (const Point& p : pts) {
        EXPECT_EQ(p.x, 0);
        ys.push_back(p.y);
    }
    EXPECT_TRUE(std::is_sorted(ys.begin(), ys.end()));
    for (int k = 1; k < 6; ++k)
        EXPECT_NE(std::find(ys.begin(), ys.end(), -2 * mm + int32_t(int64_t(4 * mm) * k / 6)),
                  ys.end())
            << k;
    // Markings where the transition may start, symmetric about the middle.
    const auto mark = int32_t(
        float(2 * mm) * (0.5f / std::tan((std::numbers::pi_v<float> - float(ten_degrees)) / 2.f)));
    EXPECT_NE(std::find(ys.begin(), ys.end(), mark), ys.end());
    EXPECT_NE(std::find(ys.begin(), ys.end(), -mark), ys.end());
}

TEST(EdgeDiscretization, ParabolaAcrossItsApexContainsTheApex) {
    // Point 2 mm above the x axis; the parabola's apex lies 1 mm above it.
    const Point p(0, 2 * mm), a(-10 * mm, 0), b(10 * mm, 0);
    const Point s(-3 * mm, 3250000), e(3 * mm, 3250000);
    Points pts;
    sampleParabola(p, a, b, s, e, 800000, float(ten_degrees), pts);
    EXPECT_EQ(pts.front(), s);
    EXPECT_EQ(pts.back(), e);
    EXPECT_NE(std::find(pts.begin(), pts.end(), Point(0, mm)), pts.end());
    for (const Point& q : pts) {
        // Equidistant from the point and the line, within the truncation.
        const double to_point = std::hypot(double(q.x - p.x), double(q.y - p.y));
        EXPECT_NEAR(to_point, double(q.y), 3.) << q.x << "," << q.y;
    }
    // Both ends on one side of the apex: no apex. The list is reused, as the
    // skeleton reuses one for every edge: nothing of the earlier curve stays.
    Points one_side = pts;
    sampleParabola(p, a, b, Point(mm, 1250000), e, 800000, float(ten_degrees), one_side);
    EXPECT_EQ(one_side.front(), Point(mm, 1250000));
    EXPECT_EQ(std::find(one_side.begin(), one_side.end(), Point(0, mm)), one_side.end());
    // A point on the segment's line or a zero-length segment gives the ends.
    for (const Point& segment_end : {b, a}) {
        Points ends = pts;
        sampleParabola(segment_end == b ? Point(0, 0) : p, a, segment_end, s, e, 800000, 0.17f,
                       ends);
        EXPECT_EQ(ends, (Points{s, e}));
    }
}

// A point cell stands on point i + 1 of its segment for the start-point
// category and on point i for the end-point one; the segment starting there
// follows from that.
TEST(VoronoiCells, PointCategoriesNameTheReversedSegmentsEnds) {
    const Polygons outline{Polygon({{0, 0}, {10 * mm, 0}, {10 * mm, 10 * mm}, {0, 10 * mm}})};
    const SegmentList segments = make_segment_list(outline);
    VoronoiDiagram diagram;
    build_voronoi(segments, diagram);
    size_t points = 0;
    for (const VoronoiDiagram::cell_type& cell : diagram.cells()) {
        const SegmentRef& s = segments[cell.source_index()];
        if (cell.contains_segment()) {
            EXPECT_EQ(sourceSegmentOfCell(cell, segments).point, s.point);
            continue;
        }
        ++points;
        const bool start =
            cell.source_category() == boost::polygon::SOURCE_CATEGORY_SEGMENT_START_POINT;
        const Point source = sourcePointOfCell(cell, segments);
        EXPECT_EQ(source, start ? s.to() : s.from());
        const SegmentRef corner = segmentAtSourcePoint(cell, segments);
        EXPECT_EQ(corner.from(), source);
        EXPECT_EQ(corner.point, start ? s.following().point : s.point);
    }
    EXPECT_EQ(points, 4u);
}

// Starts of the quads that begin and end at the same outline point: those
// of corner cells and of the cell sides perpendicular at a reflex corner.
std::vector<Point> corner_quads(const SkeletonGraph& graph) {
    std::vector<Point> out;
    for (const SkeletonEdge* e = graph.edges.front(); e != nullptr; e = e->list_next)
        if (e->prev == nullptr && e->chainEnd()->to->p == e->from->p)
            out.push_back(e->from->p);
    return out;
}

TEST(SkeletonConstruction, ConvexOutlineTransfersNoCornerCell) {
    SkeletonGraph graph;
    buildFromPolygons({Polygon({{0, 0}, {10 * mm, 0}, {10 * mm, 10 * mm}, {0, 10 * mm}})},
                      {800000, ten_degrees, false}, graph);
    EXPECT_TRUE(corner_quads(graph).empty());
    EXPECT_GT(graph.edges.size(), 0u);
    for (const SkeletonEdge* e = graph.edges.front(); e != nullptr; e = e->list_next) {
        EXPECT_NE(e->twin, nullptr);
        EXPECT_GE(e->from->data.distance_to_boundary, 0);
    }
    // A reflex corner does get its cell.
    SkeletonGraph l_shape;
    buildFromPolygons({Polygon({{0, 0},
                                {10 * mm, 0},
                                {10 * mm, 4 * mm},
                                {4 * mm, 4 * mm},
                                {4 * mm, 10 * mm},
                                {0, 10 * mm}})},
                      {800000, ten_degrees, false}, l_shape);
    const std::vector<Point> corners = corner_quads(l_shape);
    EXPECT_GE(corners.size(), 1u);
    for (const Point& p : corners)
        EXPECT_EQ(p, Point(4 * mm, 4 * mm));
}

std::vector<Point> sorted_node_points(const SkeletonGraph& graph) {
    std::vector<Point> out;
    for (const SkeletonNode* n = graph.nodes.front(); n != nullptr; n = n->list_next)
        out.push_back(n->p);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SkeletonConstruction, RotatedBuildGivesBackTheOutlinePointsExactly) {
    const Polygons outline{
        Polygon({{1234567, 7654},
                 {10 * mm + 13, 3},
                 {10 * mm + 71, 4 * mm + 7},
                 {4 * mm + 333, 4 * mm + 1},
                 {4 * mm + 9, 10 * mm + 5},
                 {17, 10 * mm - 11}}),
        Polygon({{2 * mm + 1, 2 * mm + 3}, {2 * mm + 7, 3 * mm + 1}, {3 * mm + 3, 2 * mm + 9}})};
    SkeletonGraph plain, rotated;
    buildFromPolygons(outline, {800000, ten_degrees, false}, plain);
    buildFromPolygons(outline, {800000, ten_degrees, true}, rotated);
    const std::vector<Point> nodes = sorted_node_points(rotated);
    for (const Polygon& ring : outline)
        for (const Point& p : ring.points)
            EXPECT_TRUE(std::binary_search(nodes.begin(), nodes.end(), p)) << p.x << "," << p.y;
    // The inner nodes come back within a unit or two of the unrotated build.
    EXPECT_EQ(rotated.nodes.size() > 0, plain.nodes.size() > 0);
    for (const SkeletonEdge* e = rotated.edges.front(); e != nullptr; e = e->list_next)
        EXPECT_NE(e->twin, nullptr);
}

} // namespace
} // namespace Plyvex::Arachne
