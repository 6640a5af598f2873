/*
 * Runs the letter entry points on a cube and a sphere and judges the meshes that come back.
 * Outlines are laid out in model millimetres, projected through the camera into device coordinates
 * and handed to `letter` or `MeshGroupInterface`, and the raw pointers returned are taken over by
 * `unique_ptr`. Results are then measured by closure, volume and face counts. State outlives a
 * call: the change cache is reset around each use, and tests that call `embedingAndCutting`
 * directly clear the embedded point flags when done.
 */
#include "facetweave/Letter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EmbossTestMeshes.h"
#include "LetterFixtures.h"
#include "meshlib/emboss/tests/LetterTextFixture.h"
#include "testing/CgalMeshValidity.hpp"
#include "testing/RecordingTracer.hpp"

// With a depth of 1 mm the volume change equals the text area. The O gives 36.74 - 11.25 and the 8
// gives 38.63 - 2 * 3.53, about 57.06 mm³ together, so the tolerance is about 0.06 mm³. Raised
// text adds this amount and sunk text removes it.
TEST(Letter, O8OnACubeStaysClosedAndChangesVolumeByAreaTimesDepth) {
    for (bool concave : {false, true}) {
        SCOPED_TRACE(concave ? "sunk" : "raised");
        // `letter` remembers earlier work, so the sunk pass must not start from what the raised
        // pass left behind.
        facetweave::resetLetterChangeCache();
        trimesh::TriMesh cube = lettertest::cube20();
        facetweave::LetterParam param;
        param.concave = concave;
        param.depth = 1.0f;
        const facetweave::SimpleCamera camera = lettertest::cameraAboveCube();
        std::unique_ptr<trimesh::TriMesh> out(facetweave::letter(
            &cube, camera, param, lettertest::o8Outlines(camera), nullptr, nullptr));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(embosscheck::unpairedEdges(*out), 0);
        // The untouched cube holds 20^3 = 8000 mm³. `volume` sums signed tetrahedra from the
        // origin, so it is positive only while the faces wind outward.
        const double change = lettertest::volume(*out) - 8000.0;
        const double expected = lettertest::o8Area() * (concave ? -1.0 : 1.0);
        EXPECT_NEAR(change, expected, 1e-3 * std::abs(expected));
        EXPECT_EQ(lettertest::admeshDisconnectedFacets(*out), 0);
    }
    facetweave::resetLetterChangeCache();
}

namespace {

// UV sphere around (10, 10, 10), outward wound, closed.
trimesh::TriMesh sphereUnderCamera(float radius, int slices, int stacks) {
    // Vertex 0 is the top pole, followed by `stacks - 1` rings of `slices` vertices and then the
    // bottom pole. For 40 slices and 30 stacks that makes 1 + 29 * 40 + 1 = 1162 vertices and 2320
    // faces.
    trimesh::TriMesh m;
    m.vertices.emplace_back(10.0f, 10.0f, 10.0f + radius);
    for (int i = 1; i < stacks; ++i) {
        const double polar = 3.141592653589793 * i / stacks;
        for (int j = 0; j < slices; ++j) {
            const double a = 6.283185307179586 * j / slices;
            m.vertices.emplace_back(10.0f + radius * float(std::sin(polar) * std::cos(a)),
                                    10.0f + radius * float(std::sin(polar) * std::sin(a)),
                                    10.0f + radius * float(std::cos(polar)));
        }
    }
    m.vertices.emplace_back(10.0f, 10.0f, 10.0f - radius);
    const int bottom = static_cast<int>(m.vertices.size()) - 1;
    // Rings count from 0 here, while the loop above starts at 1, so the last ring is `stacks - 2`.
    // The modulo closes each ring: with 40 slices, j = 40 lands on j = 0 again and the seam shares
    // its vertices instead of doubling them.
    const auto ringVertex = [slices](int ring, int j) { return 1 + ring * slices + j % slices; };
    for (int j = 0; j < slices; ++j) {
        m.faces.emplace_back(0, ringVertex(0, j), ringVertex(0, j + 1));
        // The bottom fan takes j + 1 before j, the reverse of the top fan, because it is seen from
        // below; with the same order its normals would point inward.
        m.faces.emplace_back(bottom, ringVertex(stacks - 2, j + 1), ringVertex(stacks - 2, j));
        for (int i = 0; i + 1 < stacks - 1; ++i) {
            // Both triangles of a band quad use the diagonal from (i, j) to (i + 1, j + 1), so
            // they pair along it in opposite directions.
            m.faces.emplace_back(ringVertex(i, j), ringVertex(i + 1, j), ringVertex(i + 1, j + 1));
            m.faces.emplace_back(ringVertex(i, j), ringVertex(i + 1, j + 1), ringVertex(i, j + 1));
        }
    }
    return m;
}

} // namespace

// The text reaches past the surface facing the camera: the cut stops at that
// surface's border, which must stay closed against the faces beyond it.
TEST(Letter, TextWiderThanTheFacingSurfaceLeavesTheMeshClosed) {
    // Seen from 50 mm above the centre, the sight lines that graze this sphere cross z = 20 about
    // 6.5 mm from the axis. The O's left side lies about 7 mm out, so part of the text misses the
    // facing surface.
    const trimesh::TriMesh sphere = sphereUnderCamera(8.0f, 40, 30);
    // A closed input is the precondition: only then does an unpaired edge in the result come from
    // the cut.
    ASSERT_EQ(embosscheck::unpairedEdges(sphere), 0);
    for (bool concave : {false, true}) {
        SCOPED_TRACE(concave ? "sunk" : "raised");
        facetweave::resetLetterChangeCache();
        // Each pass works on its own copy, as `letter` takes a non-const mesh; `sphere` stays as
        // the reference for the face count.
        trimesh::TriMesh input = sphere;
        facetweave::LetterParam param;
        param.concave = concave;
        param.depth = 0.5f;
        const facetweave::SimpleCamera camera = lettertest::cameraAboveCube();
        std::unique_ptr<trimesh::TriMesh> out(facetweave::letter(
            &input, camera, param, lettertest::o8Outlines(camera), nullptr, nullptr));
        ASSERT_NE(out, nullptr);
        // An uncut copy would pass the closure checks below, so growth in the face count shows
        // that the text was really applied.
        EXPECT_GT(out->faces.size(), sphere.faces.size());
        EXPECT_EQ(embosscheck::unpairedEdges(*out), 0);
        EXPECT_EQ(lettertest::admeshDisconnectedFacets(*out), 0);
    }
    facetweave::resetLetterChangeCache();
}

// The steps build on each other through the change cache: the first result is fed back in, then
// the original cube, and only after a reset come the requests that have nothing to cut.
TEST(Letter, RepeatAndOffModelRequestsGiveNoMesh) {
    facetweave::resetLetterChangeCache();
    trimesh::TriMesh cube = lettertest::cube20();
    facetweave::LetterParam param;
    param.depth = 0.5f;
    const facetweave::SimpleCamera camera = lettertest::cameraAboveCube();
    const facetweave::LetterOutlines o8 = lettertest::o8Outlines(camera);
    std::unique_ptr<trimesh::TriMesh> first(
        facetweave::letter(&cube, camera, param, o8, nullptr, nullptr));
    ASSERT_NE(first, nullptr);
    // Camera, parameters and outlines are the same as before; only the input differs, being the
    // mesh the previous call returned.
    std::unique_ptr<trimesh::TriMesh> repeat(
        facetweave::letter(first.get(), camera, param, o8, nullptr, nullptr));
    EXPECT_EQ(repeat, nullptr) << "the previous result under the same camera is a repeat";
    std::unique_ptr<trimesh::TriMesh> again(
        facetweave::letter(&cube, camera, param, o8, nullptr, nullptr));
    EXPECT_NE(again, nullptr) << "the same mesh again is processed again";
    // A small triangle near the upper right corner of device space, where this camera sees no part
    // of the cube.
    facetweave::LetterOutlines off{{{trimesh::vec3(0.95f, 0.95f, 0), trimesh::vec3(0.99f, 0.95f, 0),
                                     trimesh::vec3(0.99f, 0.99f, 0)}}};
    // Without this reset, a null below might be due to a remembered result and not to the
    // outlines.
    facetweave::resetLetterChangeCache();
    for (const facetweave::LetterOutlines& outlines : {off, facetweave::LetterOutlines{}}) {
        std::unique_ptr<trimesh::TriMesh> none(
            facetweave::letter(&cube, camera, param, outlines, nullptr, nullptr));
        EXPECT_EQ(none, nullptr);
    }
    EXPECT_EQ(facetweave::letter(nullptr, camera, param, o8, nullptr, nullptr), nullptr);
    facetweave::resetLetterChangeCache();
}

// Compares the whole list of reported fractions exactly, so an added, dropped or reordered
// progress step in `letter` fails here. Six zeros come first, then eight rising values that end at
// 1.
TEST(Letter, TracerFractionsOnSuccess) {
    facetweave::resetLetterChangeCache();
    trimesh::TriMesh cube = lettertest::cube20();
    facetweave::LetterParam param;
    param.depth = 0.5f;
    const facetweave::SimpleCamera camera = lettertest::cameraAboveCube();
    testing_support::RecordingTracer tracer;
    std::unique_ptr<trimesh::TriMesh> out(
        facetweave::letter(&cube, camera, param, lettertest::o8Outlines(camera), nullptr, &tracer));
    ASSERT_NE(out, nullptr);
    const std::vector<float> expected{0,     0,     0,     0,     0,     0,     0.35f,
                                      0.37f, 0.42f, 0.45f, 0.85f, 0.90f, 0.95f, 1.0f};
    EXPECT_EQ(tracer.progress_values, expected);
    facetweave::resetLetterChangeCache();
}

TEST(Letter, EmbedingAndCuttingKeepsOnlyTheListedFacesCut) {
    trimesh::TriMesh cube = lettertest::cube20();
    // Faces 2 and 3 are (4, 5, 7) and (4, 7, 6), which split the top along x = y. The outline
    // corners (5, 5) and (15, 15) lie exactly on that shared diagonal, so the cut has to handle
    // points on an edge as well as inside a face.
    std::vector<int> top{2, 3};
    // Square [5, 15]^2 cut into the top (z = 20) faces.
    std::vector<std::vector<trimesh::vec2>> square{{trimesh::vec2(5, 5), trimesh::vec2(15, 5.5f),
                                                    trimesh::vec2(15, 15), trimesh::vec2(5, 15)}};
    // The mesh is changed in place, and `top` is passed as a variable because its contents are
    // checked again after the call.
    facetweave::embedingAndCutting(&cube, square, top, true);
    EXPECT_EQ(top, (std::vector<int>{2, 3}));
    EXPECT_GT(cube.faces.size(), 2u);
    double area = 0.0;
    for (const auto& f : cube.faces) {
        const trimesh::vec3 n = trimesh::cross(cube.vertices[f[1]] - cube.vertices[f[0]],
                                               cube.vertices[f[2]] - cube.vertices[f[0]]);
        // Half the z of the cross product is the signed area seen from above. Pieces that tile the
        // top without gaps, overlaps or flips add up to 20 * 20 = 400; a flipped piece would
        // subtract. The height check shows that the side and bottom faces are gone.
        area += 0.5 * n[2];
        EXPECT_NEAR(cube.vertices[f[0]][2], 20.0f, 1e-4);
    }
    EXPECT_NEAR(area, 400.0, 1e-3);
    EXPECT_TRUE(cube.vertexneighbors.empty());
    // The flags live outside the mesh, so they are emptied here for the tests that follow.
    facetweave::embeddedPointFlags().clear();
}

TEST(Letter, GroupCutsEachMeshUnderTheTextAndCopiesTheRest) {
    facetweave::resetLetterChangeCache();
    trimesh::TriMesh left = lettertest::cube20();
    trimesh::TriMesh right = lettertest::cube20();
    for (trimesh::vec3& v : right.vertices) {
        // Moves the cube to x from 40 to 60, while the text spans only about x = 3 to 16.5.
        v[0] += 40.0f;
    }
    facetweave::LetterParam param;
    param.depth = 1.0f;
    const facetweave::SimpleCamera camera = lettertest::cameraAboveCube();
    // Starts with three entries for two meshes, so the size check below proves that the call sets
    // the length itself.
    std::vector<trimesh::TriMesh*> out{nullptr, nullptr, nullptr};
    // The mesh that misses the text goes first, so the checks also show that results keep the
    // order of the inputs.
    facetweave::MeshGroupInterface({&right, &left}, camera, param, lettertest::o8Outlines(camera),
                                   out, nullptr, nullptr);
    ASSERT_EQ(out.size(), 2u);
    std::unique_ptr<trimesh::TriMesh> rightOut(out[0]);
    std::unique_ptr<trimesh::TriMesh> leftOut(out[1]);
    ASSERT_NE(rightOut, nullptr);
    ASSERT_NE(leftOut, nullptr);
    EXPECT_EQ(rightOut->faces, right.faces) << "off the text: a copy";
    EXPECT_GT(leftOut->faces.size(), left.faces.size());
    EXPECT_EQ(embosscheck::unpairedEdges(*leftOut), 0);
    EXPECT_NEAR(lettertest::volume(*leftOut) - 8000.0, lettertest::o8Area(),
                1e-3 * lettertest::o8Area());
    facetweave::resetLetterChangeCache();
}

TEST(Letter, ConcurrentCutsMatchTheSequentialOnes) {
    // The located-point table is process-wide: the calls take turns.
    const std::vector<std::vector<trimesh::vec2>> square{
        {trimesh::vec2(5, 5), trimesh::vec2(15, 5.5f), trimesh::vec2(15, 15),
         trimesh::vec2(5, 15)}};
    const std::vector<std::vector<trimesh::vec2>> triangle{
        {trimesh::vec2(3, 4), trimesh::vec2(17, 6), trimesh::vec2(9, 16)}};
    // Mesh and face list are local to each call, so calls on different threads share no data of
    // this test except the constant outlines.
    const auto cut = [](const std::vector<std::vector<trimesh::vec2>>& lines) {
        trimesh::TriMesh cube = lettertest::cube20();
        std::vector<int> top{2, 3};
        facetweave::embedingAndCutting(&cube, lines, top, true);
        return cube;
    };
    // The reference results are made before any thread starts.
    const trimesh::TriMesh squareAlone = cut(square);
    const trimesh::TriMesh triangleAlone = cut(triangle);
    // Sized before the threads start: each one writes only its own element and the vector never
    // reallocates under them.
    std::vector<trimesh::TriMesh> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        // `i` is captured by value because the loop changes it while threads run. Even calls cut
        // the square and odd ones the triangle, so points leaking from one call into another would
        // alter the result.
        threads.emplace_back([&, i] { results[i] = cut(i % 2 == 0 ? square : triangle); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        const trimesh::TriMesh& alone = i % 2 == 0 ? squareAlone : triangleAlone;
        // Exact equality, order included: taking turns must not change even the numbering of
        // vertices and faces.
        EXPECT_EQ(results[i].vertices, alone.vertices) << "call " << i;
        EXPECT_EQ(results[i].faces, alone.faces) << "call " << i;
    }
    facetweave::embeddedPointFlags().clear();
}

// Lines of real text on the cube's top, few large characters and many small
// ones: closed, outward and free of self-intersections by CGAL, every vertex
// used, and the volume grown by the text's area times the depth. At a 1 mm
// and a 0.3 mm em, runs of outline points lie so nearly on one line that
// thin faces between them folded over once their corners were rounded to
// model floats.
TEST(Letter, LinesOfTextGiveASoundSolid) {
    struct TextCase {
        int characters;
        float em;
        int perRow;
    };
    // Each layout stays on the 20 mm top. For 15 characters at 3 mm, the last column starts at x =
    // 1 + 4 * 3.75 = 16 and the last baseline is y = 15.5 - 2 * 4.5 = 6.5.
    for (const TextCase c : {TextCase{15, 3.0f, 5}, TextCase{100, 0.6f, 10}, TextCase{30, 1.0f, 10},
                             TextCase{150, 0.3f, 15}}) {
        SCOPED_TRACE(std::to_string(c.characters) + " characters at " + std::to_string(c.em) +
                     " mm");
        const std::string text = lettertext::sampleText(std::size_t(c.characters));
        const auto model = lettertext::textModel(text, c.em, c.perRow, 1.0f, 18.5f - c.em, 20.0f);
        if (!model) {
            // Leaves the whole test, not just this case.
            GTEST_SKIP() << "libfreetype-dev or fonts-dejavu-core is not installed";
        }
        double area = 0.0;
        for (char ch : text) {
            // Dereferencing is sound here, since `textModel` has already fetched each of these
            // glyphs at the same em and would have returned nothing had one been absent.
            area += glyphtest::outlineArea(*glyphtest::dejavuGlyph(ch, c.em));
        }
        facetweave::resetLetterChangeCache();
        trimesh::TriMesh cube = lettertest::cube20();
        facetweave::LetterParam param;
        param.depth = 0.5f;
        const facetweave::SimpleCamera camera = lettertest::cameraAboveCube();
        std::unique_ptr<trimesh::TriMesh> out(facetweave::letter(
            &cube, camera, param, lettertext::toDevice(*model, camera), nullptr, nullptr));
        ASSERT_NE(out, nullptr);
        const testing_support::MeshValidity r =
            testing_support::expect_valid_closed_mesh(*out, "embossed cube");
        EXPECT_EQ(lettertext::unusedVertices(*out), 0u);
        // The depth is 0.5 mm, hence half the area; the tolerance is a thousandth of the gain, not
        // of the whole cube.
        EXPECT_NEAR(r.volume - 8000.0, 0.5 * area, 1e-3 * 0.5 * area);
    }
    facetweave::resetLetterChangeCache();
}
