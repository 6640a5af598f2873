/*
 * Tests generateEmbedHolesHexa, which turns a mesh into hexagon cells with a height span per
 * point, and the switch for its debug file. The slab test checks the heights and then hands the
 * cells to generateHolesColumnar to show that they suit that step. The other test covers a null
 * mesh and the debug file, which depends on a lasting switch and on the working directory.
 */
#include "facetweave/EmbedHolesHexa.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "facetweave/ColumnarHoles.h"
#include "meshlib/honeycomb/tests/CombFixtures.h"
#include "testing/ScratchDir.hpp"
#include "testing/WorkingDirectory.hpp"

using facetweave::generateEmbedHolesHexa;
using facetweave::honeycomb_test::box;

namespace {

TEST(EmbedHolesHexa, SlabCornersAwayFromRimReachThicknessLessLid) {
    const trimesh::TriMesh slab = box(100.0f, 100.0f, 10.0f);
    facetweave::HexaPolygons cells = generateEmbedHolesHexa(&slab);
    EXPECT_TRUE(cells.closeTop);
    EXPECT_TRUE(cells.closeBottom);
    EXPECT_FLOAT_EQ(cells.radius, 3.0f);
    ASSERT_GT(cells.polygons.size(), 100u);
    int whole = 0;
    for (const auto& cell : cells.polygons) {
        ASSERT_EQ(cell.neighbors.size(), cell.points.size());
        for (std::size_t k = 0; k < cell.points.size(); ++k) {
            const trimesh::vec3& p = cell.points[k];
            EXPECT_EQ(cell.neighbors[k].bottomZ, 0.0f);
            // Points within 4 of the slab's rim are left out of the height check; further in, 10 -
            // 2.4 = 7.6 is expected.
            const bool awayFromRim = p[0] > 4.0f && p[0] < 96.0f && p[1] > 4.0f && p[1] < 96.0f;
            if (awayFromRim) {
                EXPECT_NEAR(cell.neighbors[k].topZ, 7.6f, 1e-4f);
            }
        }
        whole += cell.complete ? 1 : 0;
    }
    EXPECT_GT(whole, 0);

    facetweave::ColumnarHoleParam holes;
    holes.enableHoles = true;
    holes.holeStart = 1.0f;
    holes.holeRatio = 2.5f / 3.0f;
    holes.holeGap = 1.0f;
    const auto columns = facetweave::generateHolesColumnar(cells, holes);
    ASSERT_TRUE(columns);
    EXPECT_FALSE(columns->faces.empty());
}

TEST(EmbedHolesHexa, DebugFileOnlyWhenSwitchedOn) {
    testing_support::ScratchDir scratch;
    // The debug file lands in the working directory, hence the move into the scratch folder.
    // Declared after scratch, this object is destroyed before it.
    const testing_support::WorkingDirectory here(scratch.dir());
    const auto null = generateEmbedHolesHexa(nullptr);
    EXPECT_EQ(null.radius, 0.0f);
    EXPECT_TRUE(null.polygons.empty());

    const trimesh::TriMesh cube = box(40.0f, 40.0f, 40.0f);
    generateEmbedHolesHexa(&cube);
    EXPECT_FALSE(std::filesystem::exists(scratch.dir() / "inputmesh_bin.stl"));

    facetweave::setEmbedHolesDebugFile(true);
    generateEmbedHolesHexa(&cube);
    // The setting outlives the call, so leaving it on would affect later tests.
    facetweave::setEmbedHolesDebugFile(false);
    // A binary STL has an 80-byte header, a 4-byte count and 50 bytes per triangle: 84 + 600 = 684
    // for the box.
    EXPECT_EQ(std::filesystem::file_size(scratch.dir() / "inputmesh_bin.stl"), 84u + 12u * 50u);
}

} // namespace
