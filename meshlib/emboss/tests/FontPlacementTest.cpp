// Placing text on a model face (flat and wrapped, on a cube and on CGAL's
// elephant), following the model transform, and the placed mesh.
#include "facetweave/FontMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "facetweave/Rotation.h"
#include "meshlib/emboss/tests/LetterFixtures.h"
#include "meshlib/resin/tests/ElephantMesh.h"

namespace {

using facetweave::FontMesh;
using trimesh::vec2;
using trimesh::vec3;
using trimesh::XForm;

// Three 2 x 1 glyphs side by side (x 0..2, 3..5, 6..8), built as the host
// builds them: facing (0, 0, -1), up (0, -1, 0), turned.
FontMesh placementText(float height) {
    FontMesh m(height, 0.0f, 0.0f);
    facetweave::OutlineGroups glyphs;
    for (int g = 0; g < 3; ++g) {
        // The pitch of 3 puts the glyph centres at x 1, 4 and 7 and the text centre at 4, which
        // gives the offsets -3, 0 and +3 that the wrapped test relies on.
        const float x = 3.0f * float(g);
        glyphs.push_back({{vec2(x, 0), vec2(x + 2, 0), vec2(x + 2, 1), vec2(x, 1)}});
    }
    m.CreateFontMesh(glyphs, vec3(0, 0, -1), vec3(0, -1, 0), true, true);
    return m;
}

// The tolerance is absolute and applies to each component by itself. EXPECT rather than ASSERT
// lets the loop go on, so one failing call reports all the components that are off.
void placementNear(const vec3& got, const vec3& want, float tolerance, const std::string& what) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k], want[k], tolerance) << what << " component " << k;
    }
}

// Smallest and largest signed distance of the mesh's vertices from the plane
// through `at` with unit normal n.
std::pair<float, float> placementSpan(const trimesh::TriMesh& m, const vec3& at, const vec3& n) {
    // Both bounds start at the wrong extreme so that the first vertex replaces them. A mesh
    // without vertices returns (max, -max), which then fails the callers' checks against 0 and the
    // height.
    float lo = std::numeric_limits<float>::max();
    float hi = -lo;
    for (const vec3& v : m.vertices) {
        const float d = trimesh::dot(v - at, n);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    return {lo, hi};
}

// Distance from p to triangle abc (closest point by regions).
float placementPointTriangle(const vec3& p, const vec3& a, const vec3& b, const vec3& c) {
    // The signs of six dot products tell which corner, edge or interior region p falls in. The
    // corners and edges are ruled out one by one, so the order of the tests matters to the formula
    // at the end.
    const vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = trimesh::dot(ab, ap), d2 = trimesh::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return trimesh::dist(p, a);
    const vec3 bp = p - b;
    const float d3 = trimesh::dot(ab, bp), d4 = trimesh::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return trimesh::dist(p, b);
    // vc is the unscaled weight of c; at or below zero, p lies across edge ab. With a (0,0,0), b
    // (2,0,0), c (0,2,0) and p (1,-1,0): d1 = 2, d3 = -2, vc = -8, so the closest point is a + 0.5
    // ab = (1,0,0), at distance 1.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return trimesh::dist(p, a + (d1 / (d1 - d3)) * ab);
    const vec3 cp = p - c;
    const float d5 = trimesh::dot(ab, cp), d6 = trimesh::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return trimesh::dist(p, c);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return trimesh::dist(p, a + (d2 / (d2 - d6)) * ac);
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        return trimesh::dist(p, b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b));
    }
    // Here p projects inside the triangle. Dividing vb and vc by the sum of the three weights
    // gives the shares of ab and ac; the share of a is what remains.
    const float denom = 1.0f / (va + vb + vc);
    return trimesh::dist(p, a + ab * (vb * denom) + ac * (vc * denom));
}

// Tries each face in turn, so the cost grows with the face count for each point asked. A mesh
// without faces gives the largest float, which fails an upper-bound check instead of passing it.
float placementSurfaceDistance(const trimesh::TriMesh& m, const vec3& p) {
    float best = std::numeric_limits<float>::max();
    for (const auto& f : m.faces) {
        best = std::min(
            best, placementPointTriangle(p, m.vertices[f[0]], m.vertices[f[1]], m.vertices[f[2]]));
    }
    return best;
}

// The direction follows the winding of the face: corners that run counter-clockwise seen from
// outside give an outward normal. A face without area has no usable normal.
vec3 placementNormal(const trimesh::TriMesh& m, int face) {
    const auto& f = m.faces[face];
    vec3 n =
        trimesh::cross(m.vertices[f[1]] - m.vertices[f[0]], m.vertices[f[2]] - m.vertices[f[0]]);
    return trimesh::normalize(n);
}

vec3 placementCentroid(const trimesh::TriMesh& m, int face) {
    const auto& f = m.faces[face];
    return (m.vertices[f[0]] + m.vertices[f[1]] + m.vertices[f[2]]) / 3.0f;
}

} // namespace

// FontTransform returns true when the text was not placed, so the successful calls in these tests
// are the ones wrapped in ASSERT_FALSE.
TEST(FontFlatPlacement, UpDirectionAndNoFace) {
    const trimesh::TriMesh cube = lettertest::cube20();
    FontMesh m = placementText(1.0f);
    EXPECT_TRUE(m.FontTransform(&cube, -1, vec3(10, 10, 20), false)) << "no face: not placed";
    EXPECT_EQ(m.faceId(), -1);
    EXPECT_TRUE(m.FontTransform(&cube, 12, vec3(10, 10, 20), false)) << "face outside the mesh";

    ASSERT_FALSE(m.FontTransform(&cube, 2, vec3(10, 10, 20), false));
    placementNear(m.currentFaceTo(), vec3(0, 0, 1), 1e-6f, "top normal");
    placementNear(m.up, vec3(0, 1, 0), 1e-6f, "up on the top");

    // This second placement uses the same object on purpose: the previous facing checked below is
    // the top normal left by the placement before it.
    ASSERT_FALSE(m.FontTransform(&cube, 10, vec3(20, 12, 8), false));
    placementNear(m.faceTo, vec3(1, 0, 0), 1e-6f, "side facing");
    placementNear(m.up, vec3(0, 0, 1), 1e-6f, "up on a side");
    placementNear(m.prevFaceTo, vec3(0, 0, 1), 1e-6f, "previous facing");
    // The previous up turned by the quarter-turn about +y stays +y.
    placementNear(m.prevUp, vec3(0, 1, 0), 1e-6f, "previous up");
}

TEST(FontFlatPlacement, EdgeCoordinatesOfThePickedPoint) {
    const trimesh::TriMesh cube = lettertest::cube20();
    // Face 10 of the cube: P0 (20, 0, 0), P1 (20, 20, 0), P2 (20, 20, 20).
    struct Case {
        const char* name;
        vec3 point;
        // The pairs (u, w) fit point = P0 + u (P1 - P0) + w (P2 - P0). For (20, 20, 10) that is
        // 0.5 (0, 20, 0) + 0.5 (0, 20, 20), so (0.5, 0.5); for (20, 30, 0) u is 30 / 20 = 1.5.
        vec2 uw;
        bool outside;
    };
    const Case cases[] = {
        {"at P0", vec3(20, 0, 0), vec2(0, 0), false},
        {"midpoint of P1 and P2", vec3(20, 20, 10), vec2(0.5f, 0.5f), false},
        {"beyond P1", vec3(20, 30, 0), vec2(1.5f, 0), true},
    };
    for (const Case& c : cases) {
        // A new object for each case keeps an earlier placement from influencing the next one.
        FontMesh m = placementText(1.0f);
        ASSERT_FALSE(m.FontTransform(&cube, 10, c.point, false)) << c.name;
        EXPECT_NEAR(m.relativeCoord[0], c.uw[0], 1e-5f) << c.name;
        EXPECT_NEAR(m.relativeCoord[1], c.uw[1], 1e-5f) << c.name;
        EXPECT_EQ(m.faceId(), 10) << c.name << ": flat mode keeps the face";
    }
}

TEST(FontFlatPlacement, BaseLiesInThePickedPlaneOnCubeAndElephant) {
    const trimesh::TriMesh cube = lettertest::cube20();
    const float height = 1.5f;
    struct Pick {
        int face;
        vec3 point;
    };
    // Each point has to lie on its face, because the span below is measured from the plane through
    // that point: z = 20, x = 20 and y = 0.
    for (const Pick& pick :
         {Pick{2, vec3(10, 10, 20)}, Pick{10, vec3(20, 12, 8)}, Pick{4, vec3(12, 0, 5)}}) {
        FontMesh m = placementText(height);
        ASSERT_FALSE(m.FontTransform(&cube, pick.face, pick.point, false));
        std::unique_ptr<trimesh::TriMesh> placed(m.getFontMesh());
        // A lowest distance of 0 means the base touches the plane without sinking in, and a
        // highest of 1.5 means the letters rise by their full height along the facing.
        const auto [lo, hi] = placementSpan(*placed, pick.point, m.currentFaceTo());
        EXPECT_NEAR(lo, 0.0f, 1e-4f) << "face " << pick.face;
        EXPECT_NEAR(hi, height, 1e-4f) << "face " << pick.face;
    }

    const std::optional<trimesh::TriMesh> elephant = resintest::elephantOnBed();
    // The skip ends the test here, after the cube checks have already run.
    if (!elephant) {
        GTEST_SKIP() << "libcgal-dev's data (refined_elephant.off) is not installed";
    }
    // The faces farthest out along +x and -x.
    int side = 0;
    int back = 0;
    // Both searches start from face 0, and the strict comparisons keep the lower index when two
    // centroids tie.
    for (int f = 0; f < int(elephant->faces.size()); ++f) {
        if (placementCentroid(*elephant, f)[0] > placementCentroid(*elephant, side)[0])
            side = f;
        if (placementCentroid(*elephant, f)[0] < placementCentroid(*elephant, back)[0])
            back = f;
    }
    for (int face : {side, back}) {
        FontMesh m = placementText(height);
        const vec3 at = placementCentroid(*elephant, face);
        ASSERT_FALSE(m.FontTransform(&*elephant, face, at, false));
        std::unique_ptr<trimesh::TriMesh> placed(m.getFontMesh());
        // The normal comes from the elephant's own triangle, not from the object under test, so a
        // wrong facing cannot agree with itself.
        const auto [lo, hi] = placementSpan(*placed, at, placementNormal(*elephant, face));
        EXPECT_NEAR(lo, 0.0f, 1e-4f) << "elephant face " << face;
        EXPECT_NEAR(hi, height, 1e-4f) << "elephant face " << face;
    }
}

TEST(FontWrappedPlacement, GlyphsRunAlongTheCubesPerimeter) {
    const trimesh::TriMesh cube = lettertest::cube20();
    FontMesh m = placementText(1.0f);
    // With y = 12 the outer glyphs land at y 9 and 15, still within the side's 0..20. That is why
    // a single facing is expected for all three.
    const vec3 anchor(20, 12, 8);
    ASSERT_FALSE(m.FontTransform(&cube, 10, anchor, true));
    EXPECT_EQ(m.config()->state, 1);
    // Glyph offsets from the text centre are -3, 0 and +3 along the
    // perimeter; the middle glyph stands at the anchor.
    for (int k = 0; k < 3; ++k) {
        const vec3& p = m.glyphPositions[k];
        EXPECT_NEAR(p[0], 20.0f, 1e-4f) << "glyph " << k << " on the picked side";
        EXPECT_NEAR(p[2], 8.0f, 1e-4f) << "glyph " << k << " at the picked height";
        EXPECT_NEAR(trimesh::dist(p, anchor), std::fabs(3.0f * float(k - 1)), 1e-4f)
            << "glyph " << k << " distance along the perimeter";
        placementNear(m.glyphFaceTo[k], vec3(1, 0, 0), 1e-5f, "glyph facing");
    }
    // Distance alone would also accept both outer glyphs on the same side. Their y offsets of 3
    // and -3 multiply to -9, and the check leaves open which of them comes first.
    EXPECT_LT((m.glyphPositions[2] - anchor)[1] * (m.glyphPositions[0] - anchor)[1], 0.0f)
        << "the outer glyphs stand on either side of the anchor";

    // Offsets of more than the 80-unit loop wrap round it: the same places.
    FontMesh wide = placementText(1.0f);
    for (vec3& c : wide.glyphCenters) {
        // The pointer difference is the glyph's index, so the centres move by 0, 80 and 160. The
        // text centre stays put, and the offsets become -3, 80 and 163: whole loops of 4 x 20
        // added to the old ones.
        c[0] += 80.0f * float(&c - wide.glyphCenters.data());
    }
    ASSERT_FALSE(wide.FontTransform(&cube, 10, anchor, true));
    for (int k = 0; k < 3; ++k) {
        placementNear(wide.glyphPositions[k], m.glyphPositions[k], 1e-3f, "wrapped glyph");
    }

    std::unique_ptr<trimesh::TriMesh> placed(m.getFontMesh());
    // Each glyph has area 2 and height 1, so the three add up to 6.
    EXPECT_NEAR(lettertest::volume(*placed), 3 * 2.0, 1e-4) << "three closed outward glyphs";
}

TEST(FontWrappedPlacement, GlyphCentresStayNearTheElephantsSurface) {
    const std::optional<trimesh::TriMesh> elephant = resintest::elephantOnBed();
    if (!elephant) {
        GTEST_SKIP() << "libcgal-dev's data (refined_elephant.off) is not installed";
    }
    const float height = 1.0f;
    int side = 0;
    for (int f = 0; f < int(elephant->faces.size()); ++f) {
        if (placementCentroid(*elephant, f)[1] < placementCentroid(*elephant, side)[1])
            side = f;
    }
    FontMesh m = placementText(height);
    const vec3 at = placementCentroid(*elephant, side);
    ASSERT_FALSE(m.FontTransform(&*elephant, side, at, true));
    const std::unique_ptr<trimesh::TriMesh> placed(m.getFontMesh());
    // Placing moves the glyphs but neither adds nor drops triangles.
    ASSERT_EQ(placed->faces.size(), m.textMesh->faces.size());
    for (std::size_t k = 0; k < m.glyphPositions.size(); ++k) {
        // A glyph position lies at the base, so half the height along its facing reaches the
        // middle. On a flat face that point is 0.5 from the surface; the limit of 1 leaves the
        // other 0.5 for curvature.
        const vec3 centre = m.glyphPositions[k] + m.glyphFaceTo[k] * (height / 2.0f);
        EXPECT_LE(placementSurfaceDistance(*elephant, centre), height) << "glyph " << k;
    }
}

TEST(FontModelXform, TableOfModelTransforms) {
    struct Case {
        const char* name;
        XForm<double> transform;
        // The part expected in twistXform: the translation and the turn about x leave it at the
        // identity, while the turn about z and the scale come through whole.
        XForm<double> twist;
        vec3 centre; // (1, 0, 0) after the transform
        // Whether xform() differs from the identity afterwards. A pure translation does not count,
        // but the turn about x does, although its twist is the identity.
        bool changes;
    };
    const XForm<double> quarterZ = facetweave::rotationAbout(vec3(0, 0, 1), M_PI / 2);
    const Case cases[] = {
        {"translation", XForm<double>::trans(3, 4, 5), XForm<double>(), vec3(1, 0, 0), false},
        {"quarter turn about z", quarterZ, quarterZ, vec3(0, 1, 0), true},
        {"turn about x", facetweave::rotationAbout(vec3(1, 0, 0), 0.7), XForm<double>(),
         vec3(1, 0, 0), true},
        {"uniform scale", XForm<double>::scale(2, 2, 2), XForm<double>::scale(2, 2, 2),
         vec3(2, 0, 0), true},
    };
    for (const Case& c : cases) {
        FontMesh m;
        // The centres are set by hand on a default object, so the table needs no glyph meshes. (1,
        // 0, 0) lies on the x axis, and the turn about x would leave it in place in any case.
        m.textCenter = vec3(1, 0, 0);
        m.glyphCenters = {vec3(1, 0, 0)};
        m.updateModelXform(c.transform);
        for (int r = 0; r < 4; ++r) {
            for (int col = 0; col < 4; ++col) {
                EXPECT_NEAR(m.twistXform(r, col), c.twist(r, col), 1e-6) << c.name;
            }
        }
        placementNear(m.textCenter, c.centre, 1e-6f, c.name);
        placementNear(m.glyphCenters[0], c.centre, 1e-6f, c.name);
        EXPECT_EQ(m.xform() != XForm<double>(), c.changes) << c.name;
        // The argument is the model's whole transform, not a step to add. Applied twice, the scale
        // would take the centre to (4, 0, 0) and the quarter turn would take it to (-1, 0, 0).
        m.updateModelXform(c.transform);
        placementNear(m.textCenter, c.centre, 1e-6f, "the same transform again changes nothing");
    }
}

TEST(FontPlacedMesh, FlatTextMovesToTheAnchorAndEachCallGivesANewMesh) {
    FontMesh m = placementText(2.0f);
    m.faceTo = vec3(0, 0, 1);
    m.up = vec3(0, 1, 0);
    m.anchor = vec3(5, 5, 5);
    std::unique_ptr<trimesh::TriMesh> first(m.getFontMesh());
    std::unique_ptr<trimesh::TriMesh> second(m.getFontMesh());
    ASSERT_NE(first.get(), second.get());
    ASSERT_EQ(first->vertices.size(), m.textMesh->vertices.size());
    for (std::size_t v = 0; v < first->vertices.size(); ++v) {
        // Facing +z with up +y keeps the text's orientation, so the move is a plain shift: the
        // anchor (5, 5, 5) plus half the height of 2 along +z.
        placementNear(first->vertices[v], m.textMesh->vertices[v] + vec3(5, 5, 6), 1e-5f,
                      "moved vertex");
    }
    // Equal results also show that the first call left the source object as it was.
    EXPECT_EQ(first->vertices, second->vertices);
    EXPECT_EQ(first->faces, second->faces);
}
