// Slices through the public API that must not give G-code: prints that leave
// the printer, broken meshes, real models that fail. Each failure reaches the
// host's tracer with a message naming what is wrong, and no file is written.

#include <stratum/VxScene.h>
#include <stratum/VxSlice.h>
#include <stratum/VxSliceModel.h>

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

// Objects beyond the bed or the height stop the slice, naming the object and the
// host's id of it.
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
        // A skirt or a brim is cut back to the bed where it would leave it: this prints.
        {"corner", {20, 20, 5}, {0.5, 0.5, 0}, {{"skirt_loops", "2"}, {"skirt_distance", "3"}}, ""},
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

// A 20 mm cube at the middle of the bed as the caller's own model, printed
// with the settings into `gcode`.
stratum::VxSliceResult
refusal_print_road(const std::vector<std::pair<std::string, std::string>>& settings,
                   const std::string& gcode, testing_support::RecordingTracer& tracer) {
    stratum::VxSliceModel model;
    for (const auto& [key, value] : settings)
        model.setParameter(key, value);
    stratum::VxSliceObject* object = model.add_object();
    object->setHostID(17);
    object->setName("cube");
    object->setMatrix(trimesh::XForm<double>::trans(90, 90, 0));
    object->add_volume()->setMeshData(std::shared_ptr<trimesh::TriMesh>(refusal_box({20, 20, 20})));
    stratum::CacheSliceParam param;
    param.outputGCodeFileName = gcode;
    stratum::VxSlicePrint print;
    return stratum::slice(print, model, {}, param, &tracer);
}

// The caller's own print fails what the scene road fails: a prime tower
// standing on the object names the object, writes nothing and still leaves
// the host the conflict to show; an export that failed is no success either.
TEST(ApiSliceRefusals, ThePrintRoadFailsWhatCannotBePrinted) {
    testing_support::ScratchDir scratch;
    testing_support::RecordingTracer tower_tracer;
    const std::string gcode = scratch.path("out.gcode");
    const stratum::VxSliceResult tower = refusal_print_road({{"filament_diameter", "1.75,1.75"},
                                                             {"wall_filament", "2"},
                                                             {"enable_prime_tower", "1"},
                                                             {"wipe_tower_x", "80"},
                                                             {"wipe_tower_y", "80"}},
                                                            gcode, tower_tracer);
    EXPECT_FALSE(tower.success);
    EXPECT_EQ(tower_tracer.failures,
              std::vector<std::string>{"The prime tower and the object \"cube\" print through each "
                                       "other at a height of 0.00 mm: move the tower "
                                       "(wipe_tower_x, wipe_tower_y) or the object.@17"});
    ASSERT_EQ(tower.resultMessages.count("Path_Conflict"), 1u);
    EXPECT_EQ(tower.resultMessages.at("Path_Conflict").second, 17);
    EXPECT_FALSE(std::filesystem::exists(gcode));

    testing_support::RecordingTracer export_tracer;
    const stratum::VxSliceResult unwritten =
        refusal_print_road({}, scratch.path("no/such/folder/out.gcode"), export_tracer);
    EXPECT_EQ(export_tracer.failures.size(), 1u);
    EXPECT_FALSE(unwritten.success);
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
         "The value 0 of initial_layer_print_height is out of range: it must be above 0"},
        {{"travel_speed", "1e12"},
         "The value 1000000000000 of travel_speed is out of range: it must be between 1 and "
         "10000"},
        {{"xy_contour_compensation", "1000"},
         "The value 1000 of xy_contour_compensation is out of range: it must be between -100 "
         "and 100"},
        {{"printable_area", "0x0,200x0,200x1e6,0x200"},
         "The value 1000000 of printable_area is out of range: it must be between -1000 and "
         "1000"},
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
