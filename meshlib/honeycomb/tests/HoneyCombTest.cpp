/*
 * Checks the honeycomb generator from its parameter test to the finished shell, mostly on
 * axis-aligned boxes. Table rows fix which number checkParam returns and which ErrorCode
 * honeyCombGenerate reports for refused input. Finished shells are judged by their bounding box,
 * by the boundary loops on z = 0 counted against a second cell builder, and by admesh's report
 * where that tool is present. Two tests call alignToRegion and placeHexagonCells directly, to see
 * values the full call does not return. Tests build their own meshes and parameters, so none
 * depends on another having run.
 */
#include "facetweave/HoneyComb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "facetweave/EmbedHolesHexa.h"
#include "facetweave/MeshContours.h"
#include "facetweave/MeshEdgeTopology.h"
#include "meshlib/honeycomb/CombPipeline.h"
#include "meshlib/honeycomb/tests/CombFixtures.h"
#include "testing/RecordingTracer.hpp"
#include "testing/ScratchDir.hpp"

using facetweave::CombParam;
using facetweave::ErrorCode;
using facetweave::honeyCombGenerate;
using facetweave::honeycomb_test::admeshReport;
using facetweave::honeycomb_test::box;

namespace {

// Steps to the next representable float, the smallest change that can cross an inclusive limit:
// above(2.5f) is about 2.5000002.
float above(float v) {
    return std::nextafter(v, std::numeric_limits<float>::max());
}
// Mirror of above(): below(1.0f) is about 0.99999994.
float below(float v) {
    return std::nextafter(v, -std::numeric_limits<float>::max());
}

// The codes follow the order of the tests: 1 shell, 2 hexagon, 3 wall, 4 hole diameter, 5 hole
// gap, 6 hole start, 7 mode, 8 face groups. A row that breaks two rules must get the lower code.
TEST(HoneyCombCheckParam, FirstFailingTestInOrder) {
    struct Case {
        const char* name;
        void (*edit)(CombParam&);
        int expected;
    };
    // Rows state only what they change and lean on the defaults for the rest. The two wall rows,
    // for instance, hold only while the default hexagon is 6. A changed default can therefore
    // shift the expected codes.
    const Case cases[] = {
        {"defaults", [](CombParam&) {}, 0},
        {"hole diameter at its limit", [](CombParam& p) { p.holeDiameter = 2.5f; }, 0},
        {"hole diameter 2.51", [](CombParam& p) { p.holeDiameter = 2.51f; }, 4},
        {"hole diameter one ulp above", [](CombParam& p) { p.holeDiameter = above(2.5f); }, 4},
        {"hole diameter one ulp below 1", [](CombParam& p) { p.holeDiameter = below(1.0f); }, 4},
        {"wall equal to hexagon", [](CombParam& p) { p.wallWidth = 6.0f; }, 0},
        {"wall one ulp above hexagon", [](CombParam& p) { p.wallWidth = above(6.0f); }, 3},
        {"shell one ulp below 0.5", [](CombParam& p) { p.shellThickness = below(0.5f); }, 1},
        {"shell at 10", [](CombParam& p) { p.shellThickness = 10.0f; }, 0},
        {"hexagon one ulp above 10", [](CombParam& p) { p.hexagonSize = above(10.0f); }, 2},
        {"gap 0.99", [](CombParam& p) { p.holeGap = 0.99f; }, 5},
        {"hexagon 2 with holes",
         [](CombParam& p) {
             // The hole diameter keeps its default here, yet the code is 4, so its limit depends
             // on the hexagon and not only on a fixed range.
             p.hexagonSize = 2.0f;
             // Keeps the wall no wider than the shrunken hexagon; otherwise code 3 could answer
             // before the hole test is reached.
             p.wallWidth = 1.0f;
         },
         4},
        {"hexagon 2 without holes",
         [](CombParam& p) {
             p.hexagonSize = 2.0f;
             p.wallWidth = 1.0f;
             // With holes off the same sizes pass, so the diameter is not held against the
             // hexagon.
             p.holeEnabled = false;
         },
         0},
        {"gap NaN", [](CombParam& p) { p.holeGap = std::nanf(""); }, 5},
        {"start 3.01", [](CombParam& p) { p.holeStartHeight = 3.01f; }, 6},
        {"mode 2", [](CombParam& p) { p.selectionMode = 2; }, 7},
        {"mode 1, second group empty",
         [](CombParam& p) {
             p.selectionMode = 1;
             p.faceGroups = {{5}, {}};
         },
         8},
        {"mode 1, one group",
         [](CombParam& p) {
             p.selectionMode = 1;
             p.faceGroups = {{5}};
         },
         8},
        {"mode 1, two groups",
         [](CombParam& p) {
             // Two non-empty groups are enough at this point. No mesh is passed to checkParam, so
             // it cannot tell whether faces 5 and 7 exist.
             p.selectionMode = 1;
             p.faceGroups = {{5}, {7}};
         },
         0},
        {"shell wrong before mode wrong",
         [](CombParam& p) {
             // Breaks rules 1 and 7 together; the shell's code must win.
             p.shellThickness = 0.4f;
             p.selectionMode = 2;
         },
         1},
        {"hexagon wrong before wall wrong",
         [](CombParam& p) {
             p.hexagonSize = 11.0f;
             p.wallWidth = 0.5f;
         },
         2},
    };
    for (const Case& c : cases) {
        // A fresh object per row keeps one row's edit out of the next.
        CombParam p;
        c.edit(p);
        EXPECT_EQ(facetweave::checkParam(p), c.expected) << c.name;
    }
}

// Vertex and face bytes of a mesh, for exact comparisons.
std::string meshBytes(const trimesh::TriMesh& m) {
    // Equality of these bytes is stricter than equality of shape: the same triangles in another
    // order differ, and so do 0.0f and -0.0f.
    std::string bytes(reinterpret_cast<const char*>(m.vertices.data()),
                      m.vertices.size() * sizeof(m.vertices[0]));
    bytes.append(reinterpret_cast<const char*>(m.faces.data()),
                 m.faces.size() * sizeof(m.faces[0]));
    return bytes;
}

// The boundary loops of the shell's faces lying on the plane z = 0.
std::vector<std::vector<trimesh::vec3>> bottomLoops(const trimesh::TriMesh& shell) {
    trimesh::TriMesh bottom;
    // All vertices are copied so that the face indices taken from the shell stay valid while faces
    // are picked.
    bottom.vertices = shell.vertices;
    for (const auto& f : shell.faces) {
        // All three corners must lie on the plane. A wall triangle that merely stands on it with
        // one edge is left out, so that edge stays open and becomes part of a loop.
        if (std::abs(shell.vertices[f[0]][2]) < 1e-3f &&
            std::abs(shell.vertices[f[1]][2]) < 1e-3f &&
            std::abs(shell.vertices[f[2]][2]) < 1e-3f) {
            bottom.faces.push_back(f);
        }
    }
    // Has to follow the selection, since only then is it known which vertices no face uses.
    bottom.removeOrphanVertices();
    return facetweave::GetOpenMeshBoundarys(&bottom);
}

// A honeycomb on the bottom (first) side of a closed box: a closed
// 2-manifold inside the input's box, one opening per kept cell, none nearer
// than the shell thickness to the rim.
void expectShellOnBottom(const trimesh::TriMesh& input) {
    // A failed ASSERT or a skip in this helper leaves only the helper, so a caller that adds steps
    // after it would still run them.
    testing_support::RecordingTracer tracer;
    ErrorCode code = facetweave::NoError;
    const CombParam param;
    const auto shell = honeyCombGenerate(&input, code, param, &tracer);
    ASSERT_EQ(code, facetweave::NoError);
    ASSERT_TRUE(shell);
    // Compares count, order and exact float values, so adding or moving a progress report in the
    // generator breaks this line.
    EXPECT_EQ(tracer.progress_values, (std::vector<float>{0.35f, 0.5f, 0.65f, 0.95f}));

    shell->bbox.valid = false;
    shell->computeBoundingBox();
    // The input's box is read as it stands, so callers must pass a mesh whose bounding box is
    // already computed.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(shell->bbox.min[k], input.bbox.min[k], 1e-3) << k;
        EXPECT_NEAR(shell->bbox.max[k], input.bbox.max[k], 1e-3) << k;
    }

    // The cell builder of embedded holes places the same cells with the
    // default parameters.
    const std::size_t cells = facetweave::generateEmbedHolesHexa(&input).polygons.size();
    // Without this, a plate with no cells and no openings would satisfy the counts below as 0 ==
    // 0.
    ASSERT_GT(cells, 0u);
    const auto loops = bottomLoops(*shell);
    // One loop per opening plus the outer rim.
    EXPECT_EQ(loops.size(), cells + 1);
    const float lo = input.bbox.min[0];
    const float hi = input.bbox.max[0];
    std::size_t openings = 0;
    for (const auto& loop : loops) {
        bool rim = false;
        float nearest = std::numeric_limits<float>::max();
        for (const trimesh::vec3& p : loop) {
            // Distance to the nearest of the four sides, which is right only for an upright
            // rectangular input. In a 40 mm box, a point 3 mm from one side and 12 mm from another
            // gives min(3, 37, 12, 28) = 3. Looking at vertices is enough, because along a
            // straight edge this minimum is never smaller than at both ends.
            const float d = std::min(
                {p[0] - lo, hi - p[0], p[1] - input.bbox.min[1], input.bbox.max[1] - p[1]});
            // One vertex on a side marks the whole loop as the rim, which exempts it from the
            // thickness test.
            rim = rim || d < 1e-3f;
            nearest = std::min(nearest, d);
        }
        if (!rim) {
            ++openings;
            // 2 mm is the default shell thickness; the small allowance absorbs float rounding.
            EXPECT_GE(nearest, 2.0f - 1e-3f);
        }
    }
    // Together with the loop count this leaves exactly one rim.
    EXPECT_EQ(openings, cells);

    // Comes last so that the geometric checks above also run where admesh is absent.
    const auto report = admeshReport(*shell);
    if (report.empty()) {
        GTEST_SKIP() << "admesh is not installed";
    }
    // An equal count shows that admesh neither dropped nor added facets while reading the shell.
    EXPECT_EQ(report.at("Number of facets"), double(shell->faces.size()));
    EXPECT_EQ(report.at("Total disconnected facets"), 0.0);
    EXPECT_EQ(report.at("Number of parts"), 1.0);
}

TEST(HoneyCombGenerate, Cube40GivesClosedShellWithOpenings) {
    expectShellOnBottom(box(40.0f, 40.0f, 40.0f));
}

TEST(HoneyCombGenerate, AdmeshBlockScaledGivesClosedShell) {
    const std::string path = "/usr/share/doc/admesh/examples/block.stl";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "admesh's example block is not installed";
    }
    trimesh::TriMesh block = facetweave::honeycomb_test::readAsciiStl(path, 10.0f);
    // Two triangles for each of six sides; stops early if the installed file holds some other
    // shape.
    ASSERT_EQ(block.faces.size(), 12u);
    testing_support::RecordingTracer tracer;
    ErrorCode code = facetweave::NoError;
    const auto shell = honeyCombGenerate(&block, code, CombParam{}, &tracer);
    ASSERT_EQ(code, facetweave::NoError);
    ASSERT_TRUE(shell);
    shell->computeBoundingBox();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(shell->bbox.min[k], block.bbox.min[k], 1e-3) << k;
        EXPECT_NEAR(shell->bbox.max[k], block.bbox.max[k], 1e-3) << k;
    }
    const auto report = admeshReport(*shell);
    if (report.empty()) {
        GTEST_SKIP() << "admesh is not installed";
    }
    EXPECT_EQ(report.at("Total disconnected facets"), 0.0);
    EXPECT_EQ(report.at("Number of parts"), 1.0);
}

// Every refusal must yield both an empty pointer and its own code. The code is set back to NoError
// before each call, so a value left by the previous one cannot pass the check.
TEST(HoneyCombGenerate, FailureCodesGiveEmptyResults) {
    testing_support::ScratchDir scratch;
    CombParam param;
    // Asks for a capture, to show that a null mesh is refused before any file is written.
    param.captureFile = scratch.path("null.cap");
    ErrorCode code = facetweave::NoError;
    EXPECT_FALSE(honeyCombGenerate(nullptr, code, param, nullptr));
    EXPECT_EQ(code, facetweave::NullMesh);
    EXPECT_FALSE(std::filesystem::exists(param.captureFile));

    // A 2 mm margin on both sides leaves 5 - 2 * 2 = 1 mm, too little for a 6 mm hexagon.
    const trimesh::TriMesh small = box(5.0f, 5.0f, 5.0f);
    code = facetweave::NoError;
    EXPECT_FALSE(honeyCombGenerate(&small, code, CombParam{}, nullptr));
    EXPECT_EQ(code, facetweave::NoCells);

    const trimesh::TriMesh cube = box(40.0f, 40.0f, 40.0f);
    CombParam mode2;
    mode2.selectionMode = 2;
    code = facetweave::NoError;
    EXPECT_FALSE(honeyCombGenerate(&cube, code, mode2, nullptr));
    EXPECT_EQ(code, facetweave::InvalidMode);

    CombParam badGroup;
    badGroup.selectionMode = 1;
    // The cube has faces 0 to 11, so 12 is the first index out of range. Both groups are
    // non-empty, so the refusal has to come from comparing them with the mesh.
    badGroup.faceGroups = {{0}, {12}};
    code = facetweave::NoError;
    EXPECT_FALSE(honeyCombGenerate(&cube, code, badGroup, nullptr));
    EXPECT_EQ(code, facetweave::InvalidMode);

    trimesh::TriMesh broken = cube;
    // The cube's vertices are 0 to 7. One index past the end is reported with the same code as a
    // missing mesh.
    broken.faces[3][1] = 8;
    code = facetweave::NoError;
    EXPECT_FALSE(honeyCombGenerate(&broken, code, CombParam{}, nullptr));
    EXPECT_EQ(code, facetweave::NullMesh);
}

TEST(HoneyCombGenerate, RefusedParametersAndHugeGridsGiveCodes) {
    const trimesh::TriMesh cube = box(40.0f, 40.0f, 40.0f);
    struct Case {
        const char* name;
        void (*edit)(CombParam&);
        ErrorCode expected;
    };
    // Size and hole faults, numbered 1 to 6 by checkParam, become InvalidParam; mode and group
    // faults, 7 and 8, become InvalidMode.
    const Case cases[] = {
        {"shell 0.1", [](CombParam& p) { p.shellThickness = 0.1f; }, facetweave::InvalidParam},
        {"hexagon NaN", [](CombParam& p) { p.hexagonSize = std::nanf(""); },
         facetweave::InvalidParam},
        {"wall above hexagon", [](CombParam& p) { p.wallWidth = 7.0f; }, facetweave::InvalidParam},
        {"hole start 50", [](CombParam& p) { p.holeStartHeight = 50.0f; },
         facetweave::InvalidParam},
        {"one group",
         [](CombParam& p) {
             p.selectionMode = 1;
             p.faceGroups = {{0}};
         },
         facetweave::InvalidMode},
    };
    for (const Case& c : cases) {
        CombParam p;
        c.edit(p);
        ErrorCode code = facetweave::NoError;
        EXPECT_FALSE(honeyCombGenerate(&cube, code, p, nullptr)) << c.name;
        EXPECT_EQ(code, c.expected) << c.name;
    }
    // The smallest cells over a 20 m plate: a code at once instead of a
    // grid of millions of cells.
    const trimesh::TriMesh plate = box(20000.0f, 20000.0f, 10.0f);
    CombParam tiny;
    tiny.hexagonSize = 1.0f;
    tiny.wallWidth = 1.0f;
    // With holes on, so small a hexagon would be refused for its hole diameter, and InvalidParam
    // would hide the code wanted here.
    tiny.holeEnabled = false;
    ErrorCode code = facetweave::NoError;
    EXPECT_FALSE(honeyCombGenerate(&plate, code, tiny, nullptr));
    EXPECT_EQ(code, facetweave::TooManyCells);
}

TEST(HoneyCombGenerate, SmallHexagonsWithoutHolesGiveAShell) {
    // The 2 mm margins leave 8 - 4 = 4 mm across, enough for a 2 mm hexagon.
    const trimesh::TriMesh cube = box(8.0f, 8.0f, 8.0f);
    CombParam param;
    param.hexagonSize = 2.0f;
    param.wallWidth = 1.0f;
    param.holeEnabled = false;
    ASSERT_EQ(facetweave::checkParam(param), 0);
    // Starts from a failure code, so the check below proves that success writes NoError.
    ErrorCode code = facetweave::NoCells;
    const auto shell = honeyCombGenerate(&cube, code, param, nullptr);
    ASSERT_EQ(code, facetweave::NoError);
    ASSERT_TRUE(shell);
    EXPECT_FALSE(shell->faces.empty());
}

TEST(HoneyCombGenerate, GroupNormalCancellingOutFallsBackToUp) {
    // The first group holds a bottom and a top triangle of equal area: their
    // cross products cancel and the normal falls back to (0, 0, 1).
    const trimesh::TriMesh cube = box(40.0f, 40.0f, 40.0f);
    CombParam param;
    param.selectionMode = 1;
    // Each triangle is half of a 40 mm square, so its cross product is 1600 long: (0, 0, -1600)
    // and (0, 0, 1600) add up to zero.
    param.faceGroups = {{0, 2}, {3}};
    facetweave::MeshEdgeTopology topology(&cube);
    facetweave::CombWork work;
    trimesh::vec3 normal;
    trimesh::vec3 shift;
    ErrorCode code = facetweave::NoError;
    // Called directly because honeyCombGenerate does not hand out the normal.
    EXPECT_FALSE(facetweave::alignToRegion(topology, facetweave::combContextFrom(param), work,
                                           normal, shift, code));
    EXPECT_EQ(normal, trimesh::vec3(0.0f, 0.0f, 1.0f));
    // A region that is top and bottom at once cannot lie flat without
    // folding: the groups are refused, no shell is built.
    EXPECT_EQ(code, facetweave::InvalidMode);
    code = facetweave::NoCells;
    EXPECT_FALSE(honeyCombGenerate(&cube, code, param, nullptr));
    EXPECT_EQ(code, facetweave::InvalidMode);
}

TEST(HoneyCombGenerate, RepeatedCallsGiveIdenticalShells) {
    const trimesh::TriMesh cube = box(40.0f, 40.0f, 40.0f);
    // Differs from the cube in every dimension, so state kept between calls would show in the
    // second cube.
    const trimesh::TriMesh slab = box(30.0f, 50.0f, 8.0f);
    ErrorCode code = facetweave::NoError;
    const auto first = honeyCombGenerate(&cube, code, CombParam{}, nullptr);
    ASSERT_TRUE(first);
    // Another request in between leaves nothing behind for the next.
    ASSERT_TRUE(honeyCombGenerate(&slab, code, CombParam{}, nullptr));
    const auto second = honeyCombGenerate(&cube, code, CombParam{}, nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(meshBytes(*first), meshBytes(*second));
}

TEST(HoneyCombGenerate, InputMeshIsOnlyRead) {
    const trimesh::TriMesh cube = box(40.0f, 40.0f, 40.0f);
    // Taken before the call; only vertices and faces are compared afterwards, not other data the
    // mesh may carry.
    const trimesh::TriMesh copy = cube;
    ErrorCode code = facetweave::NoError;
    ASSERT_TRUE(honeyCombGenerate(&cube, code, CombParam{}, nullptr));
    EXPECT_EQ(meshBytes(cube), meshBytes(copy));
}

} // namespace

namespace {

// Area in square millimetres where a cell's outline overlaps the box.
double overlapWithBox(const facetweave::HexaPolygon& cell, double x0, double y0, double x1,
                      double y1) {
    // Clipper works on integers, so 1 mm becomes 10000 units: 9.248 turns into 92480.
    const auto units = [](double v) { return ClipperLib::cInt(std::llround(v * 1e4)); };
    ClipperLib::Path area = {{units(x0), units(y0)},
                             {units(x1), units(y0)},
                             {units(x1), units(y1)},
                             {units(x0), units(y1)}};
    ClipperLib::Path outline;
    for (const trimesh::vec3& p : cell.points) {
        outline.push_back({units(p[0]), units(p[1])});
    }
    ClipperLib::Clipper clipper;
    clipper.AddPath(area, ClipperLib::ptSubject, true);
    clipper.AddPath(outline, ClipperLib::ptClip, true);
    ClipperLib::Paths overlap;
    // Non-zero filling makes the result independent of which way the cell's outline runs.
    clipper.Execute(ClipperLib::ctIntersection, overlap, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    double sum = 0.0;
    for (const ClipperLib::Path& p : overlap) {
        // Area is signed by direction, hence abs. Adding the pieces is right because a convex cell
        // cut by a box has no holes.
        sum += std::abs(ClipperLib::Area(p));
    }
    // One square millimetre is 1e4 * 1e4 = 1e8 square units.
    return sum * 1e-8;
}

} // namespace

// A narrow slot of the region passes between the corners of the cell centred
// at (9.348, 11.005) of a 20 mm square: every corner lies inside the usable
// area, the cell does not. No cell may reach within shellThickness of the slot.
TEST(HoneyCombCellPlacement, CellsKeepClearOfASlotBetweenTheirCorners) {
    CombParam param;
    param.hexagonSize = 3.0f;
    param.wallWidth = 1.0f;
    param.shellThickness = 0.5f;
    const facetweave::CombContext context = facetweave::combContextFrom(param);
    // The slot is 0.2 mm wide and 6 mm long, with the cell's centre x of 9.348 in its middle.
    const float x0 = 9.248f, x1 = 9.448f, y0 = 7.0f, y1 = 13.0f;
    // The outer loop counter-clockwise, the slot clockwise, as the region's
    // outline loops come.
    const std::vector<std::vector<trimesh::vec3>> outlines = {
        {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}},
        {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}}};
    facetweave::CombWork work;
    // Runs the placement stage alone on hand-made outlines, so no mesh is needed.
    facetweave::placeHexagonCells(outlines, context, work);
    // An empty result would let the loop below pass without checking anything.
    ASSERT_FALSE(work.cells.empty());
    const float reach = param.shellThickness;
    for (const facetweave::HexaPolygon& cell : work.cells) {
        // The slot grown by 0.5 mm spans x 8.748 to 9.948 and y 6.5 to 13.5. The limit of 1e-6
        // square millimetres equals 100 square units and covers rounding to the grid.
        EXPECT_LT(overlapWithBox(cell, x0 - reach, y0 - reach, x1 + reach, y1 + reach), 1e-6)
            << "cell from (" << cell.points[0][0] << ", " << cell.points[0][1] << ")";
    }
}
