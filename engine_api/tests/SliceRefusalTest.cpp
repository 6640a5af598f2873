// Slices through the public API that must not give G-code: prints that leave
// the printer, broken meshes, real models that fail. Each failure reaches the
// host's tracer with a message naming what is wrong, and no file is written.

#include <stratum/VxScene.h>
#include <stratum/VxSlice.h>

#include "engine_api/MeshConversion.hpp"

#include "engine/model/tests/MeshFixtures.hpp"

#include "testing/RecordingTracer.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

struct RefusalRun {
    std::vector<std::string> failures;
    bool written = false;
    // From the G-code's header; -1 when nothing was written.
    int layers = -1;
};

int refusal_layer_count(const std::string& path) {
    std::ifstream in(path);
    const std::string key = "; total layer number: ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return std::stoi(line.substr(key.size()));
    return -1;
}

// Slices `mesh`, moved by `offset` (mm), named `name`, with the settings.
RefusalRun refusal_slice(trimesh::TriMesh* mesh, const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& settings,
                         const Plyvex::Vec3d& offset = Plyvex::Vec3d::Zero(),
                         const std::vector<double>& height_profile = {}) {
    testing_support::ScratchDir scratch;
    auto scene = std::make_shared<stratum::VxScene>();
    scene->addSceneParameter("wall_generator", "classic");
    scene->addSceneParameter("detect_narrow_internal_solid_infill", "0");
    for (const auto& [key, value] : settings)
        scene->addSceneParameter(key, value);
    const int group = scene->addOneGroup();
    scene->setGroupSceneObjectId(group, 21);
    const int object = scene->addObject2Group(group);
    scene->setOjbectMesh(group, object, std::shared_ptr<trimesh::TriMesh>(mesh));
    scene->getGroupsIndex(group)->objects.front().name = name;
    scene->getGroupsIndex(group)->objects.front().layerHeightProfile = height_profile;
    trimesh::XForm<double> placement;
    placement.m[12] = offset.x();
    placement.m[13] = offset.y();
    placement.m[14] = offset.z();
    scene->setGroupTransform(group, placement);
    const std::string path = scratch.path("out.gcode");
    scene->setOutputGCodeFileName(path);
    testing_support::RecordingTracer tracer;
    stratum::VxSlice().sliceFromScene(scene, &tracer);
    const bool written = std::filesystem::exists(path);
    return {tracer.failures, written, written ? refusal_layer_count(path) : -1};
}

trimesh::TriMesh* refusal_box(const Plyvex::Vec3f& size) {
    return stratum::indexed_mesh_to_trimesh(Plyvex::test::box(Plyvex::Vec3f::Zero(), size));
}

// Extrusions, skirt or brim beyond the bed or the height stop the slice, naming
// the object and the host's id of it.
TEST(ApiSliceRefusals, PrintsThatLeaveThePrinterFailNamingTheObject) {
    const struct {
        const char* name;
        Plyvex::Vec3f size;
        Plyvex::Vec3d offset;
        std::vector<std::pair<std::string, std::string>> settings;
        std::string message;
    } cases[] = {
        {"plate", {300, 300, 5}, {-52, -52, 0}, {}, "The object plate does not fit"},
        {"cube", {300, 300, 300}, {-50, -50, 0}, {}, "The object cube does not fit"},
        // Refused before anything is sized by it: no layer plan of 1e38 layers.
        {"giant", {3e37f, 3e37f, 3e37f}, {0, 0, 0}, {}, "The object giant does not fit"},
        {"tower",
         {20, 20, 120},
         {90, 90, 0},
         {},
         "The object tower exceeds the maximum build volume height."},
        {"corner",
         {20, 20, 5},
         {0.5, 0.5, 0},
         {{"skirt_loops", "2"}, {"skirt_distance", "3"}},
         "The skirt leaves the printable area of the bed"},
        // A brim is cut back to the bed where it would leave it: this prints.
        {"edge",
         {20, 20, 5},
         {1, 90, 0},
         {{"brim_type", "outer_only"}, {"brim_width", "5"}, {"skirt_loops", "0"}},
         ""},
    };
    for (const auto& c : cases) {
        const RefusalRun run = refusal_slice(refusal_box(c.size), c.name, c.settings, c.offset);
        if (c.message.empty()) {
            EXPECT_TRUE(run.failures.empty()) << c.name << ": " << run.failures.front();
            EXPECT_TRUE(run.written) << c.name;
            continue;
        }
        ASSERT_EQ(run.failures.size(), 1u) << c.name;
        EXPECT_NE(run.failures.front().find(c.message), std::string::npos)
            << c.name << ": " << run.failures.front();
        EXPECT_FALSE(run.written) << c.name;
    }
}

TEST(ApiSliceRefusals, ABrokenMeshStopsTheSliceWithItsFault) {
    trimesh::TriMesh* mesh = refusal_box({10, 10, 10});
    mesh->faces[3][1] = 99;
    const RefusalRun run = refusal_slice(mesh, "broken", {}, {90, 90, 0});
    ASSERT_EQ(run.failures.size(), 1u);
    EXPECT_EQ(run.failures.front(), "The mesh of \"broken\" cannot be used: Face 3 refers to "
                                    "vertex 99, but the mesh has 8 vertices.@21");
    EXPECT_FALSE(run.written);
}

// Out-of-range and zero values fail with the option's name; a height profile far
// below the printer's minimum layer height is held to it and slices.
TEST(ApiSliceRefusals, SettingsOutsideTheirLimitsNameTheOption) {
    const struct {
        std::pair<std::string, std::string> setting;
        std::string message;
    } cases[] = {
        {{"sparse_infill_density", "1e9"},
         "The value 1000000000 of sparse_infill_density is out of range"},
        {{"sparse_infill_density", "-5%"}, "The value -5 of sparse_infill_density is out of range"},
        {{"initial_layer_print_height", "0"},
         "The first layer height must be above 0. (setting initial_layer_print_height)"},
    };
    for (const auto& c : cases) {
        const RefusalRun run =
            refusal_slice(refusal_box({10, 10, 10}), "box", {c.setting}, {90, 90, 0});
        ASSERT_EQ(run.failures.size(), 1u) << c.setting.first;
        EXPECT_EQ(run.failures.front().rfind(c.message, 0), 0u) << run.failures.front();
        EXPECT_FALSE(run.written);
    }
}

// A project's layer heights far below what the printer makes (0.0001 mm) are held to
// its minimum layer height: a 5 mm box gets tens of layers, not 50,000.
TEST(ApiSliceRefusals, AHeightProfileOfTinyLayersIsHeldToThePrinter) {
    const RefusalRun run =
        refusal_slice(refusal_box({10, 10, 5}), "thin", {}, {90, 90, 0}, {0, 0.0001, 5, 0.0001});
    ASSERT_TRUE(run.failures.empty()) << run.failures.front();
    ASSERT_TRUE(run.written);
    EXPECT_GE(run.layers, 5);
    EXPECT_LE(run.layers, 5 / 0.07 + 2);
}

// Real models that used to fail with the bare "Errors" of a list of failures: each
// slices, or its failure says what is wrong.
TEST(ApiSliceRefusals, RealModelsSliceOrSayWhyNot) {
    int tried = 0;
    for (const char* name : {"fandisk", "mech-holes-shark"}) {
        const std::optional<Plyvex::IndexedMesh> mesh = Plyvex::test::cgal_data_mesh(name);
        if (!mesh)
            continue;
        ++tried;
        Plyvex::Vec3f low = mesh->vertices.front(), high = low;
        for (const Plyvex::Vec3f& v : mesh->vertices) {
            low = low.cwiseMin(v);
            high = high.cwiseMax(v);
        }
        // In the middle of the default 200 mm bed, standing on it.
        const Plyvex::Vec3d offset(100 - (double(low.x()) + high.x()) / 2,
                                   100 - (double(low.y()) + high.y()) / 2, -double(low.z()));
        const RefusalRun run =
            refusal_slice(stratum::indexed_mesh_to_trimesh(*mesh), name, {}, offset);
        if (run.failures.empty()) {
            EXPECT_TRUE(run.written) << name;
            continue;
        }
        const std::string message = run.failures.front().substr(0, run.failures.front().find('@'));
        EXPECT_NE(message, "Errors") << name;
        EXPECT_GT(message.size(), 20u) << name << ": " << message;
        EXPECT_FALSE(run.written) << name;
    }
    if (tried == 0)
        GTEST_SKIP() << "libcgal-demo (CGAL's data meshes) is not installed";
}

} // namespace
