/*
 * Checks the inside/outside marks put on Voronoi diagrams of small closed outlines against a
 * winding count worked out separately here. Each test turns rings of points into lines, lets Boost
 * build the diagram, runs the classification on that diagram and reads the categories back. The
 * diagram's cells name their source by position, so the classification has to get the same lines
 * in the same order as the build.
 */
#include "engine/geometry/VoronoiInsideOutside.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Plyvex {
namespace {

Lines outline_lines(const std::vector<Points>& outlines) {
    Lines lines;
    for (const Points& ring : outlines)
        for (size_t i = 0; i < ring.size(); ++i)
            lines.emplace_back(ring[i], ring[(i + 1) % ring.size()]);
    return lines;
}

// Non-zero winding of the outlines around (x, y).
bool inside(const Lines& lines, double x, double y) {
    // Counts the lines crossing the ray from the point towards +x: upward ones add one, downward
    // ones take one off. At (500, 500) in the 1000 square just the right side counts, giving 1; in
    // the clockwise hole the outer +1 and the hole's -1 cancel to 0. The half-open test on y
    // counts an end shared by two lines once.
    int winding = 0;
    for (const Line& l : lines) {
        const double cross = (l.b.x - l.a.x) * (y - l.a.y) - (x - l.a.x) * (l.b.y - l.a.y);
        if (l.a.y <= y && l.b.y > y && cross > 0)
            ++winding;
        else if (l.a.y > y && l.b.y <= y && cross < 0)
            --winding;
    }
    return winding != 0;
}

bool at_outline_point(const Lines& lines, double x, double y) {
    // Looking at line starts is enough, as each point of a closed ring starts a line.
    for (const Line& l : lines)
        if (l.a.x == x && l.a.y == y)
            return true;
    return false;
}

TEST(VoronoiInsideOutside, VerticesFollowTheOutlines) {
    const std::vector<std::vector<Points>> shapes = {
        // square
        {{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}},
        // thin rectangle
        {{{0, 0}, {10000, 0}, {10000, 400}, {0, 400}}},
        // L shape with a reflex corner
        {{{0, 0}, {3000, 0}, {3000, 1000}, {1000, 1000}, {1000, 3000}, {0, 3000}}},
        // ring: outline and a clockwise hole
        {{{0, 0}, {3000, 0}, {3000, 3000}, {0, 3000}},
         {{1000, 1000}, {1000, 2000}, {2000, 2000}, {2000, 1000}}},
        // two separate triangles
        {{{0, 0}, {2000, 0}, {1000, 1500}}, {{5000, 0}, {7000, 100}, {6000, 1700}}},
    };
    for (size_t s = 0; s < shapes.size(); ++s) {
        SCOPED_TRACE(s);
        const Lines lines = outline_lines(shapes[s]);
        VoronoiDiagram diagram;
        boost::polygon::construct_voronoi(lines.begin(), lines.end(), &diagram);
        classify_voronoi_inside_outside(diagram, lines);
        size_t inner = 0;
        for (const auto& v : diagram.vertices()) {
            SCOPED_TRACE(testing::Message() << v.x() << "," << v.y());
            const VoronoiCategory want = at_outline_point(lines, v.x(), v.y())
                                             ? VoronoiCategory::Boundary
                                         : inside(lines, v.x(), v.y()) ? VoronoiCategory::Inside
                                                                       : VoronoiCategory::Outside;
            EXPECT_EQ(voronoi_category(v), want);
            inner += want == VoronoiCategory::Inside;
        }
        EXPECT_GT(inner, 0u);
        // Finite edges between two inner vertices lie inside.
        for (const auto& e : diagram.edges()) {
            // is_finite() comes first because an infinite edge has a null vertex, which must not
            // be dereferenced.
            if (e.is_finite() && voronoi_category(*e.vertex0()) == VoronoiCategory::Inside &&
                voronoi_category(*e.vertex1()) == VoronoiCategory::Inside) {
                EXPECT_EQ(voronoi_category(e), VoronoiCategory::Inside);
            }
        }
    }
}

TEST(VoronoiInsideOutside, InfiniteEdgesBoundOutsidePointCellsAndBoundarySegmentCells) {
    const Lines lines = outline_lines({{{0, 0}, {1000, 0}, {500, 800}}});
    VoronoiDiagram diagram;
    boost::polygon::construct_voronoi(lines.begin(), lines.end(), &diagram);
    classify_voronoi_inside_outside(diagram, lines);
    size_t infinite = 0;
    for (const auto& e : diagram.edges()) {
        // Takes the half edge that leaves a vertex for infinity; its twin has the ends swapped, so
        // each pair is met once.
        if (!e.vertex1() && e.vertex0()) {
            ++infinite;
            EXPECT_EQ(voronoi_category(e), VoronoiCategory::Outside);
            for (const auto* cell : {e.cell(), e.twin()->cell()})
                EXPECT_EQ(voronoi_category(*cell), cell->contains_point()
                                                       ? VoronoiCategory::Outside
                                                       : VoronoiCategory::Boundary);
        }
    }
    EXPECT_GT(infinite, 0u);
}

} // namespace
} // namespace Plyvex
