// Capped columns over closed outlines.
#include "facetweave/Columnar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "meshlib/emboss/tests/GlyphOutlines.h"
#include "meshlib/emboss/tests/LetterFixtures.h"
#include "testing/CgalMeshValidity.hpp"

namespace {

using trimesh::vec3;

// Counter-clockwise with area 1, so the volume of a column over it equals its mean height.
const std::vector<vec3> kColumnSquare = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0),
                                         vec3(0, 1, 0)};

} // namespace

// Four corners at the bottom and four at the top make 8 vertices. Two faces for each cap and two
// for each of the four sides make 12.
TEST(Columnar, SquareBecomesAClosedOutwardBox) {
    facetweave::ColumnarParam param;
    param.columnHeight = 2.0f;
    std::unique_ptr<trimesh::TriMesh> box(
        facetweave::generateColumnar({kColumnSquare}, param, nullptr));
    EXPECT_EQ(box->vertices.size(), 8u);
    EXPECT_EQ(box->faces.size(), 12u);
    EXPECT_EQ(embosscheck::unpairedEdges(*box), 0);
    EXPECT_NEAR(lettertest::volume(*box), 2.0, 1e-6) << "every face points outwards";
    float top = 0.0f;
    for (const vec3& v : box->vertices) {
        top = std::max(top, v[2]);
    }
    EXPECT_EQ(top, 2.0f);
}

// The heights follow the corner order: 1 at both corners with y = 0 and 3 at both with y = 1. The
// top is the plane z = 1 + 2y, so the volume is the same whichever diagonal splits it.
TEST(Columnar, PerPointHeightsTiltTheTop) {
    const std::vector<std::vector<float>> heights = {{1, 1, 3, 3}};
    std::unique_ptr<trimesh::TriMesh> column(
        facetweave::generateColumnar({kColumnSquare}, {}, &heights));
    EXPECT_EQ(column->faces.size(), 12u);
    EXPECT_EQ(embosscheck::unpairedEdges(*column), 0);
    EXPECT_NEAR(lettertest::volume(*column), 2.0, 1e-6) << "mean height 2 over a unit square";
}

TEST(Columnar, ShortLoopsEmptyInputAndMissingHeights) {
    std::unique_ptr<trimesh::TriMesh> two(
        facetweave::generateColumnar({{vec3(0, 0, 0), vec3(1, 0, 0)}, kColumnSquare}, {}, nullptr));
    // The short loop still takes up vertex numbers, 2 before or after the square's 8, but gives no
    // faces; all 12 belong to the square.
    EXPECT_EQ(two->vertices.size(), 2u + 8u) << "a two-point loop adds its vertices";
    EXPECT_EQ(two->faces.size(), 12u);

    std::unique_ptr<trimesh::TriMesh> none(facetweave::generateColumnar({}, {}, nullptr));
    EXPECT_TRUE(none->vertices.empty());
    EXPECT_TRUE(none->faces.empty());

    // A height table that is passed must cover each loop and each of its points. Here the row has
    // three values for four points; below, the row itself is absent. Passing nullptr instead
    // selects the common column height.
    const std::vector<std::vector<float>> tooShort = {{1, 1, 3}};
    EXPECT_THROW(facetweave::generateColumnar({kColumnSquare}, {}, &tooShort), std::out_of_range);
    const std::vector<std::vector<float>> missing;
    EXPECT_THROW(facetweave::generateColumnar({kColumnSquare}, {}, &missing), std::out_of_range);
}

// Each contour of DejaVu's '@' (a long curled outline of 325 points and the
// bowl inside it), turned counter-clockwise, gives a closed column free of
// self-intersections whose volume is the contour's area times the height.
TEST(Columnar, AtGlyphContoursGiveSoundColumns) {
    const std::optional<glyphtest::Contours> at = glyphtest::dejavuGlyph('@', 4.0f);
    if (!at) {
        GTEST_SKIP() << "libfreetype-dev or fonts-dejavu-core is not installed";
    }
    ASSERT_EQ(at->size(), 2u);
    facetweave::ColumnarParam param;
    param.columnHeight = 1.5f;
    for (const auto& contour : *at) {
        std::vector<vec3> loop;
        for (const trimesh::vec2& p : contour) {
            loop.emplace_back(p[0], p[1], 0.25f);
        }
        // Reversing a loop of negative signed area makes it counter-clockwise, as the square is.
        // The area used for the expected volume comes from the unreversed contour, hence the
        // absolute value there.
        if (glyphtest::signedArea(contour) < 0.0) {
            std::reverse(loop.begin(), loop.end());
        }
        SCOPED_TRACE(std::to_string(loop.size()) + " points");
        std::unique_ptr<trimesh::TriMesh> column(
            facetweave::generateColumnar({loop}, param, nullptr));
        const testing_support::MeshValidity r =
            testing_support::expect_valid_closed_mesh(*column, "column");
        // The tolerance scales with the volume, so the large outline and the small bowl are held
        // to the same relative error of 1e-5.
        EXPECT_NEAR(r.volume, 1.5 * std::abs(glyphtest::signedArea(contour)), 1e-5 * r.volume);
    }
}
