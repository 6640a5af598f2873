// The text mesh object: its settings and copies, and glyph outlines built
// into closed solids (hand-made squares and real DejaVu glyphs).
#include "facetweave/FontMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <polyclipping/clipper.hpp>
#include <string>
#include <utility>

#include "meshlib/emboss/tests/GlyphOutlines.h"
#include "meshlib/emboss/tests/LetterFixtures.h"
#include "testing/CgalMeshValidity.hpp"

namespace {

using facetweave::FontMesh;
using trimesh::vec2;
using trimesh::vec3;

// A 2 x 1 rectangle: unlike a unit square, no corner lies on the diagonal of
// the sheet it is cut from, so no corner is nudged off an edge line.
facetweave::OutlineGroups fontRectangle() {
    // The braces nest as glyphs, contours, points: one glyph with one counter-clockwise contour.
    // Its area is 2 and its middle (1, 0.5), the numbers that the volume and centre checks below
    // build on.
    return {{{vec2(0, 0), vec2(2, 0), vec2(2, 1), vec2(0, 1)}}};
}

// With a tolerance of 0 the components must be equal, yet -0 still matches 0, which matters for
// vectors whose signs have been flipped.
void fontExpectVec(const vec3& got, const vec3& want, float tolerance, const std::string& what) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k], want[k], tolerance) << what << " component " << k;
    }
}

// The box starts out empty and grows by each vertex. It looks at vertices and not faces, so a
// stray vertex used by no face would widen it too.
trimesh::Box<3, float> fontBoxOf(const trimesh::TriMesh& m) {
    trimesh::Box<3, float> b;
    for (const vec3& v : m.vertices) {
        b += v;
    }
    return b;
}

} // namespace

TEST(FontMeshObject, DefaultsAndSetters) {
    FontMesh m;
    EXPECT_EQ(m.faceId(), -1);
    fontExpectVec(m.currentFaceTo(), vec3(0, 0, 1), 0.0f, "face normal");
    EXPECT_EQ(m.height(), 1.0f);
    EXPECT_EQ(m.depth(), 0.0f);
    EXPECT_EQ(m.angle(), 0.0f);
    EXPECT_EQ(m.text(), "TEXT");
    EXPECT_EQ(m.xform(), trimesh::XForm<double>());
    ASSERT_NE(m.textMesh, nullptr);
    ASSERT_NE(m.placedMesh, nullptr);

    // A new object is already in mode 0, so this call must leave the flag alone; only a real
    // switch, as to 1 below, raises it.
    m.setState(0);
    EXPECT_FALSE(m.stateChanged) << "the same mode is no change";
    m.setState(1);
    EXPECT_TRUE(m.stateChanged);
    EXPECT_EQ(m.config()->state, 1);

    // The write goes through the pointer that config() returns, and height() must see it, so both
    // have to work on the same stored settings. No glyphs have been built yet, so the depth update
    // must also cope with an empty text.
    m.config()->height = 3.0f;
    m.updateFontDepth(0.25f);
    m.setText("Plyvex");
    EXPECT_EQ(m.height(), 3.0f);
    EXPECT_EQ(m.depth(), 0.25f);
    EXPECT_EQ(m.text(), "Plyvex");

    // Three different values, so that swapped constructor arguments would show.
    const FontMesh sized(2.0f, 0.5f, 0.25f);
    EXPECT_EQ(sized.height(), 2.0f);
    EXPECT_EQ(sized.depth(), 0.5f);
    EXPECT_EQ(sized.angle(), 0.25f);
}

TEST(FontMeshObject, CopyKeepsDefaultFlagsAssignmentCopiesAllAndMeshesAreOwned) {
    // Held by pointer so that the source can be destroyed halfway through, while its copies live
    // on.
    auto source = std::make_unique<FontMesh>(2.0f, 0.0f, 0.0f);
    // Building without the turn leaves rotated false. Together with the coordinate, the change
    // flag and the move index set below, the source now differs from a fresh object in each value
    // that is compared, so a value carried over can be told from a default.
    source->CreateFontMesh(fontRectangle(), vec3(0, 0, 1), vec3(0, 1, 0), false, true);
    source->relativeCoord = vec2(0.25f, 0.5f);
    source->stateChanged = true;
    facetweave::FontMoveConfig move;
    move.auxIndex = 7;
    source->setMoveConfig(move);

    // Copy construction takes the meshes but starts these four values afresh, whereas the
    // assignment below carries them over. Replacing one form by the other therefore changes
    // behaviour.
    FontMesh copied(*source);
    EXPECT_EQ(copied.relativeCoord, vec2(0, 0));
    EXPECT_FALSE(copied.stateChanged);
    EXPECT_TRUE(copied.rotated);
    EXPECT_EQ(copied.moveConfig().auxIndex, -1);

    FontMesh assigned;
    assigned = *source;
    EXPECT_EQ(assigned.relativeCoord, vec2(0.25f, 0.5f));
    EXPECT_TRUE(assigned.stateChanged);
    EXPECT_FALSE(assigned.rotated);
    EXPECT_EQ(assigned.moveConfig().auxIndex, 7);

    const std::size_t faces = source->textMesh->faces.size();
    // Without this, two empty meshes would satisfy the size comparisons below.
    ASSERT_GT(faces, 0u);
    // From here on a copy that merely shared the source's mesh pointers would read freed memory.
    source.reset();
    EXPECT_EQ(copied.textMesh->faces.size(), faces);
    EXPECT_EQ(assigned.glyphMeshes.size(), 1u);
    EXPECT_EQ(assigned.glyphMeshes[0]->faces.size(), copied.glyphMeshes[0]->faces.size());
}

TEST(FontGlyphBuild, UnitSquarePlainAndTurned) {
    FontMesh plain(2.0f, 0.0f, 0.0f);
    plain.CreateFontMesh(fontRectangle(), vec3(0, 0, -1), vec3(0, -1, 0), false, true);
    ASSERT_EQ(plain.glyphMeshes.size(), 1u);
    // The centre is half of each extent: 2 x 1 in the outline and 2 in height give (1, 0.5, 1).
    // Glyph vertices are stored relative to it, so the box below runs from minus to plus these
    // values.
    fontExpectVec(plain.glyphCenters[0], vec3(1.0f, 0.5f, 1.0f), 1e-6f, "centre");
    const trimesh::Box<3, float> box = fontBoxOf(*plain.glyphMeshes[0]);
    fontExpectVec(box.min, vec3(-1.0f, -0.5f, -1.0f), 1e-6f, "box min");
    fontExpectVec(box.max, vec3(1.0f, 0.5f, 1.0f), 1e-6f, "box max");
    EXPECT_NEAR(lettertest::volume(*plain.glyphMeshes[0]), 4.0, 1e-5);
    EXPECT_EQ(embosscheck::unpairedEdges(*plain.glyphMeshes[0]), 0);
    // Reset after a build without the turn faces the other way.
    fontExpectVec(plain.faceTo, vec3(0, 0, -1), 0.0f, "faceTo");
    fontExpectVec(plain.up, vec3(0, -1, 0), 0.0f, "up");

    FontMesh turned(2.0f, 0.0f, 0.0f);
    turned.CreateFontMesh(fontRectangle(), vec3(0, 0, -1), vec3(0, -1, 0), true, true);
    // The turn is a half turn about the x axis: y and z change sign, so the plain centre (1, 0.5,
    // 1) becomes (1, -0.5, -1). The facing and up vectors below flip by the same rule.
    fontExpectVec(turned.glyphCenters[0], vec3(1.0f, -0.5f, -1.0f), 1e-6f, "turned centre");
    fontExpectVec(turned.glyphFaceTo[0], vec3(0, 0, 1), 0.0f, "glyph facing");
    fontExpectVec(turned.glyphUp[0], vec3(0, 1, 0), 0.0f, "glyph up");
    // The glyph face (the first half of the vertices) now lies at -height/2.
    const trimesh::TriMesh& g = *turned.glyphMeshes[0];
    // The bounding box is symmetric in z and cannot tell which end holds the glyph face, so the
    // check relies on the vertex order instead.
    for (std::size_t v = 0; v < g.vertices.size() / 2; ++v) {
        EXPECT_NEAR(g.vertices[v][2], -1.0f, 1e-6f) << "glyph face vertex " << v;
    }
    // A rotation keeps the winding; a mirror in z alone would give the same box but turn the faces
    // inside out.
    EXPECT_NEAR(lettertest::volume(g), 4.0, 1e-5) << "outward winding survives the turn";
    fontExpectVec(fontBoxOf(*turned.textMesh).center(), vec3(0, 0, 0), 1e-6f, "text centred");
}

TEST(FontGlyphBuild, HeightChangesAndEmptyInput) {
    FontMesh m(2.0f, 0.0f, 0.0f);
    m.CreateFontMesh(fontRectangle(), vec3(0, 0, -1), vec3(0, -1, 0), true, true);
    // Taken by value, since a reference would only compare the updated vertices with themselves.
    const std::vector<vec3> before = m.glyphMeshes[0]->vertices;
    m.updateFontHeight(2.0f);
    EXPECT_EQ(m.glyphMeshes[0]->vertices, before) << "the same height changes nothing";
    // Only the height doubles, so the volume goes from 2 x 2 = 4 to 2 x 4 = 8. The joined text
    // mesh has to follow the glyph mesh.
    m.updateFontHeight(4.0f);
    EXPECT_EQ(m.height(), 4.0f);
    EXPECT_NEAR(lettertest::volume(*m.glyphMeshes[0]), 8.0, 1e-5);
    EXPECT_NEAR(lettertest::volume(*m.textMesh), 8.0, 1e-5) << "flat mode rejoins";

    FontMesh empty;
    empty.CreateFontMesh({}, vec3(0, 0, -1), vec3(0, -1, 0), true, true);
    EXPECT_TRUE(empty.glyphMeshes.empty());
    EXPECT_TRUE(empty.textMesh->faces.empty());
    EXPECT_EQ(empty.textCenter, vec3(0, 0, 0));

    FontMesh hollow;
    // One glyph with no contours, as opposed to no glyphs above: it keeps its slot, so glyph
    // indices still match the input.
    hollow.CreateFontMesh({{}}, vec3(0, 0, -1), vec3(0, -1, 0), true, true);
    ASSERT_EQ(hollow.glyphMeshes.size(), 1u) << "a glyph without contours";
    EXPECT_TRUE(hollow.glyphMeshes[0]->faces.empty());
    EXPECT_EQ(hollow.glyphCenters[0], vec3(0, 0, 0));
}

TEST(FontGlyphBuild, LetterWithAHoleHasWallsOnBothContours) {
    // A 5 x 4 rectangle with a 2 x 2 hole, the hole running the same way.
    const facetweave::OutlineGroups ring = {{{vec2(0, 0), vec2(5, 0), vec2(5, 4), vec2(0, 4)},
                                             {vec2(1, 1), vec2(3, 1), vec2(3, 3), vec2(1, 3)}}};
    FontMesh m(1.0f, 0.0f, 0.0f);
    m.CreateFontMesh(ring, vec3(0, 0, -1), vec3(0, -1, 0), true, true);
    ASSERT_EQ(m.glyphMeshes.size(), 1u);
    // 5 x 4 - 2 x 2 = 16 at height 1. A filled hole would give 20, and adding both contours 24.
    EXPECT_NEAR(lettertest::volume(*m.glyphMeshes[0]), 16.0, 1e-4);
    EXPECT_EQ(embosscheck::unpairedEdges(*m.glyphMeshes[0]), 0);
}

TEST(FontGlyphBuild, DejaVuGlyphsGiveClosedSolidsOfAreaTimesHeight) {
    for (const char ch : {'B', '8', '@'}) {
        const std::optional<glyphtest::Contours> outline = glyphtest::dejavuGlyph(ch);
        if (!outline) {
            GTEST_SKIP() << "FreeType (libfreetype-dev) or DejaVu Sans (fonts-dejavu-core) is "
                            "not installed";
        }
        const float height = 1.5f;
        FontMesh m(height, 0.0f, 0.0f);
        m.CreateFontMesh({*outline}, vec3(0, 0, -1), vec3(0, -1, 0), true, true);
        ASSERT_EQ(m.glyphMeshes.size(), 1u) << ch;
        const double want = glyphtest::outlineArea(*outline) * height;
        // The tolerance is relative because the glyphs differ in area.
        EXPECT_NEAR(lettertest::volume(*m.textMesh), want, 1e-3 * want) << ch;
        EXPECT_EQ(embosscheck::unpairedEdges(*m.textMesh), 0) << ch;
        const int disconnected = lettertest::admeshDisconnectedFacets(*m.textMesh);
        // A negative count means the tool gave no result, so it must be caught before the
        // comparison with 0.
        if (disconnected < 0) {
            GTEST_SKIP() << "admesh is not installed";
        }
        EXPECT_EQ(disconnected, 0) << ch;
    }
}

namespace {

// The filled area of contours the way a font means them (non-zero winding),
// by Clipper at a fine fixed scale.
double fontFilledArea(const glyphtest::Contours& contours) {
    // Clipper works on integers, so coordinates are scaled by 2^20 and rounded: 0.5 becomes
    // 524288.
    const double scale = 1 << 20;
    ClipperLib::Paths paths;
    for (const auto& c : contours) {
        ClipperLib::Path& path = paths.emplace_back();
        for (const vec2& p : c) {
            path.emplace_back(ClipperLib::cInt(std::llround(double(p[0]) * scale)),
                              ClipperLib::cInt(std::llround(double(p[1]) * scale)));
        }
    }
    ClipperLib::Paths filled;
    // Overlapping parts are merged here and so count once in the area.
    ClipperLib::SimplifyPolygons(paths, filled, ClipperLib::pftNonZero);
    double area = 0.0;
    for (const auto& path : filled) {
        // Clipper returns holes with the opposite orientation and Area is signed, so the plain sum
        // subtracts them.
        area += ClipperLib::Area(path);
    }
    // Area scales with the square of the length factor.
    return area / (scale * scale);
}

} // namespace

// Every printable ASCII glyph of DejaVu Sans at an em of 1, 4 and 12 mm is a
// closed, outward, self-intersection-free solid of its filled area times
// the height.
TEST(FontGlyphBuild, EveryAsciiGlyphIsAClosedExactSolid) {
    const float height = 1.0f;
    for (const float em : {1.0f, 4.0f, 12.0f}) {
        // Codes 33 to 126, '!' to '~'; the space at 32 is left out because it has no outline to
        // make a solid from.
        for (char ch = 33; ch < 127; ++ch) {
            const std::optional<glyphtest::Contours> outline = glyphtest::dejavuGlyph(ch, em);
            if (!outline) {
                GTEST_SKIP() << "FreeType (libfreetype-dev) or DejaVu Sans (fonts-dejavu-core) is "
                                "not installed";
            }
            const std::string name = std::string("'") + ch + "' at " + std::to_string(em) + " mm";
            FontMesh m(height, 0.0f, 0.0f);
            m.CreateFontMesh({*outline}, vec3(0, 0, -1), vec3(0, -1, 0), true, true);
            ASSERT_EQ(m.glyphMeshes.size(), 1u) << name;
            const auto report = testing_support::expect_valid_closed_mesh(*m.textMesh, name);
            const double want = fontFilledArea(*outline) * height;
            // The small absolute term keeps the bound above zero even where the expected volume is
            // tiny.
            EXPECT_NEAR(report.volume, want, 1e-5 * want + 1e-9) << name;
        }
    }
}

// Two overlapping squares in one glyph unite; a hole keeps its place
// whichever way it runs.
TEST(FontGlyphBuild, OverlappingContoursUniteAndHolesGoByNesting) {
    const glyphtest::Contours overlapping = {{vec2(0, 0), vec2(2, 0), vec2(2, 2), vec2(0, 2)},
                                             {vec2(1, 1), vec2(3, 1), vec2(3, 3), vec2(1, 3)}};
    const glyphtest::Contours ring = {
        {vec2(0, 0), vec2(3, 0), vec2(3, 3), vec2(0, 3)},
        {vec2(1, 1), vec2(2, 1), vec2(2, 2), vec2(1, 2)}}; // the hole runs the same way
    // The squares overlap in a unit cell, 4 + 4 - 1 = 7, and the ring is 9 - 1 = 8; at height 2
    // the volumes are 14 and 16. Non-zero winding would fill the ring's hole, as both contours run
    // the same way, so the expected areas are written out here and not taken from fontFilledArea.
    for (const auto& [contours, area] : {std::pair{overlapping, 7.0}, std::pair{ring, 8.0}}) {
        FontMesh m(2.0f, 0.0f, 0.0f);
        m.CreateFontMesh({contours}, vec3(0, 0, 1), vec3(0, 1, 0), false, true);
        const auto report = testing_support::expect_valid_closed_mesh(*m.textMesh, "glyph");
        EXPECT_NEAR(report.volume, area * 2.0, 1e-9);
    }
}
