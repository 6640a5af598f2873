// Slices through the public API of scenes a careless or hostile host may hand over:
// templates that ask for the print host's secrets, meshes with corners that are not finite
// numbers, and two slices of different settings at the same time.

#include <stratum/VxScene.h>
#include <stratum/VxSlice.h>

#include "engine_api/MeshConversion.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/FileBytes.hpp"
#include "testing/RecordingTracer.hpp"
#include "testing/ScratchDir.hpp"

#include <scrivo/KVLog.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace {

using HostileSettings = std::vector<std::pair<std::string, std::string>>;

struct HostileSlice {
    std::string gcode;
    std::vector<std::string> failures;
};

// A 20 mm cube standing on the middle of the default bed.
std::shared_ptr<trimesh::TriMesh> hostile_cube() {
    const Plyvex::PrintConfig defaults;
    Plyvex::Vec2d low = defaults.printable_area.values.front(), high = low;
    for (const Plyvex::Vec2d& corner : defaults.printable_area.values) {
        low = low.cwiseMin(corner);
        high = high.cwiseMax(corner);
    }
    const Plyvex::Vec2d centre = (low + high) / 2;
    return std::shared_ptr<trimesh::TriMesh>(stratum::indexed_mesh_to_trimesh(
        Plyvex::test::cube(20, Plyvex::Vec3f(float(centre.x()), float(centre.y()), 10))));
}

// Slices the mesh with default settings and `settings` on top into `path`.
HostileSlice hostile_slice(std::shared_ptr<trimesh::TriMesh> mesh, const std::string& path,
                           const HostileSettings& settings) {
    auto scene = std::make_shared<stratum::VxScene>();
    scene->addSceneParameter("wall_generator", "classic");
    scene->addSceneParameter("detect_narrow_internal_solid_infill", "0");
    for (const auto& [key, value] : settings)
        scene->addSceneParameter(key, value);
    const int group = scene->addOneGroup();
    scene->setGroupSceneObjectId(group, 21);
    const int object = scene->addObject2Group(group);
    scene->setOjbectMesh(group, object, std::move(mesh));
    scene->setOutputGCodeFileName(path);
    testing_support::RecordingTracer tracer;
    stratum::VxSlice().sliceFromScene(scene, &tracer);
    return {testing_support::file_bytes(path), tracer.failures};
}

// Start G-code comes from profiles and projects of any origin: it must not copy the print
// host's secrets into a file that is shared and sent to printers.
TEST(ApiHostileScene, TemplatesCannotReadPrintHostCredentials) {
    const testing_support::ScratchDir scratch;
    int run = 0;
    for (const char* start : {"M117 [printhost_apikey]\n", "M117 {printhost_password}\n"}) {
        SCOPED_TRACE(start);
        const std::string path = scratch.path("secret" + std::to_string(++run) + ".gcode");
        const HostileSlice sliced = hostile_slice(hostile_cube(), path,
                                                  {{"printhost_apikey", "key-4f1d9"},
                                                   {"printhost_password", "pass-77c2"},
                                                   {"machine_start_gcode", start}});
        ASSERT_FALSE(sliced.failures.empty());
        EXPECT_EQ(sliced.gcode.find("key-4f1d9"), std::string::npos);
        EXPECT_EQ(sliced.gcode.find("pass-77c2"), std::string::npos);
        for (const std::string& failure : sliced.failures) {
            EXPECT_EQ(failure.find("key-4f1d9"), std::string::npos) << failure;
            EXPECT_EQ(failure.find("pass-77c2"), std::string::npos) << failure;
        }
    }
}

// A corner that is no finite number made the convex hull crash the host's process.
TEST(ApiHostileScene, NonFiniteCornersMakeTheMeshUnusable) {
    const testing_support::ScratchDir scratch;
    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        scrivo::ScopedCapture log;
        auto mesh = hostile_cube();
        mesh->vertices[1][2] = bad;
        const HostileSlice sliced =
            hostile_slice(mesh, scratch.path(std::isnan(bad) ? "nan.gcode" : "inf.gcode"), {});
        ASSERT_FALSE(sliced.failures.empty());
        EXPECT_TRUE(sliced.gcode.empty());
        // The slice reports the bad corner to the host, however far the scene got.
        const std::string reason = "has a coordinate that is not a finite number";
        EXPECT_TRUE(log.contains(reason) ||
                    sliced.failures.front().find(reason) != std::string::npos)
            << sliced.failures.front();
    }
}

// Each export's comment setting, tag dialect and shared extruder state are its own, or two
// slices at once write each other's lines.
TEST(ApiConcurrentSlices, EachSliceWritesItsOwnFile) {
    const testing_support::ScratchDir scratch;
    const HostileSettings with_comments = {{"gcode_comments", "1"}};
    const HostileSettings without_comments = {{"gcode_comments", "0"}};
    const std::string alone_with =
        hostile_slice(hostile_cube(), scratch.path("alone_with.gcode"), with_comments).gcode;
    const std::string alone_without =
        hostile_slice(hostile_cube(), scratch.path("alone_without.gcode"), without_comments).gcode;
    ASSERT_NE(alone_with.find(" ; "), std::string::npos);
    ASSERT_NE(Plyvex::gcode_consumers::without_stamp(alone_with),
              Plyvex::gcode_consumers::without_stamp(alone_without));

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        HostileSlice with, without;
        std::thread first([&] {
            with = hostile_slice(hostile_cube(), scratch.path("with.gcode"), with_comments);
        });
        std::thread second([&] {
            without =
                hostile_slice(hostile_cube(), scratch.path("without.gcode"), without_comments);
        });
        first.join();
        second.join();
        EXPECT_TRUE(with.failures.empty() && without.failures.empty());
        EXPECT_TRUE(Plyvex::gcode_consumers::without_stamp(with.gcode) ==
                    Plyvex::gcode_consumers::without_stamp(alone_with));
        EXPECT_TRUE(Plyvex::gcode_consumers::without_stamp(without.gcode) ==
                    Plyvex::gcode_consumers::without_stamp(alone_without));
    }
}

} // namespace
