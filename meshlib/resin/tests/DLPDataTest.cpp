/*
 * Checks the layer record's binary form, its conversions and statistics, and the search for the
 * largest inscribed circle. The record tests write and read real files in a scratch directory, and
 * build damaged input by joining raw values or cutting a good record short. Expected numbers
 * follow from simple shapes, with path coordinates in millionths of a model unit.
 */
#include "facetweave/DLPData.h"
#include "facetweave/InscribedCircle.h"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

using ClipperLib::Path;
using ClipperLib::Paths;
using facetweave::DLPData;
using facetweave::DLPLayer;

namespace {

DLPData dlpRecord(std::vector<DLPLayer> layers) {
    DLPData data;
    data.layerList() = std::move(layers);
    return data;
}

std::string dlpSavedBytes(DLPData& data, const testing_support::ScratchDir& dir) {
    const std::string path = dir.path("record.bin");
    {
        // The inner scope closes the stream, so all bytes are in the file before it is read back.
        std::fstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
        EXPECT_TRUE(data.save(out, nullptr));
    }
    return testing_support::file_bytes(path);
}

bool dlpLoadBytes(DLPData& data, const std::string& bytes, const testing_support::ScratchDir& dir,
                  int version = 0) {
    const std::string path = dir.path("in.bin");
    // The temporary stream closes at the end of this statement, before the file is opened for
    // loading.
    std::ofstream(path, std::ios::binary) << bytes;
    std::fstream in(path, std::ios::in | std::ios::binary);
    return data.load(in, version, nullptr);
}

// Gives the value's bytes in the host's order, which matches the record on a little-endian
// machine.
template <typename T>
std::string dlpRaw(T v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// Corners run counter-clockwise with y up, so the signed area is positive; the first corner is not
// repeated at the end.
Path dlpSquare(std::int64_t x0, std::int64_t y0, std::int64_t side) {
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

} // namespace

TEST(DLPDataRecord, BlockBytesAndRoundTrip) {
    testing_support::ScratchDir dir;
    DLPData empty;
    // A record without layers is just its 32-bit count of zero.
    EXPECT_EQ(dlpSavedBytes(empty, dir), std::string(4, '\0'));
    EXPECT_FALSE(empty.isValid());

    DLPData one = dlpRecord({{50000, {{{0, 0}, {1, 0}, {0, 1}}}}});
    const std::string bytes = dlpSavedBytes(one, dir);
    // 4 bytes of layer count, 8 of height, 4 of path count, 4 of point count and 3 points of 16
    // bytes make 68.
    ASSERT_EQ(bytes.size(), 68u);
    EXPECT_EQ(bytes.substr(0, 16),
              dlpRaw<std::int32_t>(1) + dlpRaw<std::int64_t>(50000) + dlpRaw<std::int32_t>(1));
    EXPECT_EQ(bytes.substr(16, 4), dlpRaw<std::int32_t>(3));

    DLPData back;
    ASSERT_TRUE(dlpLoadBytes(back, bytes, dir));
    ASSERT_EQ(back.layers(), 1);
    EXPECT_EQ(back.layerList()[0].z, 50000);
    EXPECT_EQ(back.layerList()[0].paths, one.layerList()[0].paths);

    // Version 1 is refused; a count of 0 keeps what was there.
    EXPECT_FALSE(dlpLoadBytes(back, bytes, dir, 1));
    EXPECT_TRUE(dlpLoadBytes(back, std::string(4, '\0'), dir));
    EXPECT_EQ(back.layers(), 1);
}

TEST(DLPDataRecord, HostileOrShortStreamsFailAndKeepTheLayers) {
    testing_support::ScratchDir dir;
    DLPData data = dlpRecord({{7, {dlpSquare(0, 0, 10)}}});
    const std::string good = [&] {
        DLPData two = dlpRecord({{1, {dlpSquare(0, 0, 5)}}, {2, {}}});
        return dlpSavedBytes(two, dir);
    }();
    // One layer at height 3, ending just before its path count, so each case can go wrong at a
    // later field.
    const std::string layerHead = dlpRaw<std::int32_t>(1) + dlpRaw<std::int64_t>(3);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"three bytes", std::string(3, '\0')},
        {"2^31 - 1 layers", dlpRaw<std::int32_t>(INT32_MAX)},
        {"2^31 - 1 paths", layerHead + dlpRaw<std::int32_t>(INT32_MAX)},
        {"2^31 - 1 points", layerHead + dlpRaw<std::int32_t>(1) + dlpRaw<std::int32_t>(INT32_MAX)},
        {"cut in the last point", good.substr(0, good.size() - 5 - 4)},
        {"cut before the last layer", good.substr(0, good.size() - 1)},
        {"a coordinate past the clipper's range",
         layerHead + dlpRaw<std::int32_t>(1) + dlpRaw<std::int32_t>(1) +
             dlpRaw<std::int64_t>(INT64_MAX) + dlpRaw<std::int64_t>(0)},
        {"the least 64-bit coordinate", layerHead + dlpRaw<std::int32_t>(1) +
                                            dlpRaw<std::int32_t>(1) + dlpRaw<std::int64_t>(0) +
                                            dlpRaw<std::int64_t>(INT64_MIN)},
    };
    // A failed load must leave the previous layers as they were. The same object serves all cases,
    // so damage left by one would also show in those after it.
    for (const auto& c : cases) {
        EXPECT_FALSE(dlpLoadBytes(data, c.bytes, dir)) << c.name;
        ASSERT_EQ(data.layers(), 1) << c.name;
        EXPECT_EQ(data.layerList()[0].z, 7) << c.name;
        EXPECT_EQ(data.layerList()[0].paths, Paths{dlpSquare(0, 0, 10)}) << c.name;
    }
    EXPECT_TRUE(dlpLoadBytes(data, good, dir));
    EXPECT_EQ(data.layers(), 2);

    // Heights at the ends of the 64-bit range load, and the statistics of
    // them stay defined.
    const std::string extreme = dlpRaw<std::int32_t>(2) + dlpRaw<std::int64_t>(INT64_MAX) +
                                dlpRaw<std::int32_t>(0) + dlpRaw<std::int64_t>(INT64_MIN) +
                                dlpRaw<std::int32_t>(0);
    // The difference between these two heights does not fit in 64 bits.
    ASSERT_TRUE(dlpLoadBytes(data, extreme, dir));
    facetweave::SliceInfo info;
    data.calculateVolumeAreas(info);
    EXPECT_EQ(info.layerInfos.size(), 2u);
}

TEST(DLPDataRecord, CopiesAreDeep) {
    DLPData a = dlpRecord({{1, {dlpSquare(0, 0, 5)}}});
    DLPData b(a);
    DLPData c;
    c = a;
    // Clearing the source exposes a copy that shares its list, for the copy constructor and for
    // assignment.
    a.layerList().clear();
    EXPECT_EQ(b.layers(), 1);
    EXPECT_EQ(c.layers(), 1);
}

TEST(DLPDataRecord, LayerOutlinesInModelUnitsAndMicrometres) {
    DLPData data = dlpRecord({{1, {{{0, 0}, {1000000, 0}, {0, -1999}}, {{1, 1}, {2, 2}}}}});
    EXPECT_TRUE(data.traitPolys(-1).empty());
    EXPECT_TRUE(data.traitPolys(1).empty());
    // This form lists edges as pairs of points, including the closing one, so three corners give
    // six entries.
    const auto edges = data.traitPolys(0);
    ASSERT_EQ(edges.size(), 1u); // the two-point path gives no list
    ASSERT_EQ(edges[0].size(), 6u);
    const float expected[6][2] = {{0, 0}, {1, 0}, {1, 0}, {0, -0.001999f}, {0, -0.001999f}, {0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(edges[0][i][0], expected[i][0]) << i;
        EXPECT_FLOAT_EQ(edges[0][i][1], expected[i][1]) << i;
    }
    // Starts with one empty list. Finding the first path at index 0 afterwards shows that earlier
    // content is replaced, and here the two-point path does get a list.
    std::vector<std::vector<trimesh::dvec2>> units{{}};
    data.traitPolys(0, units);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_DOUBLE_EQ(units[0][1][0], 1.0);
    std::vector<std::vector<trimesh::ivec2>> micro;
    data.traitUmPolys(0, micro);
    ASSERT_EQ(micro.size(), 2u);
    // -1999 divided by 1000 is cut toward zero to -1; rounding down would give -2.
    EXPECT_EQ(micro[0][2][1], -1);
    EXPECT_EQ(micro[0][1][0], 1000);
    // A layer index out of range must clear the output instead of leaving the previous layer's
    // outlines in it.
    data.traitUmPolys(5, micro);
    EXPECT_TRUE(micro.empty());
}

TEST(LayerStatistics, VolumeAreasAndInscribedRadius) {
    facetweave::SliceInfo info;
    // A marker value: statistics of a record without layers must leave it untouched.
    info.volume = -1;
    DLPData().calculateVolumeAreas(info);
    EXPECT_EQ(info.volume, -1);
    EXPECT_TRUE(info.layerInfos.empty());

    const std::int64_t ten = 10000000;
    DLPData squares =
        dlpRecord({{50000, {dlpSquare(0, 0, ten)}}, {150000, {dlpSquare(0, 0, ten)}}});
    squares.calculateVolumeAreas(info);
    ASSERT_EQ(info.layerInfos.size(), 2u);
    // Areas are in square micrometres: a side of 10,000,000 units is 10,000 micrometres, which
    // gives 1e8.
    EXPECT_DOUBLE_EQ(info.layerInfos[0].area, 1e8);
    EXPECT_DOUBLE_EQ(info.layerInfos[1].maxArea, 1e8);
    // 100 square millimetres over a total height of 0.2 mm.
    EXPECT_DOUBLE_EQ(info.volume, 20.0);
    EXPECT_NEAR(info.layerInfos[0].maxInscribedRadius, 5000.0, 1.0);

    // A hole subtracts; the largest path is the outer one.
    Path hole = dlpSquare(2500000, 2500000, 5000000);
    // Reversed, the hole has a negative signed area and takes 2.5e7 off the sum.
    ClipperLib::ReversePath(hole);
    DLPData holed = dlpRecord({{50000, {dlpSquare(0, 0, ten), hole}}});
    holed.calculateVolumeAreas(info);
    ASSERT_EQ(info.layerInfos.size(), 1u);
    EXPECT_DOUBLE_EQ(info.layerInfos[0].area, 1e8 - 2.5e7);
    EXPECT_DOUBLE_EQ(info.layerInfos[0].maxArea, 1e8);
    // The ring around the hole is 2.5 mm wide; its corners hold the largest
    // circle, touching two outer sides and the hole's corner: r = 2.5 sqrt2 / (1 + sqrt2).
    EXPECT_NEAR(info.layerInfos[0].maxInscribedRadius, 1464.5, 15.0);
}

TEST(InscribedCircle, RectanglesSmallOutlinesAndIslands) {
    const Path rectangle{{0, 0}, {4000000, 0}, {4000000, 2000000}, {0, 2000000}};
    int observed = 0;
    // Counts the steps the search reports, which tells a walk from a shortcut.
    const facetweave::CircleObserver count = [&](double, double, double) { ++observed; };
    const facetweave::InscribedCircle r = facetweave::largestInscribedCircle({rectangle}, &count);
    // Half the shorter side, in path units; the centre is that of the rectangle.
    EXPECT_EQ(r.radius, 1000000);
    EXPECT_EQ(r.x, 2000000);
    EXPECT_EQ(r.y, 1000000);
    EXPECT_EQ(observed, 0); // the shortcut does not walk

    // An octagon under 2,000 units across: the box centre, no walk.
    const Path small{{600, 0},     {1400, 0},   {2000, 600}, {2000, 1400},
                     {1400, 2000}, {600, 2000}, {0, 1400},   {0, 600}};
    const facetweave::InscribedCircle s = facetweave::largestInscribedCircle({small}, &count);
    EXPECT_EQ(observed, 0);
    EXPECT_EQ(s.x, 1000);
    EXPECT_EQ(s.y, 1000);
    // 1400 / sqrt2 is 989.95, and the result is cut to a whole number, not rounded.
    EXPECT_EQ(s.radius, 989); // the diagonal sides lie 1400 / sqrt2 from the centre

    // Two islands, an L-shape (not a rectangle) and a wider octagon: the
    // octagon's circle wins, found by walking.
    const Path ell{
        {0, 0},      {3000000, 0}, {3000000, 1000000}, {1000000, 1000000}, {1000000, 3000000},
        {0, 3000000}};
    Path octagon;
    for (const auto& p : small) {
        // Scaling by 2000 moves the centre to (12000000, 2000000) and makes the radius 989.95 *
        // 2000 = 1979899. The L-shape holds only about 586,000 at its inner corner.
        octagon.push_back({p.X * 2000 + 10000000, p.Y * 2000});
    }
    const facetweave::InscribedCircle two =
        facetweave::largestInscribedCircle({ell, octagon}, &count);
    EXPECT_GT(observed, 0);
    EXPECT_NEAR(two.radius, 1979899, 20000);
    EXPECT_NEAR(two.x, 12000000, 20000);
    // Without outlines there is no circle, and the radius is 0.
    EXPECT_EQ(facetweave::largestInscribedCircle({}).radius, 0);

    // An outline of a damaged record (found by fuzzing), up to 4.4e18 units
    // across: the walk, gaining as little as 1,000 units a move, is bounded.
    const Path huge{{12884901888, 0},
                    {562949953421312, 3276800000},
                    {844424930197504, 2814749767106560},
                    {0, 0},
                    {46162158324547584, 0},
                    {0, 25165824},
                    {4398046511616, 1069446856704},
                    {3840, 4398046511104000000}};
    // The walk over the two islands has already counted steps.
    observed = 0;
    facetweave::largestInscribedCircle({huge}, &count);
    // The lower bound proves that the outline really is walked and does not take a shortcut; the
    // upper one proves that the walk stops.
    EXPECT_GT(observed, 1000);
    EXPECT_LE(observed, 20000);
}
