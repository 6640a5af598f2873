// Stock slices near the edges of the stock 200 mm bed, as a user runs them: a
// skirt that would leave the bed is cut back to it with a warning, the default
// prime tower stands on the bed, and prints that could not be printed (an empty
// layer inside an object, a raft or a tower off the bed, a tower through an
// object) fail with what is wrong and leave no G-code.

#include "engine/format/tests/ProjectPackage.hpp"
#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SliceCliRun.hpp"
#include "tools/slicecli/tests/SupportShapes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace bed_consumers = Plyvex::gcode_consumers;

// Two filaments with the prime tower on; everything else as it ships.
const std::string bed_two_filaments = "--set filament_diameter=1.75,1.75 --set wall_filament=2 "
                                      "--set enable_prime_tower=1";

std::string bed_boxes_stl(const testing_support::ScratchDir& scratch, const std::string& name,
                          const std::vector<std::array<float, 6>>& boxes) {
    std::vector<slicecli_testing::SupportTriangle> triangles;
    for (const auto& b : boxes)
        slicecli_testing::support_box(triangles, b[0], b[1], b[2], b[3], b[4], b[5]);
    const std::string path = scratch.path(name);
    slicecli_testing::write_binary_stl(path, triangles);
    return "'" + path + "'";
}

struct BedExtent {
    double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
    size_t skirt_moves = 0;
};

// Where the file extrudes, as gcoder reads it, and how many skirt moves extrude.
BedExtent bed_extent(const std::string& path, const std::string& gcode) {
    BedExtent extent;
    bed_consumers::GcoderFigures figures;
    std::string printed;
    EXPECT_TRUE(bed_consumers::gcoder_figures(path, figures, printed)) << printed;
    extent.min_x = figures.xmin;
    extent.max_x = figures.xmax;
    extent.min_y = figures.ymin;
    extent.max_y = figures.ymax;
    std::istringstream in(gcode);
    bool skirt = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(";TYPE:"))
            skirt = line == ";TYPE:Skirt";
        else if (skirt && line.starts_with("G1 X") && line.find(" E") != std::string::npos)
            ++extent.skirt_moves;
    }
    return extent;
}

// Sliced on one and on eight threads into the same bytes, read by gpx and
// gcoder, every extrusion on the bed; `one` is the run on one thread.
void bed_slice_on_the_bed(const std::string& model, const std::string& settings,
                          const testing_support::ScratchDir& scratch,
                          slicecli_testing::SliceCliRun& one, BedExtent& extent) {
    one = slicecli_testing::slice_cli_slice(model, scratch.path("one.gcode"), 1, settings);
    ASSERT_EQ(one.status, 0) << one.output;
    const slicecli_testing::SliceCliRun eight =
        slicecli_testing::slice_cli_slice(model, scratch.path("eight.gcode"), 8, settings);
    ASSERT_EQ(eight.status, 0) << eight.output;
    EXPECT_EQ(bed_consumers::without_stamp(one.gcode), bed_consumers::without_stamp(eight.gcode))
        << bed_consumers::first_difference(one.gcode, eight.gcode);
    if (!std::filesystem::exists(bed_consumers::gpx_path))
        GTEST_SKIP() << "gpx is not installed (Debian package gpx)";
    // The tower's dwell is "G4 S0", as Marlin-family firmware reads it; gpx wants P.
    bed_consumers::expect_gpx_accepts(scratch.path("one.gcode"), {"G4"});
    if (!bed_consumers::gcoder_available())
        GTEST_SKIP() << "printrun's gcoder is not installed (Debian package printrun-common)";
    extent = bed_extent(scratch.path("one.gcode"), one.gcode);
    EXPECT_GE(extent.min_x, 0);
    EXPECT_LE(extent.max_x, 200);
    EXPECT_GE(extent.min_y, 0);
    EXPECT_LE(extent.max_y, 200);
}

// A 188 mm bar on the 200 mm bed: with the stock auto brim and skirt loop the
// skirt would pass the bed's edges; it is printed where it fits, and the user is
// told so.
TEST(SliceCliBedFit, ASkirtThatWouldLeaveTheBedIsCutBackToIt) {
    const testing_support::ScratchDir scratch;
    const std::string bar = bed_boxes_stl(scratch, "bar.stl", {{0, 0, 0, 188, 20, 20}});
    slicecli_testing::SliceCliRun run;
    BedExtent extent;
    bed_slice_on_the_bed(bar, "", scratch, run, extent);
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_NE(run.output.find("warning: The skirt would leave the printable area of the bed and "
                              "is printed only where it fits"),
              std::string::npos)
        << run.output;
    // Its long sides are left: the skirt still primes the nozzle.
    EXPECT_GT(extent.skirt_moves, 2u);
    EXPECT_GT(extent.max_x - extent.min_x, 199.);
}

// The stock tower position with the stock skirt around objects and tower.
TEST(SliceCliBedFit, TheDefaultPrimeTowerStandsOnTheDefaultBed) {
    const testing_support::ScratchDir scratch;
    slicecli_testing::SliceCliRun run;
    BedExtent extent;
    bed_slice_on_the_bed("--cube 10", bed_two_filaments, scratch, run, extent);
    if (HasFatalFailure() || IsSkipped())
        return;
    // Nothing about the bed (the stock motion settings' acceleration advice aside).
    EXPECT_EQ(run.output.find("printable area"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("leave"), std::string::npos) << run.output;
    EXPECT_NE(run.gcode.find(";TYPE:Prime tower"), std::string::npos);
    EXPECT_GT(extent.skirt_moves, 0u);
}

// Each fails with its message, exit status 1, and writes no file.
TEST(SliceCliBedFit, PrintsThatCouldNotBePrintedFail) {
    const testing_support::ScratchDir scratch;
    const std::string gap =
        bed_boxes_stl(scratch, "gap.stl", {{0, 0, 0, 10, 10, 10}, {0, 0, 15, 10, 10, 25}});
    // The layer from 10 to 10.2 mm cuts neither cube.
    const std::string thin_gap =
        bed_boxes_stl(scratch, "thin.stl", {{0, 0, 0, 10, 10, 10}, {0, 0, 10.2f, 10, 10, 20}});
    const struct {
        const char* name;
        std::string model;
        std::string settings;
        std::string message;
    } cases[] = {
        {"two cubes 5 mm apart", gap, "",
         "slicing failed: Object can't be printed for empty layer between 10 and 15.2."},
        {"two cubes a layer apart", thin_gap, "",
         "slicing failed: Object can't be printed for empty layer between 10 and 10.4."},
        {"raft off the bed", "--cube 20", "--set raft_layers=3 --set raft_expansion=100",
         "slicing failed: The raft of the object cube leaves the printable area of the bed"},
        {"tower off the bed", "--cube 20", bed_two_filaments + " --set wipe_tower_y=220",
         "slicing failed: The prime tower (X 11.8 to 78.2 mm, Y 216.8 to 232.6 mm) leaves the "
         "printable area of the bed"},
        {"tower off the bed without skirt", "--cube 20",
         bed_two_filaments + " --set wipe_tower_y=220 --set skirt_loops=0",
         "slicing failed: The prime tower (X 11.8 to 78.2 mm"},
        {"tower through the object", "--cube 20",
         bed_two_filaments + " --set wipe_tower_x=80 --set wipe_tower_y=80",
         "slicing failed: The prime tower and the object \"cube\" print through each other"},
    };
    for (const auto& c : cases) {
        const std::string path = scratch.path(std::string(c.name) + ".gcode");
        const slicecli_testing::SliceCliRun run =
            slicecli_testing::slice_cli_slice(c.model, path, 2, c.settings);
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
}

// The project road is held to the same: a project whose tower stands on its
// object fails as the scene road does.
TEST(SliceCliBedFit, AProjectWhoseTowerStandsOnItsObjectFails) {
    const testing_support::ScratchDir scratch;
    Plyvex::Model model;
    Plyvex::ModelObject* object = model.add_object();
    object->name = "Box";
    object->add_volume(
        Plyvex::TriangleMesh(Plyvex::test::box(Plyvex::Vec3f::Zero(), {20, 20, 20})));
    object->add_instance()->transformation.set_offset(Plyvex::Vec3d(90, 90, 0));
    Plyvex::_ZNS_3MF_Exporter exporter;
    const std::string project = scratch.path("tower.3mf");
    ASSERT_TRUE(
        Plyvex::project_test::write_package(project, exporter, [&](Plyvex::ZipArchive& archive) {
            std::map<const Plyvex::ModelObject*, Plyvex::ExportObjectData> objects;
            return exporter._add_model_file_to_archive("", archive, model, objects, nullptr,
                                                       nullptr) &&
                   Plyvex::zip_writer_add_entry(
                       &archive, Plyvex::project_names::project_settings_entry,
                       R"({"filament_diameter": ["1.75", "1.75"], "enable_prime_tower": "1",
                           "wipe_tower_x": ["80"], "wipe_tower_y": ["80"]})") &&
                   // The object (the writer's id 2, around its mesh) prints its walls
                   // with the second filament.
                   Plyvex::zip_writer_add_entry(
                       &archive, "Metadata/model_settings.config",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><object id=\"2\">"
                       "<metadata key=\"name\" value=\"Box\"/>"
                       "<metadata key=\"extruder\" value=\"1\"/>"
                       "<metadata key=\"wall_filament\" value=\"2\"/></object></config>\n");
        }));
    const std::string path = scratch.path("tower.gcode");
    const slicecli_testing::SliceCliRun run =
        slicecli_testing::slice_cli_slice("'" + project + "'", path, 2);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("slicing failed: The prime tower and the object \"Box\" print "
                              "through each other"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Printed object by object, an object that starts with another filament than the one
// before (a tool the first object's plan does not know) gets a loop of its own, 1 mm
// around it, before it prints; near the bed's edge that loop is cut back to the bed like
// the skirt.
TEST(SliceCliBedFit, AnObjectsOwnSkirtLoopStaysOnTheBed) {
    const testing_support::ScratchDir scratch;
    Plyvex::Model model;
    for (const double x : {100., 5.5}) {
        Plyvex::ModelObject* object = model.add_object();
        object->name = x > 50 ? "Middle" : "Edge";
        object->add_volume(Plyvex::TriangleMesh(
            Plyvex::test::box(Plyvex::Vec3f(-5, -5, 0), Plyvex::Vec3f(5, 5, 5))));
        object->add_instance()->transformation.set_offset(Plyvex::Vec3d(x, 100, 0));
    }
    Plyvex::_ZNS_3MF_Exporter exporter;
    const std::string project = scratch.path("edge.3mf");
    ASSERT_TRUE(
        Plyvex::project_test::write_package(project, exporter, [&](Plyvex::ZipArchive& archive) {
            std::map<const Plyvex::ModelObject*, Plyvex::ExportObjectData> objects;
            return exporter._add_model_file_to_archive("", archive, model, objects, nullptr,
                                                       nullptr) &&
                   Plyvex::zip_writer_add_entry(&archive,
                                                Plyvex::project_names::project_settings_entry,
                                                R"({"filament_diameter": ["1.75", "1.75"],
                           "print_sequence": "by object"})") &&
                   // The writer's ids: 2 and 4, around their meshes; the second object
                   // prints with the second filament.
                   Plyvex::zip_writer_add_entry(
                       &archive, "Metadata/model_settings.config",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>"
                       "<object id=\"2\"><metadata key=\"name\" value=\"Middle\"/>"
                       "<metadata key=\"extruder\" value=\"1\"/></object>"
                       "<object id=\"4\"><metadata key=\"name\" value=\"Edge\"/>"
                       "<metadata key=\"extruder\" value=\"2\"/></object></config>\n");
        }));
    slicecli_testing::SliceCliRun run;
    BedExtent extent;
    bed_slice_on_the_bed("'" + project + "'", "", scratch, run, extent);
    if (HasFatalFailure() || IsSkipped())
        return;
    // The loop is printed with the second filament, after the change to it.
    const size_t change = run.gcode.find("\nT1\n");
    ASSERT_NE(change, std::string::npos) << run.output;
    EXPECT_NE(run.gcode.find(";TYPE:Skirt", change), std::string::npos);
    EXPECT_LT(extent.min_x, 1.);
}

} // namespace
