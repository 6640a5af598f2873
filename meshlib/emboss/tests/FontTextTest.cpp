// The one-line text form of a text mesh object: the exact layout, the round
// trip under a decimal-comma locale, and texts that are short or damaged.
#include "facetweave/FontMesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/DecimalCommaLocale.hpp"

namespace {

using facetweave::FontMesh;
using trimesh::vec2;
using trimesh::vec3;

// Thirteen fields, each closed by ";". In the outlines "$" closes a point, "|" a contour and "#" a
// glyph; in the three lists at the end "#" closes a vector. After the outlines come state, face
// normal, face index, anchor, facing, up, then glyph facings, ups and positions.
const char* const kWorkedLine =
    "1.000;0.000;0.000;0.000,0.000$1.000,0.000$0.000,1.000$|#;0;0.000,0.000,1.000;-1;0.000,0.000,"
    "0.000;0.000,0.000,1.000;0.000,1.000,0.000;0.000,0.000,1.000#;0.000,1.000,0.000#;0.333,0.333,"
    "0.500#;";

// The state of the worked line, set member by member (no meshes needed).
FontMesh textFormWorkedObject() {
    // The height of 1, state 0, face normal (0, 0, 1) and face index -1 in the worked line are the
    // defaults of a new object.
    FontMesh m;
    m.fontPolys = {{{vec2(0, 0), vec2(1, 0), vec2(0, 1)}}};
    m.faceTo = vec3(0, 0, 1);
    m.up = vec3(0, 1, 0);
    m.glyphFaceTo = {vec3(0, 0, 1)};
    m.glyphUp = {vec3(0, 1, 0)};
    m.glyphPositions = {vec3(0.333f, 0.333f, 0.5f)};
    return m;
}

} // namespace

// Outside the anonymous namespace: a test class deriving from it would warn in unity builds.
class FontTextUnderDecimalComma : public testing_support::DecimalCommaLocaleTest {};

TEST(FontTextForm, WorkedLineByteForByte) {
    EXPECT_EQ(textFormWorkedObject().getDataToString(), kWorkedLine);
}

TEST(FontTextForm, ReadingRebuildsMeshesAndKeepsEveryWrittenField) {
    // The numbers here and below fit into three decimals exactly, so writing them loses nothing
    // and the second text can be compared byte for byte.
    FontMesh source(2.5f, 0.25f, 0.5f);
    source.CreateFontMesh({{{vec2(0, 0), vec2(3, 0), vec2(3, 2), vec2(0, 2)}},
                           {{vec2(4, 0), vec2(6, 0), vec2(5, 2)}}},
                          vec3(0, 0, -1), vec3(0, -1, 0), true, true);
    source.setState(1);
    source.faceNormal = vec3(1, 0, 0);
    source.faceIndex = 17;
    source.anchor = vec3(-1.25f, 2, 3.5f);
    source.faceTo = vec3(1, 0, 0);
    source.up = vec3(0, 0, 1);
    const std::string text = source.getDataToString();

    const FontMesh read(text);
    EXPECT_EQ(read.getDataToString(), text);
    ASSERT_EQ(read.glyphMeshes.size(), 2u);
    EXPECT_EQ(read.textMesh->faces.size(), source.textMesh->faces.size()) << "meshes rebuilt";
    EXPECT_EQ(read.faceId(), 17);
    // config() is not const, hence the cast; the object is const, so the state may be read through
    // it but not written.
    EXPECT_EQ(const_cast<FontMesh&>(read).config()->state, 1);
    // The previous facing is not among the written fields, so a read object starts with zeros
    // there.
    EXPECT_EQ(read.prevFaceTo, vec3(0, 0, 0));
}

// The comma also separates coordinates, so a number written as "0,333" would be read back as two.
TEST_F(FontTextUnderDecimalComma, WritesPointsAndReadsThemBack) {
    const FontMesh worked = textFormWorkedObject();
    EXPECT_EQ(worked.getDataToString(), kWorkedLine);
    const FontMesh read{std::string(kWorkedLine)};
    EXPECT_EQ(read.getDataToString(), std::string(kWorkedLine));
    EXPECT_EQ(read.glyphPositions[0], vec3(0.333f, 0.333f, 0.5f));
}

TEST(FontTextForm, ShortAndDamagedTextsNeverFail) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"no separator at all", "1.000,2.000"},
        {"empty", ""},
        {"numbers that are words", "abc;def;ghi;;"},
        {"short point and vectors", "1;0;0;1$1,0$0,1$2,2$|#;1;0,1;-1;5;1,2;0,1,0;1,2#0,0,1#;;x#;"},
        {"fields past the thirteenth", std::string(kWorkedLine) + "9;9;9;"},
    };
    for (const Case& c : cases) {
        const FontMesh m(c.text);
        // This holds for all five texts: the normal is absent, too short, or in the last case
        // written as the same (0, 0, 1).
        EXPECT_EQ(m.faceNormal, vec3(0, 0, 1)) << c.name;
        EXPECT_NE(m.textMesh, nullptr) << c.name;
    }
    const FontMesh none("1.000,2.000");
    EXPECT_EQ(none.height(), 1.0f) << "a text without \";\" gives a default object";
    EXPECT_TRUE(none.glyphMeshes.empty());

    const FontMesh words("abc;def;ghi;;");
    EXPECT_EQ(words.height(), 0.0f) << "an unreadable number reads as 0";

    // Points and vectors with too few numbers are skipped, not read past.
    FontMesh shortOnes(cases[3].text);
    ASSERT_EQ(shortOnes.fontPolys.size(), 1u);
    ASSERT_EQ(shortOnes.fontPolys[0].size(), 1u);
    // The outline text is "1$1,0$0,1$2,2$": the lone "1" is dropped and the three full points
    // close up.
    EXPECT_EQ(shortOnes.fontPolys[0][0], (std::vector<vec2>{vec2(1, 0), vec2(0, 1), vec2(2, 2)}));
    EXPECT_EQ(shortOnes.anchor, vec3(0, 0, 0)) << "a one-number anchor keeps the default";
    // Dropping the short "1,2" moves the next vector to the front, so list entries need not line
    // up with the glyphs after a damaged read.
    EXPECT_EQ(shortOnes.glyphFaceTo, (std::vector<vec3>{vec3(0, 0, 1)}));
    EXPECT_TRUE(shortOnes.glyphPositions.empty());
    // Wrapped, with direction lists shorter than the glyphs: nothing read past.
    std::unique_ptr<trimesh::TriMesh> placed(shortOnes.getFontMesh());
    EXPECT_TRUE(placed->faces.empty());

    // A bare "|" closes a contour without points. It is kept as an empty contour, not removed.
    const FontMesh bar("1;0;0;|#;");
    ASSERT_EQ(bar.fontPolys.size(), 1u);
    ASSERT_EQ(bar.fontPolys[0].size(), 1u);
    EXPECT_TRUE(bar.fontPolys[0][0].empty());
}

TEST(FontTextForm, TwelveFieldsLeaveTheRebuiltGlyphPositions) {
    std::string text = textFormWorkedObject().getDataToString();
    // The search starts before the final ";" and so finds the one that closes the twelfth field.
    // Cutting just after it removes the positions and keeps that separator.
    text.erase(text.rfind(';', text.size() - 2) + 1);
    const FontMesh read(text);
    ASSERT_EQ(read.glyphPositions.size(), 1u);
    EXPECT_EQ(read.glyphPositions[0], read.glyphCenters[0]);
}
