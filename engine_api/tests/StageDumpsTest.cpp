/*
 * Pins down the stage dump files byte by byte, and checks what the readers do with whole, missing
 * and broken ones. Each test dumps into its own scratch folder, then opens the file whose name is
 * built from the object number and, for some dumps, a stage name. Expected sizes are written as
 * sums of field widths, so a change of format shows as a wrong size or a shifted field.
 */
#include "engine_api/StageDumps.hpp"

#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"

#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"

#include <scrivo/KVLog.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using testing_support::file_bytes;

// The little-endian int32 values at the start of `bytes`.
std::vector<int32_t> dump_ints(const std::string& bytes, size_t count) {
    std::vector<int32_t> out(count);
    // Input that is too short leaves every value zero instead of being read past its end.
    if (bytes.size() >= count * 4)
        std::memcpy(out.data(), bytes.data(), count * 4);
    return out;
}

// Builds a version 0 heights file whose header count is taken as given, not from the vector, so
// that the two can disagree: a count of 10 with two floats gives 16 bytes where the header
// promises 48.
std::string slice_heights_file(int32_t count, const std::vector<float>& heights) {
    std::string bytes(8, '\0');
    const int32_t header[2] = {0, count};
    std::memcpy(bytes.data(), header, 8);
    bytes.append(reinterpret_cast<const char*>(heights.data()), heights.size() * sizeof(float));
    return bytes;
}

TEST(ApiStageDumps, ContainerWritesTheVersionAndReadsWhatIsThere) {
    testing_support::ScratchDir scratch;
    const std::string path = scratch.path("dump");
    EXPECT_TRUE(stratum::kvndSave(path, 7, [](std::ostream& out, int version) {
        out.put(char(version + 1));
        return true;
    }));
    // The explicit length keeps the zero bytes of the version word; without it the string would
    // end after its first byte.
    EXPECT_EQ(file_bytes(path), std::string("\x07\x00\x00\x00\x08", 5));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(stratum::kvndSave(path, 0, nullptr)); // no writer: false

    std::ofstream(scratch.path("empty"));
    // Starts at a value other than the expected -1, so the check below also proves that the reader
    // ran on a file without a version word.
    int seen = 0;
    EXPECT_TRUE(stratum::kvndLoad(scratch.path("empty"), [&seen](std::istream&, int version) {
        seen = version;
        return true;
    }));
    EXPECT_EQ(seen, -1);

    // A planted link is never followed; a missing folder is logged.
    std::ofstream(scratch.path("target")) << "kept";
    std::filesystem::create_symlink(scratch.path("target"), scratch.path("link"));
    scrivo::ScopedCapture log;
    EXPECT_FALSE(
        stratum::kvndSave(scratch.path("link"), 0, [](std::ostream&, int) { return true; }));
    EXPECT_EQ(file_bytes(scratch.path("target")), "kept");
    stratum::dumpSliceHeights(0, {0.1f}, scratch.path("missing"));
    EXPECT_TRUE(log.contains("kvndSave error. [" + scratch.path("missing") + "/slices_zs_0]"));
}

TEST(ApiStageDumps, SliceHeightsReadBackOnlyFromWholeFiles) {
    testing_support::ScratchDir scratch;
    const std::string dir = scratch.dir().string();
    stratum::dumpSliceHeights(3, {0.1f, 0.3f, 0.5f}, dir);
    EXPECT_EQ(file_bytes(scratch.path("slices_zs_3")).size(), 4u + 4u + 12u);
    // The old value shows that loading replaces the content instead of appending to it.
    std::vector<float> heights{9.f};
    stratum::loadSliceHeights(3, heights, dir);
    EXPECT_EQ(heights, (std::vector<float>{0.1f, 0.3f, 0.5f}));

    struct Case {
        const char* name;
        std::string bytes;
    };
    // Even a zero count is refused and leaves the old heights, not an empty vector. The oversized
    // count would need 8589934588 bytes, more than 32 bits can hold, while only 4 follow the
    // header.
    const Case cases[] = {
        {"empty", ""},
        {"zero count", slice_heights_file(0, {})},
        {"negative count", slice_heights_file(-4, {1.f})},
        {"truncated", slice_heights_file(10, {1.f, 2.f})},
        {"oversized", slice_heights_file(0x7fffffff, {1.f})},
    };
    for (const Case& broken : cases) {
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // the load; truncating keeps a longer earlier case from leaving its tail.
        std::ofstream(scratch.path("slices_zs_5"), std::ios::binary | std::ios::trunc)
            << broken.bytes;
        std::vector<float> kept{9.f};
        stratum::loadSliceHeights(5, kept, dir);
        EXPECT_EQ(kept, std::vector<float>{9.f}) << broken.name;
    }
    std::vector<float> untouched{9.f};
    stratum::loadSliceHeights(6, untouched, dir); // no file
    EXPECT_EQ(untouched, std::vector<float>{9.f});
}

TEST(ApiStageDumps, LayerDumpsFollowTheObjectsLayersAndRegions) {
    testing_support::ScratchDir scratch;
    const std::string dir = scratch.dir().string();
    Plyvex::Print print;
    Plyvex::PrintObject object(&print);
    // An object without layers: the version and a zero layer count only.
    stratum::dumpLayerIslands(2, "raw", object, dir);
    EXPECT_EQ(file_bytes(scratch.path("layer_region_lslices_2_raw")), std::string(8, '\0'));

    const Plyvex::PrintRegion region(Plyvex::PrintRegionConfig(), 0);
    Plyvex::Layer* layer = object.create_layer(0, 0.2, 0.2, 0.1);
    Plyvex::RegionLayer* region_layer = layer->add_region(&region);
    Plyvex::ExPolygon square;
    square.contour.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    region_layer->slices.surfaces.emplace_back(Plyvex::SurfaceType::Top, square);
    Plyvex::Surface fill(Plyvex::SurfaceType::Internal, square);
    fill.bridge_angle = 1.5;
    fill.extra_perimeters = 2;
    fill.thickness = 0.4;
    fill.thickness_layers = 3;
    region_layer->fill_surfaces.surfaces.push_back(fill);

    // Version, one layer, one region, the slices (one surface), the fill surfaces.
    // A square surface takes 4 + 8 + 2 + 8 + 2 + 4 + 32 + 4 = 64 bytes.
    stratum::dumpRegionSurfaces(1, "raw", object, dir, false);
    const std::string surfaces = file_bytes(scratch.path("layer_region_surfaces_1_raw"));
    ASSERT_EQ(surfaces.size(), 4u * 3 + (4 + 64) * 2);
    EXPECT_EQ(dump_ints(surfaces, 4), (std::vector<int32_t>{0, 1, 1, 1}));
    // Skips the 12 header bytes, the slice count, the 64-byte slice surface and the fill count, so
    // the record starts at byte 84.
    const char* fill_record = surfaces.data() + 12 + 4 + 64 + 4;
    int32_t type = 0;
    double angle = 0, thickness = 0;
    uint16_t extra = 0, layers = 0;
    std::memcpy(&type, fill_record, 4);
    std::memcpy(&angle, fill_record + 4, 8);
    std::memcpy(&extra, fill_record + 12, 2);
    // Fields are packed without padding, which puts this double at byte 98 of the file; copying it
    // out avoids a misaligned read.
    std::memcpy(&thickness, fill_record + 14, 8);
    std::memcpy(&layers, fill_record + 22, 2);
    EXPECT_EQ(type, int32_t(Plyvex::SurfaceType::Internal));
    EXPECT_EQ(angle, 1.5);
    EXPECT_EQ(extra, 2);
    EXPECT_EQ(thickness, 0.4);
    EXPECT_EQ(layers, 3);
    EXPECT_EQ(dump_ints(std::string(fill_record + 24, 12), 3), (std::vector<int32_t>{4, 0, 0}));

    // At the fill stages the slices are written as an empty list.
    stratum::dumpRegionSurfaces(1, "infill_raw", object, dir, true);
    const std::string fill_stage = file_bytes(scratch.path("layer_region_surfaces_1_infill_raw"));
    ASSERT_EQ(fill_stage.size(), 4u * 3 + 4 + 4 + 64);
    // The last value is the slice count: 0, although the region still holds its one slice.
    EXPECT_EQ(dump_ints(fill_stage, 4), (std::vector<int32_t>{0, 1, 1, 0}));

    layer->curled_lines.push_back({{1, 2}, {3, 4}, 0.5f});
    stratum::dumpCurledExtrusions(-1, object, dir);
    const std::string curled = file_bytes(scratch.path("layer_curled_extrusions_-1"));
    ASSERT_EQ(curled.size(), 4u * 3 + 20);
    // The coordinates fill the last 16 of the 32 bytes; the 4 bytes before them are not compared.
    EXPECT_EQ(dump_ints(curled.substr(16), 4), (std::vector<int32_t>{1, 2, 3, 4}));
}

} // namespace
