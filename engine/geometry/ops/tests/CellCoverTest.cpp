#include "engine/geometry/ops/CellCover.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Plyvex {
namespace {

struct Disk {
    double x, y, r;
};

// A raster of 100-unit cells over (0, 0)-(1000, 1000) covered by the disks.
CellCover cover_of(const std::vector<Disk>& disks) {
    CellCover cover(BoundingBox(Point(0, 0), Point(1000, 1000)), 100);
    for (const Disk& d : disks)
        cover.cover_disk(d.x, d.y, d.r);
    cover.finish();
    return cover;
}

BoundingBox cell_box(int64_t column, int64_t row) {
    return BoundingBox(Point(int32_t(column * 100 + 1), int32_t(row * 100 + 1)),
                       Point(int32_t(column * 100 + 99), int32_t(row * 100 + 99)));
}

TEST(CellCover, CoversTheCellsWhollyInsideADisk) {
    const CellCover cover = cover_of({{500, 500, 300}});
    EXPECT_EQ(cover.columns(), 11);
    EXPECT_EQ(cover.rows(), 11);
    // The cells round the centre lie inside; (2, 4) to (3, 5) reaches
    // (200, 400), 316 from the centre; (3, 3) to (4, 4) reaches (300, 300),
    // 283 from it.
    EXPECT_TRUE(cover.box_covered(cell_box(4, 4)));
    EXPECT_TRUE(cover.box_covered(cell_box(3, 3)));
    EXPECT_FALSE(cover.box_covered(cell_box(2, 4)));
    EXPECT_TRUE(cover.box_covered(BoundingBox(Point(300, 300), Point(699, 699))));
    // A box on a cell's side reaches the cell beyond it too.
    EXPECT_FALSE(cover.box_covered(BoundingBox(Point(300, 300), Point(700, 700))));
    EXPECT_TRUE(cover.disk_covered(500, 500, 150));
    EXPECT_FALSE(cover.disk_covered(500, 500, 250));
    // Off the raster nothing is covered.
    EXPECT_FALSE(cover.box_covered(BoundingBox(Point(-50, 400), Point(10, 500))));
    EXPECT_FALSE(cover.disk_covered(1100, 500, 10));
}

// A box of many cells is answered at one look: the same as asking each of
// its cells, for every box of whole cells on a raster with open cells
// inside, at its sides and between covered ones.
TEST(CellCover, ABoxIsCoveredWhereEachOfItsCellsIs) {
    const CellCover cover = cover_of({{300, 300, 260}, {650, 600, 300}, {1000, 150, 250}});
    std::vector<std::vector<bool>> covered(size_t(cover.rows()));
    for (int64_t row = 0; row < cover.rows(); ++row)
        for (int64_t column = 0; column < cover.columns(); ++column)
            covered[size_t(row)].push_back(cover.box_covered(cell_box(column, row)));
    size_t boxes_covered = 0;
    for (int64_t r0 = 0; r0 < cover.rows(); ++r0)
        for (int64_t r1 = r0; r1 < cover.rows(); ++r1)
            for (int64_t c0 = 0; c0 < cover.columns(); ++c0)
                for (int64_t c1 = c0; c1 < cover.columns(); ++c1) {
                    bool each = true;
                    for (int64_t row = r0; row <= r1; ++row)
                        for (int64_t column = c0; column <= c1; ++column)
                            each = each && covered[size_t(row)][size_t(column)];
                    const BoundingBox box(cell_box(c0, r0).min, cell_box(c1, r1).max);
                    EXPECT_EQ(cover.box_covered(box), each)
                        << "columns " << c0 << "-" << c1 << ", rows " << r0 << "-" << r1;
                    boxes_covered += each ? 1 : 0;
                }
    // Boxes of several cells each way are covered too.
    EXPECT_TRUE(cover.box_covered(BoundingBox(Point(501, 401), Point(799, 799))));
    EXPECT_GT(boxes_covered, size_t(100));
}

TEST(CellCover, RejectsAnEmptyCellAndUnfinishedUse) {
    EXPECT_THROW(CellCover(BoundingBox(Point(0, 0), Point(10, 10)), 0), InvalidArgument);
    CellCover cover(BoundingBox(Point(0, 0), Point(1000, 1000)), 100);
    EXPECT_THROW((void)cover.box_covered(cell_box(0, 0)), InvalidArgument);
    EXPECT_THROW((void)cover.outline(), InvalidArgument);
    cover.finish();
    EXPECT_THROW(cover.cover_disk(500, 500, 300), InvalidArgument);
}

// The outline must ring exactly the covered cells, by corners only, outer
// rings counter-clockwise and holes clockwise, cells meeting at a corner
// ringed apart.
TEST(CellCover, OutlineRingsTheCoveredCells) {
    struct Case {
        std::string name;
        std::vector<Disk> disks;
        size_t rings;
        size_t holes;
    };
    std::vector<Disk> annulus;
    for (int k = 0; k < 36; ++k) {
        const double t = k * 3.14159265358979 / 18;
        annulus.push_back({500 + 300 * std::cos(t), 500 + 300 * std::sin(t), 150});
    }
    const std::vector<Case> cases{
        {"nothing covered", {}, 0, 0},
        {"one disk", {{500, 500, 300}}, 1, 0},
        // Each covers one cell: (2, 2) and (3, 3) meet at (300, 300) only.
        {"cells meeting at a corner", {{250, 250, 71}, {350, 350, 71}}, 2, 0},
        {"ring round a hole", annulus, 2, 1},
        {"reaching the raster's side", {{0, 500, 420}, {1000, 1000, 300}}, 2, 0},
    };
    for (const Case& c : cases) {
        const CellCover cover = cover_of(c.disks);
        const Polygons rings = cover.outline();
        Polygons cells;
        for (int64_t row = 0; row < cover.rows(); ++row)
            for (int64_t column = 0; column < cover.columns(); ++column)
                if (cover.box_covered(cell_box(column, row)))
                    cells.push_back(test::rectangle(int32_t(column * 100), int32_t(row * 100),
                                                    int32_t(column * 100 + 100),
                                                    int32_t(row * 100 + 100)));
        EXPECT_EQ(rings.size(), c.rings) << c.name;
        size_t holes = 0;
        for (const Polygon& ring : rings) {
            holes += ring.signed_area() < 0 ? 1 : 0;
            const size_t n = ring.points.size();
            for (size_t i = 0; i < n; ++i) {
                const Point& a = ring.points[(i + n - 1) % n];
                const Point& b = ring.points[i];
                const Point& d = ring.points[(i + 1) % n];
                EXPECT_NE((b.x - a.x) * (d.y - b.y) - (b.y - a.y) * (d.x - b.x), 0)
                    << c.name << ": no corner at point " << i;
            }
        }
        EXPECT_EQ(holes, c.holes) << c.name;
        EXPECT_EQ(clip_xor_expolygons(rings, cells), ExPolygons{}) << c.name;
    }
}

} // namespace
} // namespace Plyvex
