/*
 * Runs the DLP slicer on boxes and tori whose sections have known areas, from the list of cut
 * heights up to the finished layer record. Heights and coordinates are integers at 1e6 per model
 * unit, so most expectations can be exact. The parameter-error and cancel tests start from a
 * record that already holds a layer and compare its serialized bytes before and after, so a
 * partial write shows up. Successful runs are judged by layer count, cut height, signed path area
 * and volume statistics.
 */
#include "facetweave/DLPSlice.h"
#include "meshlib/resin/tests/ResinTestMeshes.h"
#include "scrivo/KVLog.h"
#include "testing/RecordingTracer.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <numbers>
#include <sstream>

using facetweave::DLPData;
using facetweave::DLPSliceObject;
using facetweave::DLPSliceParam;

namespace {

// Comparing serialized bytes covers everything writeBlock emits, so the tests need no
// field-by-field equality and also notice a changed order of layers or points.
std::string dlpSliceBytes(const DLPData& data) {
    std::ostringstream out;
    data.writeBlock(out);
    return out.str();
}

// Clipper areas are signed, so a hole wound against its outline subtracts itself and the sum is
// the net section. A 10 x 10 square is 1e7 by 1e7 = 1e14 in integer units, which the division
// turns into 100.
double dlpLayerArea(const DLPData& data, int i) {
    double a = 0;
    for (const auto& p : data.layerList()[i].paths) {
        a += ClipperLib::Area(p);
    }
    return a / 1e12; // square model units
}

// Both thicknesses are equal, so initialCount decides only where the cuts lie: 0 puts every cut in
// the middle of its layer, 1 moves the first cut to the top of its layer.
DLPSliceParam dlpParam(float thickness, int initialCount = 1) {
    DLPSliceParam p;
    p.initial_layer_thickness = thickness;
    p.layer_thickness = thickness;
    p.initial_layer_count = initialCount;
    return p;
}

} // namespace

TEST(DlpLayerHeights, InitialAndMiddleOfLayerRule) {
    std::vector<std::int64_t> z;
    // The first layer is cut at its top, 50000. The second spans 50000 to 100000 and is cut at
    // 75000; the 200th spans 9950000 to 10000000, hence 9975000 at the end.
    ASSERT_TRUE(facetweave::dlpLayerHeights(50000, 50000, 1, 10000000, z));
    ASSERT_EQ(z.size(), 200u);
    EXPECT_EQ(z[0], 50000);
    EXPECT_EQ(z[1], 75000);
    EXPECT_EQ(z[2], 125000);
    EXPECT_EQ(z.back(), 9975000);

    const struct {
        const char* name;
        std::int64_t a, b, c, top;
        std::vector<std::int64_t> expected;
    } cases[] = {
        {"c = 0 cuts in the middle of every layer",
         50000,
         50000,
         0,
         150000,
         {25000, 75000, 125000}},
        {"a negative count counts as 0", 50000, 50000, -3, 100000, {25000, 75000}},
        {"two initial layers", 30000, 50000, 2, 100000, {30000, 80000, 85000}},
        {"top a layer below the first cut", 100000, 50000, 1, 40000, {}},
        {"heights past 32 bits",
         3000000000,
         1000000000,
         1,
         4500000000,
         {3000000000, 3500000000, 4500000000}},
    };
    // z is reused, so a call must replace the heights of the case before it. An empty list still
    // returns true. The last case ends at 3e9 + 0.5e9 + 1e9 = 4.5e9, equal to its top, so a cut
    // exactly at the top is kept.
    for (const auto& c : cases) {
        EXPECT_TRUE(facetweave::dlpLayerHeights(c.a, c.b, c.c, c.top, z)) << c.name;
        EXPECT_EQ(z, c.expected) << c.name;
    }
    // 1e-6 units over 1,000 units would be 10^9 layers.
    EXPECT_FALSE(facetweave::dlpLayerHeights(1, 1, 1, 1000000000, z));
    // z still held the last case's three heights, so a refused call has to clear its output as
    // well.
    EXPECT_TRUE(z.empty());
}

TEST(DlpSlice, ParameterErrorsReturnFalseAndLeaveTheRecord) {
    trimesh::TriMesh cube = resintest::box({0, 0, 0}, {10, 10, 10});
    DLPData data;
    data.layerList().push_back({5, {{{0, 0}, {10, 0}, {0, 10}}}});
    // Taken once and compared after the last failing call, so one check covers all the failures
    // above it.
    const std::string before = dlpSliceBytes(data);
    {
        scrivo::ScopedCapture log;
        // 4e-7 units scale to 0.4, which becomes the integer thickness 0 quoted in the message.
        EXPECT_FALSE(facetweave::dlp_slice({{&cube, 0}}, dlpParam(4e-7f), data, nullptr));
        EXPECT_TRUE(log.contains("produceSliceInput error.  layer_thickness = [0]"));
    }
    // No object, only a null mesh, and a mesh without geometry all leave nothing to slice. A null
    // entry beside real meshes is skipped instead, as the overlapping boxes show further down.
    EXPECT_FALSE(facetweave::dlp_slice({}, dlpParam(0.05f), data, nullptr));
    EXPECT_FALSE(facetweave::dlp_slice({{nullptr, 0}}, dlpParam(0.05f), data, nullptr));
    trimesh::TriMesh facesOnly;
    EXPECT_FALSE(facetweave::dlp_slice({{&facesOnly, 0}}, dlpParam(0.05f), data, nullptr));
    {
        scrivo::ScopedCapture log;
        testing_support::RecordingTracer tracer;
        // One integer unit per layer over a height of 10 would take 10,000,000 layers. The refusal
        // must come before the first progress report.
        EXPECT_FALSE(facetweave::dlp_slice({{&cube, 0}}, dlpParam(1e-6f), data, &tracer));
        EXPECT_TRUE(tracer.progress_values.empty());
        EXPECT_TRUE(log.contains("need more than 200000 layers"));
    }
    // A model standing below the first cut has no layer: false, no tracer call.
    trimesh::TriMesh flat = resintest::box({0, 0, 0}, {1, 1, 0.01f});
    testing_support::RecordingTracer quiet;
    DLPSliceParam high = dlpParam(0.2f);
    // The box ends at 10000 integer units while the first cut lies at 500000.
    high.initial_layer_thickness = 0.5f;
    EXPECT_FALSE(facetweave::dlp_slice({{&flat, 0}}, high, data, &quiet));
    EXPECT_TRUE(quiet.progress_values.empty());
    EXPECT_EQ(dlpSliceBytes(data), before);
}

TEST(DlpSlice, CancelReportsDoneAndLeavesTheRecord) {
    trimesh::TriMesh cube = resintest::box({0, 0, 0}, {10, 10, 10});
    // The tracer asks to stop at report number stopAt. Stopping at 2 must give 0.3, 0.6 and then a
    // closing 1.0. Stopping at 4 shows that even after the 0.9 report the record may not have
    // changed.
    for (int stopAt = 1; stopAt <= 4; ++stopAt) {
        DLPData data;
        data.layerList().push_back({5, {{{0, 0}, {10, 0}, {0, 10}}}});
        const std::string before = dlpSliceBytes(data);
        testing_support::RecordingTracer tracer(stopAt);
        EXPECT_FALSE(facetweave::dlp_slice({{&cube, 0}}, dlpParam(0.05f), data, &tracer));
        const std::vector<float> all{0.3f, 0.6f, 0.7f, 0.9f};
        std::vector<float> expected(all.begin(), all.begin() + stopAt);
        expected.push_back(1.0f);
        EXPECT_EQ(tracer.progress_values, expected) << stopAt;
        EXPECT_EQ(dlpSliceBytes(data), before) << stopAt;
    }
}

TEST(DlpSlice, ExactAreasOfACubeATorusAndOverlappingBoxes) {
    trimesh::TriMesh cube = resintest::box({0, 0, 0}, {10, 10, 10});
    DLPData data;
    testing_support::RecordingTracer tracer;
    // Sets a known count so that the check after the call can tell whether the slicer put the
    // OpenMP setting back.
    omp_set_num_threads(3);
    ASSERT_TRUE(facetweave::dlp_slice({{&cube, 0}}, dlpParam(0.05f), data, &tracer));
    EXPECT_EQ(omp_get_max_threads(), 3); // the caller's thread count is back
    // A completed run ends at 0.9; the closing 1.0 belongs to cancelled runs.
    EXPECT_EQ(tracer.progress_values, (std::vector<float>{0.3f, 0.6f, 0.7f, 0.9f}));
    ASSERT_EQ(data.layers(), 200);
    EXPECT_EQ(data.layerList()[1].z, 75000);
    for (int i = 0; i < data.layers(); ++i) {
        ASSERT_EQ(data.layerList()[i].paths.size(), 1u) << i;
        EXPECT_DOUBLE_EQ(dlpLayerArea(data, i), 100.0) << i;
    }
    // With every cut in the middle of its layer the statistics give the
    // exact volume.
    DLPData middles;
    ASSERT_TRUE(facetweave::dlp_slice({{&cube, 0}}, dlpParam(0.05f, 0), middles, nullptr));
    facetweave::SliceInfo info;
    middles.calculateVolumeAreas(info);
    EXPECT_NEAR(info.volume, 1000.0, 1e-6);
    // Half the side is 5 units, and the radius is reported in thousandths of a unit.
    EXPECT_NEAR(info.layerInfos[7].maxInscribedRadius, 5000.0, 1.0);

    // With stock settings the first cut is at the top of its layer and the
    // rest in the middle of theirs: the statistics still give the exact
    // volume of a 20 mm cube.
    trimesh::TriMesh cube20 = resintest::box({0, 0, 0}, {20, 20, 20});
    DLPData stock;
    ASSERT_TRUE(facetweave::dlp_slice({{&cube20, 0}}, DLPSliceParam{}, stock, nullptr));
    stock.calculateVolumeAreas(info);
    EXPECT_NEAR(info.volume, 8000.0, 1e-3);

    // Two boxes overlapping in a 5 x 5 column, the lower one 5 units tall,
    // sliced into a record that already holds a square at (20, 20) on layer 0.
    trimesh::TriMesh low = resintest::box({0, 0, 0}, {10, 10, 5});
    trimesh::TriMesh high = resintest::box({5, 5, 0}, {15, 15, 10});
    DLPData boxes;
    // The square lies clear of both boxes, so its area of 1 simply adds to theirs if the slicer
    // merges into the layer instead of replacing it.
    boxes.layerList().push_back({1,
                                 {{{20000000, 20000000},
                                   {21000000, 20000000},
                                   {21000000, 21000000},
                                   {20000000, 21000000}}}});
    ASSERT_TRUE(facetweave::dlp_slice({{&low, 0}, {nullptr, 0}, {&high, 0}}, dlpParam(0.1f), boxes,
                                      nullptr));
    // The taller box sets the count, 10 / 0.1, and the record grows from its single layer to
    // match.
    ASSERT_EQ(boxes.layers(), 100);
    // The union is 100 + 100 - 25 = 175; overlapping sections added separately would give 200. The
    // layer's old z of 1 is replaced by the new cut height.
    EXPECT_DOUBLE_EQ(dlpLayerArea(boxes, 0), 175.0 + 1.0);
    EXPECT_EQ(boxes.layerList()[0].z, 100000);
    // Layer 40 is cut at 4.05, through both boxes, and layer 60 at 6.05, above the lower one.
    EXPECT_DOUBLE_EQ(dlpLayerArea(boxes, 40), 175.0);
    EXPECT_EQ(boxes.layerList()[40].paths.size(), 1u);
    EXPECT_DOUBLE_EQ(dlpLayerArea(boxes, 60), 100.0);

    // A torus of tube radius 2 at distance 5, centre height 3: each section
    // is a ring of area 4 pi R w with w the half-width of the tube there.
    trimesh::TriMesh ring = resintest::torus(5, 2, 0, 0, 3, 360, 90);
    DLPData tor;
    ASSERT_TRUE(facetweave::dlp_slice({{&ring, 0}}, dlpParam(0.2f, 0), tor, nullptr));
    // The torus spans z 1 to 5, yet layers are counted from z = 0: 5 / 0.2 = 25. The lowest five
    // are therefore empty but present.
    ASSERT_EQ(tor.layers(), 25);
    for (int i = 1; i + 1 < tor.layers(); ++i) {
        const double z = double(tor.layerList()[i].z) / 1e6;
        // The clamp makes w 0 for cuts below the tube, where the root would otherwise be NaN. At z
        // = 3.1, w is about 1.9975 and the ring's area about 125.5. The tolerance is 1% of the
        // widest ring, not of the current one.
        const double w = std::sqrt(std::max(0.0, 4.0 - (z - 3) * (z - 3)));
        EXPECT_NEAR(dlpLayerArea(tor, i), 4 * std::numbers::pi * 5 * w,
                    0.01 * 4 * std::numbers::pi * 5 * 2)
            << i;
        EXPECT_EQ(tor.layerList()[i].paths.size(), w > 0 ? 2u : 0u) << i; // outline and hole
    }
}

TEST(DlpSlice, SameRecordOnOneAndEightThreads) {
    trimesh::TriMesh ring = resintest::torus(5, 2, 0, 0, 3, 200, 60);
    trimesh::TriMesh low = resintest::box({0, 0, 0}, {10, 10, 5});
    const std::vector<DLPSliceObject> objects{{&ring, 0}, {&low, 0}};
    DLPSliceParam param = dlpParam(0.05f);
    // An offset brings the offsetting step into the comparison too.
    param.contour_offset = -0.03f;
    DLPData one, eight;
    ASSERT_TRUE(facetweave::dlp_slice(objects, param, one, nullptr, 1));
    ASSERT_TRUE(facetweave::dlp_slice(objects, param, eight, nullptr, 8));
    // Two empty records would also compare equal.
    EXPECT_GT(one.layers(), 0);
    EXPECT_EQ(dlpSliceBytes(one), dlpSliceBytes(eight));
}

TEST(DlpSlice, OutlinesOfAnOpenMeshAreClosedAcrossTheHole) {
    // One side triangle of the cube is missing: layers through it cut an open
    // piece, which assembly links back into the full square.
    trimesh::TriMesh open = resintest::box({0, 0, 0}, {10, 10, 10});
    open.faces.erase(open.faces.begin() + 4);
    DLPData data;
    // The missing part of a section is a straight segment, so joining the two ends restores the
    // area of 100 and not just a closed outline.
    ASSERT_TRUE(facetweave::dlp_slice({{&open, 0}}, dlpParam(0.5f, 0), data, nullptr));
    ASSERT_EQ(data.layers(), 20);
    for (int i = 0; i < data.layers(); ++i) {
        ASSERT_EQ(data.layerList()[i].paths.size(), 1u) << i;
        EXPECT_NEAR(dlpLayerArea(data, i), 100.0, 1e-6) << i;
    }
}

TEST(DlpSlice, CoordinatesPastTheClipperRangeFailWithoutThrowing) {
    trimesh::TriMesh far = resintest::box({0, 0, 0}, {10, 10, 10});
    far.vertices[1][0] = 1e30f; // x far past any scaled range
    DLPData data;
    EXPECT_FALSE(facetweave::dlp_slice({{&far, 0}}, dlpParam(0.5f), data, nullptr));
    EXPECT_EQ(data.layers(), 0);
    trimesh::TriMesh tall = resintest::box({0, 0, 0}, {10, 10, 10});
    // Here the height is out of range instead of x, so the list of cuts is affected as well as the
    // outlines.
    tall.vertices[7][2] = 1e30f;
    EXPECT_FALSE(facetweave::dlp_slice({{&tall, 0}}, dlpParam(0.5f), data, nullptr));
}
