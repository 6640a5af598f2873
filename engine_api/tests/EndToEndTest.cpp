// Whole slices through the public API, read back by real consumers of G-code:
// gpx (syntax) and printrun's gcoder (layers, filament, extent).

#include <stratum/VxScene.h>
#include <stratum/VxSlice.h>

#include "engine_api/MeshConversion.hpp"

#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include "testing/FileBytes.hpp"
#include "testing/RecordingTracer.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

// Where the default bed's middle is.
std::pair<double, double> end_to_end_bed_centre() {
    const std::string outline =
        Plyvex::print_config_def().get("printable_area")->create_default_option()->serialize();
    double min_x = 1e9, min_y = 1e9, max_x = -1e9, max_y = -1e9;
    std::istringstream in(outline);
    double x, y;
    char separator;
    while (in >> x >> separator >> y) {
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
        in >> separator;
    }
    return {(min_x + max_x) / 2, (min_y + max_y) / 2};
}

struct EndToEndSlice {
    std::string gcode;
    std::vector<std::string> failures;
};

// Slices the mesh, standing in the middle of the bed, with default settings.
EndToEndSlice end_to_end_slice(const Plyvex::IndexedMesh& mesh, const std::string& path,
                               int threads) {
    Plyvex::Vec3f low = mesh.vertices.front(), high = low;
    for (const Plyvex::Vec3f& v : mesh.vertices) {
        low = low.cwiseMin(v);
        high = high.cwiseMax(v);
    }
    auto scene = std::make_shared<stratum::VxScene>();
    // Default settings, but on the fixed-width wall road: the variable-width
    // one is not built yet.
    scene->addSceneParameter("wall_generator", "classic");
    scene->addSceneParameter("detect_narrow_internal_solid_infill", "0");
    const int group = scene->addOneGroup();
    scene->setGroupSceneObjectId(group, 11);
    const int object = scene->addObject2Group(group);
    scene->setOjbectMesh(group, object,
                         std::shared_ptr<trimesh::TriMesh>(stratum::indexed_mesh_to_trimesh(mesh)));
    const auto [centre_x, centre_y] = end_to_end_bed_centre();
    trimesh::XForm<double> placement;
    placement.m[12] = centre_x - (double(low.x()) + high.x()) / 2;
    placement.m[13] = centre_y - (double(low.y()) + high.y()) / 2;
    placement.m[14] = -double(low.z());
    scene->setGroupTransform(group, placement);
    scene->setOutputGCodeFileName(path);

    testing_support::RecordingTracer tracer;
    tbb::task_arena arena(threads);
    arena.execute([&] { stratum::VxSlice().sliceFromScene(scene, &tracer); });
    return {testing_support::file_bytes(path), tracer.failures};
}

// gpx finds no syntax error but on commands of firmware it does not translate for.
void end_to_end_expect_gpx_accepts(const std::string& path, const std::string& gcode) {
    std::vector<std::string> lines;
    std::istringstream stream(gcode);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    const Plyvex::gcode_consumers::GpxCheck check = Plyvex::gcode_consumers::gpx_check(
        path, path + ".x3g", lines,
        {"G2", "G3", "G10", "G11", "M201", "M203", "M204", "M205", "M486", "M900"});
    EXPECT_EQ(check.status, 0) << check.report.substr(0, 2000);
    for (const std::string& entry : check.unexpected)
        ADD_FAILURE() << entry;
}

struct EndToEndGcoder {
    int layers = 0;
    double filament = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmax = 0;
};

bool end_to_end_gcoder(const std::string& path, EndToEndGcoder& out) {
    const std::string command = "/usr/bin/python3 -c 'import sys\nfrom printrun import gcoder\n"
                                "g = gcoder.GCode(open(sys.argv[1]).readlines())\n"
                                "print(g.layers_count, g.filament_length, g.xmin, g.xmax, "
                                "g.ymin, g.ymax, g.zmax)' '" +
                                path + "'";
    int status = -1;
    const std::string printed = Plyvex::gcode_consumers::run_command(command, status);
    return status == 0 &&
           std::sscanf(printed.c_str(), "%d %lf %lf %lf %lf %lf %lf", &out.layers, &out.filament,
                       &out.xmin, &out.xmax, &out.ymin, &out.ymax, &out.zmax) == 7;
}

// The engine's own total: "; filament used [mm] = " in the file's statistics.
double end_to_end_engine_filament(const std::string& gcode) {
    const std::string key = "; filament used [mm] = ";
    const size_t at = gcode.rfind(key);
    return at == std::string::npos ? -1 : std::stod(gcode.substr(at + key.size()));
}

void end_to_end_check(const Plyvex::IndexedMesh& mesh, const std::string& name, double width,
                      double height, bool compare_threads) {
    const bool have_gpx = std::filesystem::exists(Plyvex::gcode_consumers::gpx_path);
    const bool have_gcoder = Plyvex::gcode_consumers::gcoder_available();
    testing_support::ScratchDir scratch;
    const std::string path = scratch.path(name + ".gcode");
    const EndToEndSlice sliced = end_to_end_slice(mesh, path, 8);
    ASSERT_TRUE(sliced.failures.empty()) << sliced.failures.front();
    ASSERT_FALSE(sliced.gcode.empty());
    if (compare_threads) {
        const std::string serial_path = scratch.path(name + "_serial.gcode");
        EXPECT_TRUE(end_to_end_slice(mesh, serial_path, 1).gcode == sliced.gcode)
            << "1 and 8 threads differ";
    }
    if (have_gpx)
        end_to_end_expect_gpx_accepts(path, sliced.gcode);
    if (!have_gcoder)
        return;
    EndToEndGcoder read;
    ASSERT_TRUE(end_to_end_gcoder(path, read));
    const double engine_filament = end_to_end_engine_filament(sliced.gcode);
    EXPECT_NEAR(read.filament, engine_filament, 0.005 * engine_filament);
    EXPECT_NEAR(read.zmax, height, 0.3);
    EXPECT_GE(read.layers, int(height / 0.2) - 1);
    const auto [centre_x, centre_y] = end_to_end_bed_centre();
    // The skirt and brim reach a few millimetres beyond the object.
    EXPECT_LE(read.xmax - read.xmin, width + 20);
    EXPECT_GE(read.xmax - read.xmin, width);
    EXPECT_NEAR((read.xmin + read.xmax) / 2, centre_x, 5);
    EXPECT_NEAR((read.ymin + read.ymax) / 2, centre_y, 5);
}

TEST(ApiEndToEnd, CubeSlicesToGCodeTheConsumersAcceptOnAnyThreadCount) {
    end_to_end_check(Plyvex::test::cube(20, Plyvex::Vec3f(0, 0, 10)), "cube", 20, 20, true);
}

TEST(ApiEndToEnd, RefinedElephantSlicesToGCodeTheConsumersAccept) {
    const std::optional<Plyvex::IndexedMesh> elephant = Plyvex::test::refined_elephant_on_bed();
    if (!elephant)
        GTEST_SKIP() << "libcgal-demo (the refined elephant) is not installed";
    Plyvex::Vec3f low = elephant->vertices.front(), high = low;
    for (const Plyvex::Vec3f& v : elephant->vertices) {
        low = low.cwiseMin(v);
        high = high.cwiseMax(v);
    }
    end_to_end_check(*elephant, "elephant", double(high.x() - low.x()), double(high.z() - low.z()),
                     true);
}

} // namespace
