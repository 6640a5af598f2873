#include "engine/geometry/ops/CellCover.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace Plyvex {
namespace {

struct Disk {
    double x, y, r;
};

// A raster of 100-unit cells over (0, 0)-(width, 1000) covered by the disks.
CellCover cover_of(const std::vector<Disk>& disks, int32_t width = 1000) {
    CellCover cover(BoundingBox(Point(0, 0), Point(width, 1000)), 100);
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

// A disk is covered where every cell its closed disk meets is, whether its
// box settles it at one look or its rows are asked one by one: disks deep
// inside, at the cover's edge, reaching off the raster and on cell sides.
TEST(CellCover, ADiskIsCoveredWhereEachCellItMeetsIs) {
    const CellCover cover = cover_of({{300, 300, 260}, {650, 600, 300}, {1000, 150, 250}});
    const auto meets = [](const Disk& d, int64_t column, int64_t row) {
        const double x = std::clamp(d.x, double(column * 100), double(column * 100 + 100));
        const double y = std::clamp(d.y, double(row * 100), double(row * 100 + 100));
        return std::hypot(x - d.x, y - d.y) <= d.r;
    };
    size_t covered = 0;
    size_t settled_by_rows = 0;
    for (int k = 0; k < 400; ++k) {
        // Centres and radii spread over the raster, off the cell sides but
        // for every seventh, which sits on a cell corner; every fifth near
        // the middle of a covering disk, covered though its box is not.
        const Disk d = k % 7 == 0 ? Disk{double(100 * (k % 11)), double(100 * (k % 9)), 130}
                       : k % 5 == 0
                           ? Disk{648.3 + k % 5, 601.1 - k % 3, 158.5 + (k % 4) * 5}
                           : Disk{37.5 + 2.37 * k, 1031.7 - 2.61 * k, 20 + (k % 13) * 13.3};
        bool each = true;
        for (int64_t row = -1; row <= cover.rows(); ++row)
            for (int64_t column = -1; column <= cover.columns(); ++column)
                if (meets(d, column, row))
                    each = each && row >= 0 && column >= 0 && row < cover.rows() &&
                           column < cover.columns() && cover.box_covered(cell_box(column, row));
        EXPECT_EQ(cover.disk_covered(d.x, d.y, d.r), each)
            << "disk " << k << " at (" << d.x << ", " << d.y << ") radius " << d.r;
        covered += each ? 1 : 0;
        // Covered though its box is not: only the rows settle it.
        const BoundingBox box(
            Point(int32_t(std::floor(d.x - d.r)), int32_t(std::floor(d.y - d.r))),
            Point(int32_t(std::floor(d.x + d.r)), int32_t(std::floor(d.y + d.r))));
        settled_by_rows += each && !cover.box_covered(box) ? 1 : 0;
    }
    EXPECT_GT(covered, size_t(20));
    EXPECT_GT(settled_by_rows, size_t(5));
}

// The cells round a point are those of the box round it.
TEST(CellCover, CellsRoundAPointAreThoseOfItsBox) {
    const CellCover cover(BoundingBox(Point(-250, 40), Point(1000, 1000)), 100);
    for (const Point& p : {Point(-250, 40), Point(-251, 39), Point(-150, 140), Point(-149, 141),
                           Point(0, 0), Point(399, 540), Point(1000, 1000), Point(1311, -77)})
        for (const int64_t reach :
             {int64_t(0), int64_t(1), int64_t(99), int64_t(100), int64_t(250)}) {
            const auto d = int32_t(reach);
            const CellCover::Cells box =
                cover.cells_of(BoundingBox(Point(p.x - d, p.y - d), Point(p.x + d, p.y + d)));
            const CellCover::Cells round = cover.cells_round(p, reach);
            EXPECT_EQ(std::tie(round.c0, round.c1, round.r0, round.r1),
                      std::tie(box.c0, box.c1, box.r0, box.r1))
                << "(" << p.x << ", " << p.y << ") reach " << reach;
        }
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
        int32_t width = 1000;
    };
    std::vector<Disk> annulus;
    for (int k = 0; k < 36; ++k) {
        const double t = k * 3.14159265358979 / 18;
        annulus.push_back({500 + 300 * std::cos(t), 500 + 300 * std::sin(t), 150});
    }
    // Long covered rows, which the walk passes over eight points at a time.
    std::vector<Disk> band;
    for (int x = 300; x <= 3700; x += 200)
        band.push_back({double(x), 500, 320});
    const std::vector<Case> cases{
        {"nothing covered", {}, 0, 0},
        {"one disk", {{500, 500, 300}}, 1, 0},
        // Each covers one cell: (2, 2) and (3, 3) meet at (300, 300) only.
        {"cells meeting at a corner", {{250, 250, 71}, {350, 350, 71}}, 2, 0},
        {"cells meeting at the other corner", {{350, 250, 71}, {250, 350, 71}}, 2, 0},
        {"disks round every eighth column",
         {{750, 500, 300}, {1550, 500, 300}, {2450, 500, 250}},
         3,
         0,
         4000},
        {"a band along the raster", band, 1, 0, 4000},
        {"ring round a hole", annulus, 2, 1},
        {"reaching the raster's side", {{0, 500, 420}, {1000, 1000, 300}}, 2, 0},
    };
    for (const Case& c : cases) {
        const CellCover cover = cover_of(c.disks, c.width);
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
