// Whole slices through the public API, read back by real consumers of G-code:
// gpx (syntax) and printrun's gcoder (layers, filament, extent).

#include <stratum/VxScene.h>
#include <stratum/VxSlice.h>

#include "engine_api/tests/CentredScene.hpp"

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/multimaterial/tests/PaintedPrism.hpp"

#include "testing/FileBytes.hpp"
#include "testing/RecordingTracer.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

struct EndToEndSlice {
    std::string gcode;
    std::vector<std::string> failures;
};

using EndToEndSettings = testing_support::SceneSettings;

// Slices the mesh, standing in the middle of the bed, with default settings
// but for `settings`.
EndToEndSlice end_to_end_slice(const Plyvex::IndexedMesh& mesh, const std::string& path,
                               int threads, const EndToEndSettings& settings = {},
                               const std::vector<std::string>& paint = {}) {
    const auto scene = testing_support::centred_scene(mesh, settings, paint);
    scene->setOutputGCodeFileName(path);

    testing_support::RecordingTracer tracer;
    tbb::task_arena arena(threads);
    arena.execute([&] { stratum::VxSlice().sliceFromScene(scene, &tracer); });
    return {testing_support::file_bytes(path), tracer.failures};
}

// A move that lays filament: X or Y and a positive E.
bool end_to_end_extrudes(const std::string& line) {
    if (line.rfind("G1 ", 0) != 0 ||
        (line.find(" X") == std::string::npos && line.find(" Y") == std::string::npos))
        return false;
    const size_t e = line.find(" E");
    return e != std::string::npos && std::atof(line.c_str() + e + 2) > 0;
}

// The nozzle is waited for before the first extrusion, and the end leaves the nozzle
// and the bed heater off.
void end_to_end_expect_heaters(const std::string& gcode) {
    std::vector<std::string> lines;
    std::istringstream stream(gcode);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    const auto first_extrusion =
        std::find_if(lines.begin(), lines.end(), end_to_end_extrudes) - lines.begin();
    const auto last_extrusion =
        lines.rend() - std::find_if(lines.rbegin(), lines.rend(), end_to_end_extrudes) - 1;
    ASSERT_LT(size_t(first_extrusion), lines.size());
    const auto starts = [](const std::string& prefix) {
        return [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; };
    };
    EXPECT_LT(std::find_if(lines.begin(), lines.end(), starts("M109 S")) - lines.begin(),
              first_extrusion);
    const auto after_last = lines.begin() + last_extrusion;
    EXPECT_NE(std::find_if(after_last, lines.end(), starts("M104 S0")), lines.end());
    EXPECT_NE(std::find_if(after_last, lines.end(), starts("M140 S0")), lines.end());
}

void end_to_end_check(const Plyvex::IndexedMesh& mesh, const std::string& name,
                      bool compare_threads, const EndToEndSettings& settings = {},
                      std::string* gcode = nullptr, const std::vector<std::string>& paint = {}) {
    const auto [low, high] = testing_support::mesh_bounds(mesh);
    const Plyvex::Vec3d size = (high - low).cast<double>();
    const bool have_gpx = std::filesystem::exists(Plyvex::gcode_consumers::gpx_path);
    const bool have_gcoder = Plyvex::gcode_consumers::gcoder_available();
    testing_support::ScratchDir scratch;
    const std::string path = scratch.path(name + ".gcode");
    const EndToEndSlice sliced = end_to_end_slice(mesh, path, 8, settings, paint);
    ASSERT_TRUE(sliced.failures.empty()) << sliced.failures.front();
    ASSERT_FALSE(sliced.gcode.empty());
    if (gcode != nullptr)
        *gcode = sliced.gcode;
    end_to_end_expect_heaters(sliced.gcode);
    if (compare_threads) {
        const std::string serial_path = scratch.path(name + "_serial.gcode");
        const std::string serial = Plyvex::gcode_consumers::without_stamp(
            end_to_end_slice(mesh, serial_path, 1, settings, paint).gcode);
        EXPECT_TRUE(serial == Plyvex::gcode_consumers::without_stamp(sliced.gcode))
            << "1 and 8 threads differ first at: "
            << Plyvex::gcode_consumers::first_difference(
                   serial, Plyvex::gcode_consumers::without_stamp(sliced.gcode));
    }
    if (have_gpx)
        Plyvex::gcode_consumers::expect_gpx_accepts(path);
    if (!have_gcoder)
        return;
    Plyvex::gcode_consumers::GcoderFigures read;
    std::string printed;
    ASSERT_TRUE(Plyvex::gcode_consumers::gcoder_figures(path, read, printed)) << printed;
    // The file's filament per tool is how far gcoder finds each tool pushed its filament.
    Plyvex::gcode_consumers::expect_gcoder_filament_per_extruder(
        path, Plyvex::gcode_consumers::engine_filament_lengths(sliced.gcode));
    EXPECT_NEAR(read.zmax, size.z(), 0.3);
    EXPECT_GE(read.layers, int(size.z() / 0.2) - 1);
    // The footprint, in the middle of the bed: the skirt and brim reach a few
    // millimetres beyond the object, the outer wall's centre line runs half a
    // line inside its surface.
    const auto [centre_x, centre_y] = testing_support::bed_centre();
    EXPECT_LE(read.xmax - read.xmin, size.x() + 20);
    EXPECT_GE(read.xmax - read.xmin, size.x() - 1);
    EXPECT_LE(read.ymax - read.ymin, size.y() + 20);
    EXPECT_GE(read.ymax - read.ymin, size.y() - 1);
    EXPECT_NEAR((read.xmin + read.xmax) / 2, centre_x, 1);
    EXPECT_NEAR((read.ymin + read.ymax) / 2, centre_y, 1);
}

TEST(ApiEndToEnd, CubeSlicesToGCodeTheConsumersAcceptOnAnyThreadCount) {
    end_to_end_check(Plyvex::test::cube(20, Plyvex::Vec3f(0, 0, 10)), "cube", true);
}

// The lightning trees grow with a parallel anchor search.
TEST(ApiEndToEndLightning, CubeIsTheSameOnAnyThreadCount) {
    end_to_end_check(Plyvex::test::cube(20, Plyvex::Vec3f(0, 0, 10)), "lightning", true,
                     {{"sparse_infill_pattern", "lightning"}});
}

// Every seam position is a setting of the scene; whichever it is, the file is
// whole and the same on any thread count.
TEST(ApiEndToEndSeams, EverySeamPositionSlicesTheSameOnAnyThreadCount) {
    for (const std::string mode : {"nearest", "aligned", "back", "random"}) {
        SCOPED_TRACE(mode);
        std::string gcode;
        end_to_end_check(Plyvex::test::cube(10, Plyvex::Vec3f(0, 0, 5)), "seam_" + mode, true,
                         {{"seam_position", mode}}, &gcode);
        EXPECT_NE(gcode.find("; seam_position = " + mode + "\n"), std::string::npos);
    }
}

// A painted box sliced with two filaments.
void end_to_end_check_painted(const Plyvex::test::PaintedPrism& prism, const std::string& name,
                              std::string& gcode) {
    end_to_end_check(prism.mesh, name, true,
                     {{"filament_colour", "#FF0000;#00FF00"},
                      {"filament_diameter", "1.75,1.75"},
                      {"nozzle_diameter", "0.4,0.4"}},
                     &gcode, prism.paint);
}

// The x range each tool extrudes the object over (skirt and brim left out), by tool.
std::map<int, std::pair<double, double>> end_to_end_tool_x_ranges(const std::string& gcode) {
    std::map<int, std::pair<double, double>> ranges;
    std::istringstream stream(gcode);
    int tool = 0;
    bool around = false;
    for (std::string line; std::getline(stream, line);) {
        if (line.rfind(";TYPE:", 0) == 0)
            around = line == ";TYPE:Skirt" || line == ";TYPE:Brim";
        else if (line.size() >= 2 && line[0] == 'T' &&
                 std::isdigit(static_cast<unsigned char>(line[1])))
            tool = std::atoi(line.c_str() + 1);
        else if (!around && end_to_end_extrudes(line) && line.find(" X") != std::string::npos) {
            const double x = std::atof(line.c_str() + line.find(" X") + 2);
            const auto [it, added] = ranges.emplace(tool, std::pair{x, x});
            it->second = {std::min(it->second.first, x), std::max(it->second.second, x)};
        }
    }
    return ranges;
}

// Painted all over with the first of two filaments: that one alone prints.
TEST(ApiEndToEndPainted, BoxPaintedWithOneOfTwoFilamentsSlicesTheSameOnAnyThreadCount) {
    std::string gcode;
    end_to_end_check_painted(
        Plyvex::test::painted_prism({0, 5, 10}, {0, 5}, [](const Plyvex::Vec3f&) { return 1; }),
        "painted_one", gcode);
    EXPECT_EQ(gcode.find("\nT1"), std::string::npos);
}

// Painted left and right: both extruders print.
TEST(ApiEndToEndPainted, BoxPaintedInTwoColoursSlicesOnBothExtruders) {
    std::string gcode;
    end_to_end_check_painted(
        Plyvex::test::painted_prism({0, 5, 10}, {0, 5},
                                    [](const Plyvex::Vec3f& m) { return m.x() < 5 ? 1 : 2; }),
        "painted_two", gcode);
    // The first filament prints the left half, the second the right one.
    const auto ranges = end_to_end_tool_x_ranges(gcode);
    ASSERT_EQ(ranges.size(), 2u);
    const double centre_x = testing_support::bed_centre().first;
    EXPECT_GT(ranges.at(0).first, centre_x - 5.5);
    EXPECT_LT(ranges.at(0).second, centre_x);
    EXPECT_GT(ranges.at(1).first, centre_x);
    EXPECT_LT(ranges.at(1).second, centre_x + 5.5);
    const std::vector<double> lengths = Plyvex::gcode_consumers::engine_filament_lengths(gcode);
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_GT(lengths[0], 0);
    EXPECT_GT(lengths[1], 0);
}

// Tall on a small foot, so it gets a brim.
TEST(ApiEndToEnd, RefinedElephantSlicesToGCodeTheConsumersAccept) {
    const std::optional<Plyvex::IndexedMesh> elephant = Plyvex::test::refined_elephant_on_bed();
    if (!elephant)
        GTEST_SKIP() << "libcgal-demo (the refined elephant) is not installed";
    // One run: the thread comparison of this size belongs to the full-slice benchmark.
    end_to_end_check(*elephant, "elephant", false);
}

// Travels routed around the walls, the automatic lift and fewer retractions inside the
// infill, as a user sets them.
const EndToEndSettings end_to_end_travel_settings = {{"reduce_crossing_wall", "1"},
                                                     {"z_hop_types", "Auto Lift"},
                                                     {"z_hop", "0.4"},
                                                     {"reduce_infill_retraction", "1"}};

TEST(ApiEndToEndTravels, CubeIsTheSameOnAnyThreadCount) {
    std::string gcode;
    end_to_end_check(Plyvex::test::cube(20, Plyvex::Vec3f(0, 0, 10)), "cube_travels", true,
                     end_to_end_travel_settings, &gcode);
    EXPECT_NE(gcode.find("; reduce_crossing_wall = 1\n"), std::string::npos);
    EXPECT_NE(gcode.find("; z_hop_types = Auto Lift\n"), std::string::npos);
}

// Many islands per layer: the routes and lifts of a real model. One run, as above.
TEST(ApiEndToEndTravelElephant, RefinedElephantSlicesToGCodeTheConsumersAccept) {
    const std::optional<Plyvex::IndexedMesh> elephant = Plyvex::test::refined_elephant_on_bed();
    if (!elephant)
        GTEST_SKIP() << "libcgal-demo (the refined elephant) is not installed";
    std::string gcode;
    end_to_end_check(*elephant, "elephant_travels", false, end_to_end_travel_settings, &gcode);
    EXPECT_NE(gcode.find("; reduce_crossing_wall = 1\n"), std::string::npos);
}

// A box of the given size around `centre`, appended to `mesh`.
void end_to_end_add_box(Plyvex::IndexedMesh& mesh, const Plyvex::Vec3f& size,
                        const Plyvex::Vec3f& centre) {
    const Plyvex::IndexedMesh unit = Plyvex::test::cube(1);
    const auto base = int32_t(mesh.vertices.size());
    for (const Plyvex::Vec3f& v : unit.vertices)
        mesh.vertices.push_back(centre + v.cwiseProduct(size));
    for (const Plyvex::Vec3i32& f : unit.indices)
        mesh.indices.push_back(f + Plyvex::Vec3i32::Constant(base));
}

// A 10 mm post under a 40 mm bar: each tree style supports both arms.
void end_to_end_tree_t_shape(const std::string& style) {
    Plyvex::IndexedMesh t;
    end_to_end_add_box(t, Plyvex::Vec3f(10, 10, 10), Plyvex::Vec3f(0, 0, 5));
    end_to_end_add_box(t, Plyvex::Vec3f(40, 10, 4), Plyvex::Vec3f(0, 0, 12));
    std::string gcode;
    end_to_end_check(
        t, style, false,
        {{"enable_support", "1"}, {"support_type", "tree(auto)"}, {"support_style", style}},
        &gcode);
    EXPECT_NE(gcode.find(";TYPE:Support\n"), std::string::npos) << style;
}

TEST(ApiEndToEndTreeSlim, TShapeSlicesWithBranches) {
    end_to_end_tree_t_shape("tree_slim");
}

TEST(ApiEndToEndTreeStrong, TShapeSlicesWithBranches) {
    end_to_end_tree_t_shape("tree_strong");
}

TEST(ApiEndToEndTreeHybrid, TShapeSlicesWithBranches) {
    end_to_end_tree_t_shape("tree_hybrid");
}

// The slice that lets the scene's meshes go once modelled and frees each layer once written
// (a host that slices once) writes the same bytes as the one that keeps them, whatever reads
// the layers below: walls, infill, bridges, ironing, classic and tree support, sequential
// printing (which keeps them). Only the released run leaves the scene without meshes.
TEST(ApiEndToEndReleasedLayers, SameGCodeAsKeepingTheLayersAndMeshes) {
    Plyvex::IndexedMesh t;
    end_to_end_add_box(t, Plyvex::Vec3f(10, 10, 10), Plyvex::Vec3f(0, 0, 5));
    end_to_end_add_box(t, Plyvex::Vec3f(40, 10, 4), Plyvex::Vec3f(0, 0, 12));
    const EndToEndSettings cases[] = {
        {},
        {{"ironing_type", "top"}, {"sparse_infill_pattern", "gyroid"}},
        {{"enable_support", "1"}, {"support_type", "normal(auto)"}},
        {{"enable_support", "1"}, {"support_type", "tree(auto)"}},
        {{"print_sequence", "by object"}},
    };
    testing_support::ScratchDir scratch;
    for (size_t c = 0; c < std::size(cases); ++c) {
        std::string gcode[2];
        for (const bool release : {false, true}) {
            const auto scene = testing_support::centred_scene(t, cases[c], {});
            const std::string path = scratch.path("t" + std::to_string(c) +
                                                  (release ? "_released" : "_kept") + ".gcode");
            scene->setOutputGCodeFileName(path);
            testing_support::RecordingTracer tracer;
            stratum::VxSlice slice;
            slice.releaseWrittenLayers = release;
            slice.releaseSceneMeshes = release;
            tbb::task_arena arena(8);
            arena.execute([&] { slice.sliceFromScene(scene, &tracer); });
            ASSERT_TRUE(tracer.failures.empty()) << c << ": " << tracer.failures.front();
            for (const auto& group : scene->groups)
                for (const stratum::VxObject& object : group->objects)
                    EXPECT_EQ(object.mesh == nullptr, release) << c;
            gcode[release] =
                Plyvex::gcode_consumers::without_stamp(testing_support::file_bytes(path));
        }
        ASSERT_FALSE(gcode[0].empty()) << c;
        EXPECT_TRUE(gcode[0] == gcode[1])
            << "case " << c << ": kept and released layers differ first at: "
            << Plyvex::gcode_consumers::first_difference(gcode[0], gcode[1]);
    }
}

} // namespace
