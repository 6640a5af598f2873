/*
 * Follows a layer's repair from loose pieces to finished outlines. Open pieces are first linked
 * end to start, then closed along outlines they touch, and finally cleaned, simplified and offset;
 * the last tests run the combined steps. Coordinates are integers, with 1e6 as the side of the
 * usual square. Pieces keep their slots during linking: one that is used up becomes an empty path,
 * so tests can check by index where a joined piece ended up.
 */
#include "facetweave/LayerAssembly.h"
#include "facetweave/SlicerLayer.h"

#include <gtest/gtest.h>

#include <algorithm>

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using facetweave::Polygons;
using facetweave::SlicerLayer;

namespace {

// Counter-clockwise square [0, 1e6]^2; edge i ends at point i.
Path stitchSquare() {
    return {{0, 0}, {1000000, 0}, {1000000, 1000000}, {0, 1000000}};
}

// Matches exactly, so it finds only a vertex that was really inserted and not one lying nearby.
bool stitchHasPoint(const Path& path, const IntPoint& p) {
    return std::find(path.begin(), path.end(), p) != path.end();
}

} // namespace

TEST(OpenPieceLinking, NearAndFarPassesLinkEndsToStarts) {
    struct Case {
        const char* name;
        Paths pieces;
        std::int64_t maxDistance;
        std::size_t closed; // outlines added
        Paths left;         // pieces afterwards
    };
    // The end at (5000, 0) is 5000 from the start at (0, 0); the wide variant leaves 30000, past
    // the near limit of 20000.
    const Path hook{{0, 0}, {500000, 0}, {500000, 500000}, {5000, 0}};
    const Path wideHook{{0, 0}, {500000, 0}, {500000, 500000}, {30000, 0}};
    // In the fourth case P ends 100 from Q's start, so Q is appended in P's slot, but the new ends
    // are too far apart to close. In the last, both ends lie 500 from (500, 0) and the piece in
    // slot 0 wins, which keeps the result independent of search order.
    const Case cases[] = {
        {"a gap of 5,000 closes in the near pass", {hook}, 20000, 1, {{}}},
        {"a gap of 30,000 stays open in the near pass", {wideHook}, 20000, 0, {wideHook}},
        {"a gap of 30,000 closes in the far pass", {wideHook}, 100000000, 1, {{}}},
        {"Q follows P when P's end meets Q's start",
         {{{-500000, 0}, {0, 0}}, {{100, 0}, {100, 900000}}},
         20000,
         0,
         {{{-500000, 0}, {0, 0}, {100, 0}, {100, 900000}}, {}}},
        {"of two equal gaps the smaller end terminus links first",
         {{{0, 90000}, {0, 0}}, {{1000, 90000}, {1000, 0}}, {{500, 0}, {500, -90000}}},
         20000,
         0,
         {{{0, 90000}, {0, 0}, {500, 0}, {500, -90000}}, {{1000, 90000}, {1000, 0}}, {}}},
    };
    for (const Case& c : cases) {
        SlicerLayer layer;
        Polygons open(c.pieces);
        // Both limits are equal, so each case runs with a single reach.
        layer.linkPolylineEnds(open, c.maxDistance, c.maxDistance);
        EXPECT_EQ(layer.polygons.size(), c.closed) << c.name;
        EXPECT_EQ(open.paths(), c.left) << c.name;
    }
}

TEST(OpenPieceLinking, LinkedPieceEndsWhereTheAppendedPieceEnded) {
    // Q's end meets P's start (gap 10) before P's end meets Q's start (gap
    // 100): P follows Q, then the joined piece closes onto itself.
    SlicerLayer layer;
    Polygons open(Paths{{{0, 100000}, {0, 0}}, {{100, 0}, {100, 100000}, {10, 100000}}});
    layer.linkPolylineEnds(open, 20000, 20000);
    ASSERT_EQ(layer.polygons.size(), 1u);
    // Q's points come first, then P's. Closing the remaining gap of 100 adds no point, since a
    // path's last point joins its first implicitly. This works only if the joined piece's end is
    // now P's end, (0, 0).
    EXPECT_EQ(layer.polygons.paths()[0],
              (Path{{100, 0}, {100, 100000}, {10, 100000}, {0, 100000}, {0, 0}}));
    EXPECT_TRUE(open.paths()[0].empty());
    EXPECT_TRUE(open.paths()[1].empty());
}

TEST(GapClosing, PiecesEndingOnAnOutlineCloseTheShorterWayAlongIt) {
    SlicerLayer layer;
    layer.polygons.add(stitchSquare());

    // Both ends by the square's lower left corner: closed through the corner.
    Polygons open(Paths{{{50, 300000}, {200000, 200000}, {300000, 50}}});
    layer.closeGapsAlongPolygons(open);
    ASSERT_EQ(layer.polygons.size(), 2u);
    EXPECT_TRUE(open.paths()[0].empty());
    const Path& closed = layer.polygons.paths()[1];
    // The three original points plus the corner. The short way encloses about 0.06e12, while going
    // round the other three corners would enclose about 0.94e12, so the area bound tells the two
    // apart. The sign depends on the direction and is ignored.
    EXPECT_EQ(closed.size(), 4u);
    EXPECT_TRUE(stitchHasPoint(closed, {0, 0}));
    EXPECT_LT(std::abs(ClipperLib::Area(closed)), 0.1 * 1e12);

    // An end near no edge keeps the piece open.
    Polygons stray(Paths{{{50, 300000}, {400000, 400000}}});
    layer.closeGapsAlongPolygons(stray);
    EXPECT_EQ(layer.polygons.size(), 2u);
    EXPECT_EQ(stray.paths()[0].size(), 2u);
}

TEST(GapClosing, JoinedPieceRunsAlongTheOutlineIntoTheOtherPiecesStart) {
    SlicerLayer layer;
    layer.polygons.add(stitchSquare());
    // B ends on the left edge, A starts on the bottom edge: the short way runs
    // backward through the corner (0, 0), then A follows from its start.
    Polygons open(Paths{{{300000, 50}, {400000, 400000}}, {{500000, 500000}, {50, 300000}}});
    layer.closeGapsAlongPolygons(open);
    // The result stays in B's slot and A's is emptied. It remains open because its start, (500000,
    // 500000), touches no edge.
    EXPECT_TRUE(open.paths()[0].empty());
    EXPECT_EQ(open.paths()[1],
              (Path{{500000, 500000}, {50, 300000}, {0, 0}, {300000, 50}, {400000, 400000}}));
    EXPECT_EQ(layer.polygons.size(), 1u);
}

TEST(ReversalVertices, SpikesAndRepeatsAreRemoved) {
    struct Case {
        const char* name;
        Path in;
        // An empty list means the path itself is gone, unlike in linking, where an empty path
        // keeps its slot.
        Paths out;
    };
    // In the spike case, dropping the tip (200, 50) leaves (100, 50) twice in a row, so the repeat
    // must go as well.
    const Case cases[] = {
        {"repeated point",
         {{0, 0}, {100, 0}, {100, 0}, {100, 100}, {0, 100}},
         {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}},
        {"spike from the middle of an edge",
         {{0, 0}, {100, 0}, {100, 50}, {200, 50}, {100, 50}, {100, 100}, {0, 100}},
         {{{0, 0}, {100, 0}, {100, 50}, {100, 100}, {0, 100}}}},
        {"a line there and back is removed", {{0, 0}, {100, 0}, {200, 0}, {100, 0}}, {}},
        {"a clean square stays", stitchSquare(), {stitchSquare()}},
    };
    for (const Case& c : cases) {
        Paths paths{c.in};
        facetweave::dropReversalVertices(paths);
        EXPECT_EQ(paths, c.out) << c.name;
    }
}

TEST(LayerAssembly, BrokenOutlineIsClosedAndFinishedWithItsOffset) {
    // A square cut into two pieces with gaps of 3,000 and 40,000 units.
    facetweave::LayerSlice layer;
    layer.openPolylines.add(Path{{0, 0}, {1000000, 0}, {1000000, 500000}, {1000000, 1000000}});
    layer.openPolylines.add(Path{{997000, 1000000}, {0, 1000000}, {0, 40000}});
    // Both gaps must close to leave one outline: (1000000, 1000000) to (997000, 1000000), and (0,
    // 40000) to (0, 0).
    facetweave::assembleLayer(layer);
    EXPECT_TRUE(layer.openPolylines.empty());
    ASSERT_EQ(layer.polygons.size(), 1u);
    EXPECT_NEAR(ClipperLib::Area(layer.polygons.paths()[0]), 1e12, 0.01e12);

    // finishLayer changes its argument in place, so the copy lets both offsets start from the same
    // assembled outline.
    facetweave::LayerSlice noOffset = layer;
    // The offset comes to half an integer unit and has no effect, so only the clean-up shows.
    facetweave::finishLayer(noOffset, 2500, 2500, 0.0000005f, true);
    ASSERT_EQ(noOffset.polygons.size(), 1u);
    EXPECT_EQ(noOffset.polygons.paths()[0].size(), 4u); // the straight-line point is gone
    EXPECT_NEAR(ClipperLib::Area(noOffset.polygons.paths()[0]), 1e12, 0.01e12);

    facetweave::finishLayer(layer, 2500, 2500, 0.05f, true);
    ASSERT_EQ(layer.polygons.size(), 1u);
    const Path& grown = layer.polygons.paths()[0];
    std::int64_t minX = INT64_MAX, maxX = INT64_MIN;
    for (const IntPoint& p : grown) {
        minX = std::min<std::int64_t>(minX, p.X);
        maxX = std::max<std::int64_t>(maxX, p.X);
    }
    // 0.05 becomes 50000 integer units on every side, and the side grows from 1000000 to 1100000.
    EXPECT_EQ(minX, -50000);
    EXPECT_EQ(maxX, 1050000);
    // Right-angle corners stay sharp: the clipper takes limits up to 2 as 2.
    EXPECT_EQ(grown.size(), 4u);
    EXPECT_NEAR(ClipperLib::Area(grown), 1.1e6 * 1.1e6, 1e6);
}

TEST(LayerAssembly, SlicerSimplificationKeepsTrianglesAndDropsDegenerateOutlines) {
    facetweave::LayerSlice layer;
    layer.polygons.add(Path{{0, 0}, {1000000, 0}, {0, 1000000}});
    // Two points enclose no area, so this outline has to disappear.
    layer.polygons.add(Path{{0, 0}, {1000000, 0}});
    layer.polygons.add(Path{{0, 0}, {500000, 10}, {1000000, 0}, {1000000, 1000000}, {0, 1000000}});
    facetweave::finishLayer(layer, 2500, 2500, 0.0f, false);
    ASSERT_EQ(layer.polygons.size(), 2u);
    EXPECT_EQ(layer.polygons.paths()[0].size(), 3u);
    // With the two-point outline gone, the third input moves up to index 1.
    EXPECT_EQ(layer.polygons.paths()[1].size(), 4u); // 10 off the line: dropped
}
