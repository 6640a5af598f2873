// A cached slice dumps its stages; the slice heights read back are the layers
// the G-code prints. A cube keeps the suite short under the sanitizers.

#include <stratum/CacheSlice.h>

#include "engine_api/tests/CentredScene.hpp"

#include "engine/model/tests/MeshFixtures.hpp"

#include "testing/FileBytes.hpp"
#include "testing/RecordingTracer.hpp"
#include "testing/ScratchDir.hpp"
#include "testing/WorkingDirectory.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

// The print heights of the G-code's layers.
std::vector<double> printed_layer_heights(const std::string& gcode) {
    std::vector<double> heights;
    std::istringstream lines(gcode);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(";Z:", 0) == 0)
            heights.push_back(std::stod(line.substr(3)));
    return heights;
}

TEST(ApiCacheSliceDumps, DumpReadsBackTheSlicedLayers) {
    const testing_support::ScratchDir scratch;
    const std::string dir = scratch.dir().string();
    // Walls and surfaces only, the least work that still makes every stage.
    testing_support::centred_scene(Plyvex::test::cube(20, Plyvex::Vec3f(0, 0, 10)),
                                   {{"sparse_infill_density", "0%"},
                                    {"wall_loops", "1"},
                                    {"top_shell_layers", "1"},
                                    {"bottom_shell_layers", "1"},
                                    {"skirt_loops", "0"}})
        ->save(scratch.path("cube.scene"));

    stratum::CacheSliceParam param;
    param.sceneFile = scratch.path("cube.scene");
    param.tempDirectory = dir;
    param.outputGCodeFileName = scratch.path("cube.gcode");
    testing_support::RecordingTracer tracer;
    stratum::CacheSlice cache;
    {
        // The parameter record goes into the working folder by design.
        const testing_support::WorkingDirectory inside(scratch.dir());
        ASSERT_TRUE(cache.slice(param, &tracer));
    }
    ASSERT_TRUE(tracer.failures.empty());
    EXPECT_TRUE(std::filesystem::exists(scratch.path("kv_parameter.json")));

    cache.initialize(dir);
    const std::vector<float>& heights = cache.impl().layerHeights[0];
    const std::vector<double> printed =
        printed_layer_heights(testing_support::file_bytes(param.outputGCodeFileName));
    ASSERT_GT(printed.size(), 50u);
    ASSERT_EQ(heights.size(), printed.size());
    // Each layer is cut through its middle.
    for (size_t k = 0; k < printed.size(); ++k) {
        const double bottom = k ? printed[k - 1] : 0.;
        ASSERT_NEAR(heights[k], (bottom + printed[k]) / 2, 1e-4) << k;
    }
    EXPECT_TRUE(cache.impl().layerHeights[1].empty());

    // Every stage's layer dump holds the version 0 and the same layer count.
    for (const char* name :
         {"layer_region_surfaces_0_raw", "layer_region_surfaces_0_before_concial_overhang",
          "layer_region_surfaces_0_after_concial_overhang", "layer_region_surfaces_0_all",
          "layer_region_surfaces_0_infill_raw", "layer_region_surfaces_0_infill_external",
          "layer_region_surfaces_0_infill_clip", "layer_region_surfaces_0_infill_bridge",
          "layer_region_surfaces_0_infill_combine",
          "layer_region_lslices_0_before_hole_to_polyhole",
          "layer_region_lslices_0_after_hole_to_polyhole", "layer_perimeters_0_raw",
          "layer_infills_0_infills", "layer_curled_extrusions_0"}) {
        const std::string bytes = testing_support::file_bytes(scratch.path(name));
        ASSERT_GE(bytes.size(), 8u) << name;
        int32_t header[2];
        std::memcpy(header, bytes.data(), 8);
        EXPECT_EQ(header[0], 0) << name;
        EXPECT_EQ(size_t(header[1]), printed.size()) << name;
    }

    // One volume, cut on every layer into one square.
    const std::string volumes = testing_support::file_bytes(scratch.path("volume_slices_object_0"));
    ASSERT_GE(volumes.size(), 24u);
    int32_t head[6];
    std::memcpy(head, volumes.data(), sizeof head);
    EXPECT_EQ(head[0], 0);
    EXPECT_EQ(head[1], 1);
    EXPECT_EQ(size_t(head[2]), printed.size());
    EXPECT_EQ(head[3], 1);
    EXPECT_EQ(head[4], 4);
    // Layer 0's square: 4 points, no hole; then layers 1 onwards.
    EXPECT_GT(volumes.size(), size_t(24 + 4 * 8 + 4));
}

// Raw surfaces come before the infill preparation types them; the fill
// stages write an empty slice list before each region's fill surfaces.
TEST(ApiCacheSliceDumps, FillStagesLeaveTheSlicesOut) {
    const testing_support::ScratchDir scratch;
    testing_support::centred_scene(Plyvex::test::cube(4, Plyvex::Vec3f(0, 0, 2)),
                                   {{"sparse_infill_density", "0%"}, {"skirt_loops", "0"}})
        ->save(scratch.path("cube.scene"));
    stratum::CacheSliceParam param;
    param.sceneFile = scratch.path("cube.scene");
    param.tempDirectory = scratch.dir().string();
    param.outputGCodeFileName = scratch.path("cube.gcode");
    testing_support::RecordingTracer tracer;
    {
        const testing_support::WorkingDirectory inside(scratch.dir());
        ASSERT_TRUE(stratum::CacheSlice().slice(param, &tracer));
    }
    const auto first_region = [&](const char* name) {
        const std::string bytes = testing_support::file_bytes(scratch.path(name));
        int32_t head[4] = {-1, -1, -1, -1};
        if (bytes.size() >= sizeof head)
            std::memcpy(head, bytes.data(), sizeof head);
        // version, layer count, region count, slice surface count
        return std::vector<int32_t>(head, head + 4);
    };
    EXPECT_EQ(first_region("layer_region_surfaces_0_raw")[3], 1);
    EXPECT_EQ(first_region("layer_region_surfaces_0_infill_raw")[3], 0);
    EXPECT_EQ(first_region("layer_region_surfaces_0_infill_combine")[3], 0);
    EXPECT_EQ(first_region("layer_region_surfaces_0_infill_raw")[2], 1);
}

} // namespace
