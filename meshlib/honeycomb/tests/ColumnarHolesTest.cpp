/*
 * Checks the mesh that generateHolesColumnar builds from hexagon cells: column walls, top caps,
 * base webs between columns, and holes with tubes through shared walls. Small grids come from
 * columnCells and hole settings from holeRequest, with expected counts worked out by hand. The
 * generator also writes into the cells it is given (joint flags, top faces, ring starts,
 * separators), so the tests read both mesh and cells after a call, and reusing cells changes what
 * the next call builds. The last test takes a grid cut by a disc, where exact counts give way to
 * edge rules and, if installed, admesh's report.
 */
#include "facetweave/ColumnarHoles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "facetweave/HexagonGrid.h"
#include "facetweave/RingSectors.h"
#include "meshlib/honeycomb/tests/MeshEdgeCheck.h"
#include "testing/ScratchDir.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

using facetweave::ColumnarHoleParam;
using facetweave::HexaPolygons;

namespace {

// Complete cells of a rows x columns grid (pitch radius 5, wall 1), every
// point spanning [0, height].
HexaPolygons columnCells(int rows, int columns, float height) {
    facetweave::HexagonArrayParam request;
    request.rows = rows;
    request.columns = columns;
    request.radius = 5.0;
    request.wallWidth = 1.0;
    HexaPolygons cells = facetweave::GenerateHexagonsGridArray(request);
    for (auto& c : cells.polygons) {
        c.neighbors.resize(c.points.size());
        for (auto& r : c.neighbors) {
            r.bottomZ = 0.0f;
            r.topZ = height;
        }
    }
    return cells;
}

// With a layout radius of 4 these settings give a hole half-height of 1, a spacing of 3 and a
// first centre at height 2. Tests below rely on those numbers, so a change here shifts their hole
// counts and separator heights; the 17 ring points fix the vertex offsets they use.
ColumnarHoleParam holeRequest(bool enable) {
    ColumnarHoleParam p;
    p.ringPoints = 17;
    p.holeStart = 1.0f;
    p.holeRatio = 0.5f;
    p.holeGap = 1.0f;
    p.enableHoles = enable;
    return p;
}

} // namespace

TEST(ColumnarHoles, HoleRingStartsAtTheTopAndListsItsExtremes) {
    // The stale 99 shows that the call replaces the list instead of appending to it.
    std::vector<int> extremes{99};
    const auto ring = facetweave::buildHoleRing({1, 2, 5}, 2.0f, 17, {-3, 0, 0}, extremes);
    ASSERT_EQ(ring.size(), 17u);
    // With 17 points the quarter turns fall at 4.25 and 12.75, nearest to points 4 and 13. The
    // half turn falls at 8.5, so points 8 and 9 are equally low and both are listed.
    EXPECT_EQ(extremes, (std::vector<int>{0, 4, 8, 9, 13}));
    EXPECT_NEAR(ring[0][2], 7.0f, 1e-5);
    // u = -x: point 4 lies toward -u, that is +x.
    EXPECT_GT(ring[4][0], 2.9f);
    // Point 13 lies 13/17 of a turn from the top, about 275 degrees, so x comes close to 1 - 2 =
    // -1.
    EXPECT_LT(ring[13][0], -0.9f);
    std::vector<int> even;
    facetweave::buildHoleRing({0, 0, 0}, 1.0f, 16, {1, 0, 0}, even);
    EXPECT_EQ(even, (std::vector<int>{0, 4, 8, 12}));
}

// Runs each case twice on the same cells. Two cells give 24 wall + 8 cap + 2 web = 34 faces, and
// three around a corner give 36 + 12 + 6 + 1 = 55. Without closeBottom no web is made, which
// leaves 32 for two cells.
TEST(ColumnarHoles, ColumnsWebAndCapsWithoutHoles) {
    struct Case {
        const char* name;
        int rows, columns;
        bool dropLast, closeTop, closeBottom;
        std::size_t faces, web, corners;
    };
    // Per cell 12 wall and 4 cap triangles; joints add 2, corners 1.
    for (const Case c : {Case{"one cell", 1, 1, false, true, true, 16, 0, 0},
                         Case{"one cell open", 1, 1, false, false, true, 12, 0, 0},
                         Case{"two cells", 1, 2, false, true, true, 34, 2, 0},
                         Case{"two cells no web", 1, 2, false, true, false, 32, 0, 0},
                         Case{"three at a corner", 2, 2, true, true, true, 55, 6, 1}}) {
        HexaPolygons cells = columnCells(c.rows, c.columns, 10.0f);
        // Taking the last cell from the 2 x 2 grid leaves three cells that touch pairwise and meet
        // at one corner: three joints and one corner triangle.
        if (c.dropLast) {
            cells.polygons.pop_back();
        }
        cells.closeTop = c.closeTop;
        cells.closeBottom = c.closeBottom;
        const auto mesh = facetweave::generateHolesColumnar(cells, holeRequest(false));
        // Six points at the bottom and six at the top of each cell; caps and webs reuse these
        // vertices and add none.
        EXPECT_EQ(mesh->vertices.size(), 12u * cells.polygons.size()) << c.name;
        EXPECT_EQ(mesh->faces.size(), c.faces) << c.name;
        EXPECT_EQ(cells.topFaces.size(), c.closeTop ? 4u * cells.polygons.size() : 0u) << c.name;
        int joined = 0;
        int cornered = 0;
        for (const auto& cell : cells.polygons) {
            for (const auto& r : cell.neighbors) {
                joined += r.baseJoined;
                cornered += r.cornerJoined;
                EXPECT_TRUE(r.ringStarts.empty());
            }
        }
        EXPECT_EQ(std::size_t(joined), c.web) << c.name; // two records per joint
        // A corner triangle is marked in the records of all three cells around it.
        EXPECT_EQ(std::size_t(cornered), 3 * c.corners) << c.name;
        for (std::size_t f = 0; f < mesh->faces.size(); ++f) {
            // Caps face down into the column; so do web triangles.
            const auto& t = mesh->faces[f];
            const auto& a = mesh->vertices[std::size_t(t[0])];
            const auto& b = mesh->vertices[std::size_t(t[1])];
            const auto& d = mesh->vertices[std::size_t(t[2])];
            // The z part of the cross product is enough, because the check below picks triangles
            // lying at one height. It is negative when the corners run clockwise seen from above.
            const float nz = (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
            if (a[2] == b[2] && b[2] == d[2]) {
                EXPECT_LT(nz, 0.0f) << c.name << " face " << f;
            }
        }
        // A second call builds no web again.
        const auto again = facetweave::generateHolesColumnar(cells, holeRequest(false));
        // The joint flags stay set in the cells after the first call, so the repeat yields walls
        // and caps alone: 55 - 6 - 1 = 48 in the corner case.
        EXPECT_EQ(again->faces.size(), c.faces - c.web - c.corners) << c.name;
    }
}

TEST(ColumnarHoles, OneHoleWallGetsTwoRingsAndATube) {
    // Height 3.5: W = 1, P = 3, z(0) = 2, T0 = 3; hole 0 only.
    HexaPolygons cells = columnCells(1, 2, 3.5f);
    ColumnarHoleParam p = holeRequest(true);
    // Overrides the grid's own value, 5 - 1/sqrt(3) or about 4.42, so that the hole layout comes
    // out in round numbers. The cell points do not move.
    cells.radius = 4.0f;
    const auto mesh = facetweave::generateHolesColumnar(cells, p);
    // Cell 1 lies across side 5 of cell 0; the same wall is side 2 of cell 1, as facing sides
    // differ by three.
    const auto& r0 = cells.polygons[0].neighbors[5];
    const auto& r1 = cells.polygons[1].neighbors[2];
    ASSERT_TRUE(r0.holesBuilt && r1.holesBuilt);
    EXPECT_EQ(r0.holeCount, 1);
    EXPECT_FALSE(r0.multiHole);
    // The two cells take 12 vertices each, so the first ring starts at 24 and the second, 17
    // points later, at 41.
    EXPECT_EQ(r0.ringStarts, std::vector<int>{24});
    EXPECT_EQ(r1.ringStarts, std::vector<int>{41});
    EXPECT_EQ(r0.ringExtremes, (std::vector<int>{0, 4, 8, 9, 13}));
    EXPECT_EQ(mesh->vertices.size(), 24u + 34u);
    // Walls: 11 plain edges of 2 triangles, 2 one-hole panels of 17 + 4;
    // caps 8, web 2, tube 34.
    EXPECT_EQ(mesh->faces.size(), 10u * 2u + 2u * 21u + 8u + 2u + 34u);
    // Two well-wound faces walk their common edge once in each direction, so a count of 2 for one
    // direction exposes a flipped or doubled face.
    for (const auto& [edge, uses] : facetweave::honeycomb_test::directedEdges(*mesh)) {
        EXPECT_EQ(uses, 1);
    }
}

TEST(ColumnarHoles, ThreeHoleWallGetsSeparatorsAtTheirHeights) {
    // Height 11: holes 0, 1, 2 (tops at 3, 6, 9 under P = 3).
    HexaPolygons cells = columnCells(1, 2, 11.0f);
    cells.radius = 4.0f;
    const ColumnarHoleParam p = holeRequest(true);
    const auto mesh = facetweave::generateHolesColumnar(cells, p);
    // Must use the same radius as cells.radius, or the separator heights below would not match the
    // mesh.
    const facetweave::HoleLayout L(4.0f, p);
    const auto& r0 = cells.polygons[0].neighbors[5];
    ASSERT_EQ(r0.holeCount, 3);
    EXPECT_TRUE(r0.multiHole);
    EXPECT_EQ(r0.ringStarts.size(), 3u);
    // Separators lie between neighbouring holes, so three holes need two, each filed under the
    // index of the upper hole.
    EXPECT_EQ(r0.separatorHoles, (std::vector<int>{1, 2}));
    ASSERT_EQ(r0.separatorVertices.size(), 2u);
    // No two vertices coincide, so the weld keeps every index.
    for (int h = 0; h < 2; ++h) {
        const int m = r0.separatorHoles[std::size_t(h)];
        const auto& v = mesh->vertices[std::size_t(r0.separatorVertices[std::size_t(h)])];
        // This is halfway between the centres of holes m - 1 and m. With z0 = 2 and H = 1.5 it
        // gives 3.5 for m = 1 and 6.5 for m = 2, between centres at 2, 5 and 8.
        EXPECT_FLOAT_EQ(v[2], float(2 * m - 1) * L.H + L.z0);
        EXPECT_EQ(v[0], cells.polygons[0].points[5][0]);
    }
    // One tube of 34 triangles per ring pair: faces joining ring A and ring B.
    for (const int a : r0.ringStarts) {
        std::size_t tube = 0;
        for (const auto& f : mesh->faces) {
            bool inA = false;
            bool inB = false;
            bool outside = false;
            for (int k = 0; k < 3; ++k) {
                // Ring B follows ring A directly in the vertex list: a to a + 16 is ring A, a + 17
                // to a + 33 is ring B.
                inA |= f[k] >= a && f[k] < a + 17;
                inB |= f[k] >= a + 17 && f[k] < a + 34;
                outside |= f[k] < a || f[k] >= a + 34;
            }
            // Panel faces around a ring are not counted, because they do not join both rings.
            tube += inA && inB && !outside;
        }
        EXPECT_EQ(tube, 34u) << a;
    }
    for (const auto& [edge, uses] : facetweave::honeycomb_test::directedEdges(*mesh)) {
        EXPECT_EQ(uses, 1);
    }
}

namespace {

constexpr double kUnit = 0.0001; // mm per clipping unit

// Drops z and rounds to whole units, since Clipper works on integer coordinates: 1.23456 mm
// becomes 12346.
ClipperLib::Path toUnits(const std::vector<trimesh::vec3>& points) {
    ClipperLib::Path path;
    for (const auto& p : points) {
        path.emplace_back(std::llround(p[0] / kUnit), std::llround(p[1] / kUnit));
    }
    return path;
}

// The first number after the colon of the report line starting with label.
double admeshFigure(const std::string& report, const std::string& label) {
    // The leading newline ties the label to the start of a line, so the same words in the middle
    // of another line do not match.
    const std::size_t at = report.find("\n" + label);
    if (at == std::string::npos) {
        // The figures expected below are 0 or more, so a missing label fails its check instead of
        // passing as 0.
        return -1.0;
    }
    const std::size_t colon = report.find(':', at);
    return std::strtod(report.c_str() + colon + 1, nullptr);
}

// The grid clipped to a disc as a caller would: cells cut by the disc keep
// their surviving corners and sides through the ring-sector maps; cells with
// less than a third of their area left are dropped. Spans vary per point.
HexaPolygons clippedColumnCells() {
    HexaPolygons grid = columnCells(5, 5, 1.0f);
    const trimesh::vec3 middle = grid.polygons[12].center;
    ClipperLib::Path disc;
    for (int k = 0; k < 64; ++k) {
        const double a = k * 2.0 * M_PI / 64.0;
        disc.emplace_back(std::llround((middle[0] + 19.0 * std::cos(a)) / kUnit),
                          std::llround((middle[1] + 19.0 * std::sin(a)) / kUnit));
    }
    // Copying and then clearing keeps the grid's radius and close flags while the cell list is
    // rebuilt.
    HexaPolygons cells = grid;
    cells.polygons.clear();
    int clipped = 0;
    for (const auto& cell : grid.polygons) {
        const ClipperLib::Path hexagon = toUnits(cell.points);
        ClipperLib::Clipper clipper;
        clipper.AddPath(hexagon, ClipperLib::ptSubject, true);
        clipper.AddPath(disc, ClipperLib::ptClip, true);
        ClipperLib::Paths parts;
        clipper.Execute(ClipperLib::ctIntersection, parts);
        // A cell wholly outside the disc yields no part at all and is dropped here as well.
        if (parts.size() != 1 || ClipperLib::Area(parts[0]) < ClipperLib::Area(hexagon) / 3.0) {
            continue;
        }
        facetweave::HexaPolygon c = cell;
        // One square millimetre is 1e8 square units, so 1e6 stands for 0.01 square millimetres.
        // Smaller differences count as rounding, and the cell stays complete with its original
        // points.
        if (std::fabs(ClipperLib::Area(parts[0]) - ClipperLib::Area(hexagon)) > 1e6) {
            ++clipped;
            c.complete = false;
            c.points.clear();
            for (const auto& q : parts[0]) {
                c.points.emplace_back(float(q.X * kUnit), float(q.Y * kUnit), 0.0f);
            }
            std::vector<std::map<int, int>> maps;
            // The cut outline has its own point order and count, so point k need no longer be
            // corner k. The four maps translate between points and corners and between edges and
            // sides, in the order the next lines unpack them.
            facetweave::classifyRingSectors(parts, hexagon, grid.radius, kUnit, maps);
            c.pointToCorner = maps[0];
            c.cornerToPoint = maps[1];
            c.edgeToSide = maps[2];
            c.sideToEdge = maps[3];
        }
        // Has to follow the clipping, since there is one record per point and a cut cell may not
        // have six.
        c.neighbors.assign(c.points.size(), {});
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            // The top slopes with x: 14 at x = 0 and 16 at x = 20.
            c.neighbors[i].topZ = 14.0f + 0.1f * c.points[i][0];
        }
        cells.polygons.push_back(c);
    }
    // Makes sure the disc really cuts cells; otherwise the maps would go untested.
    EXPECT_GE(clipped, 6);
    return cells;
}

} // namespace

TEST(ColumnarHoles, ClippedGridWithHolesIsConsistentAndOpenOnlyAtTheBase) {
    HexaPolygons cells = clippedColumnCells();
    const auto mesh = facetweave::generateHolesColumnar(cells, holeRequest(true));
    int rings = 0;
    for (const auto& c : cells.polygons) {
        for (const auto& r : c.neighbors) {
            rings += int(r.ringStarts.size());
        }
    }
    // Without rings the edge checks below would say nothing about holes.
    EXPECT_GT(rings, 20);
    const auto uses = facetweave::honeycomb_test::directedEdges(*mesh);
    std::map<int, int> openOut;
    std::map<int, int> openIn;
    for (const auto& [edge, count] : uses) {
        EXPECT_EQ(count, 1) << edge.first << "->" << edge.second;
        // An edge without its reverse has a face on one side only, so it belongs to the open
        // border. That is accepted at z = 0 alone, where the columns have no floor.
        if (uses.count({edge.second, edge.first}) == 0) {
            ++openOut[edge.first];
            ++openIn[edge.second];
            EXPECT_EQ(mesh->vertices[std::size_t(edge.first)][2], 0.0f);
            EXPECT_EQ(mesh->vertices[std::size_t(edge.second)][2], 0.0f);
        }
    }
    // Open edges chain into closed loops: every open-border vertex is entered
    // as often as it is left.
    EXPECT_FALSE(openOut.empty());
    EXPECT_EQ(openOut, openIn);

    // The edge checks have already run by now, so a machine without admesh loses just this
    // cross-check.
    if (std::system("command -v admesh >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "admesh is not installed";
    }
    testing_support::ScratchDir scratch;
    const std::string stl = scratch.path("columns.stl");
    ASSERT_TRUE(mesh->saveToFile(stl));
    const std::string command = "admesh '" + stl + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        report += buffer;
    }
    // A popen stream must be closed with pclose, which waits for admesh and returns its exit
    // status.
    EXPECT_EQ(pclose(pipe), 0) << report;
    // admesh reads every facet, finds one part, nothing degenerate, and only
    // the base rim open (facets with one free edge).
    EXPECT_EQ(admeshFigure(report, "Number of facets"), double(mesh->faces.size())) << report;
    EXPECT_EQ(admeshFigure(report, "Facets with 2 disconnected edges"), 0.0) << report;
    EXPECT_EQ(admeshFigure(report, "Facets with 3 disconnected edges"), 0.0) << report;
    EXPECT_EQ(admeshFigure(report, "Number of parts"), 1.0) << report;
    EXPECT_EQ(admeshFigure(report, "Degenerate facets"), 0.0) << report;
    EXPECT_EQ(admeshFigure(report, "Facets removed"), 0.0) << report;
}
