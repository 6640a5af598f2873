// The toolpaths of a 20 mm cube (two walls and sparse lines on every 0.2 mm layer) through
// the whole export, then read by real consumers: gpx may only stumble on commands its
// firmware lacks, and printrun's gcoder must find every layer, the engine's filament total
// and an extruding box inside the cube.

#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionPath.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

namespace Plyvex::export_test {
namespace {

using namespace gcode_consumers;

constexpr double cube_side = 20;
constexpr double cube_layer = 0.2;
constexpr size_t cube_layers = 100;
constexpr double cube_width = 0.45;

Point cube_point(double x, double y) {
    return Point(int32_t(x / 1e-6), int32_t(y / 1e-6));
}

ExtrusionPath cube_path(ExtrusionRole role, Points points) {
    ExtrusionPath path(role);
    path.polyline.points = std::move(points);
    // A 0.45 mm line of 0.2 mm with rounded sides.
    path.mm3_per_mm = (cube_width - cube_layer * (1 - 0.25 * 3.141592653589793)) * cube_layer;
    path.width = float(cube_width);
    path.height = float(cube_layer);
    return path;
}

// The walls seen from their centre lines `inset` mm inside the cube's side.
ExtrusionLoop cube_wall(double inset, ExtrusionRole role) {
    const double a = inset, b = cube_side - inset;
    ExtrusionPaths paths;
    paths.push_back(cube_path(role, {cube_point(a, a), cube_point(b, a), cube_point(b, b),
                                     cube_point(a, b), cube_point(a, a)}));
    // An outer contour (not a hole, not inside another contour).
    return ExtrusionLoop(std::move(paths), 0);
}

class CubeConsumers : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        GCodeComposer::install_executable_block_writer(
            [](GCodeComposer& composer, Print& p, GCodeOutputStream& stream) {
                composer.write_start_layers_end(p, stream);
            });
        region.set_print_region_id(0);
        print.regions().push_back(&region);
        print.set("gcode_flavor", "marlin");
        print.set("machine_start_gcode", "G28 ; home");
        print.set("machine_end_gcode", "M84");
        print.set("exclude_object", "1");
        std::vector<double> heights;
        for (size_t i = 1; i <= cube_layers; ++i)
            heights.push_back(cube_layer * double(i));
        PrintObject* object = print.add_object("cube", heights, 1);
        for (Layer* layer : object->layers())
            fill_layer(*layer);
        text = export_to(print, "cube.gcode");
    }

    // Two walls and sparse lines 2 mm apart, across X and Y on alternate layers.
    void fill_layer(Layer& layer) {
        layer.sliced_polygons = {
            ExPolygon(Polygon{cube_point(0, 0), cube_point(cube_side, 0),
                              cube_point(cube_side, cube_side), cube_point(0, cube_side)})};
        layer.sliced_bboxes = {BoundingBox(cube_point(0, 0), cube_point(cube_side, cube_side))};
        RegionLayer* region_layer = layer.add_region(&region);
        ExtrusionEntityCollection walls;
        ExtrusionLoop outer = cube_wall(0.5 * cube_width, ExtrusionRole::OuterWall);
        ExtrusionLoop inner = cube_wall(1.5 * cube_width, ExtrusionRole::InnerWall);
        walls.append_moved(outer);
        walls.append_moved(inner);
        region_layer->perimeters.append_moved(walls);
        ExtrusionEntityCollection lines;
        const bool across = layer.layer_id % 2 == 1;
        const double low = 2 * cube_width, high = cube_side - 2 * cube_width;
        for (double at = 2; at < cube_side - 1; at += 2) {
            const Point from = across ? cube_point(low, at) : cube_point(at, low);
            const Point to = across ? cube_point(high, at) : cube_point(at, high);
            ExtrusionPath line = cube_path(ExtrusionRole::SparseInfill, {from, to});
            lines.append_moved(line);
        }
        region_layer->fills.append_moved(lines);
    }

    TestPrint print;
    // The default settings: walls above the first layer go through the overhang estimate.
    PrintRegion region{PrintRegionConfig(), 0};
    std::string text;
};

TEST_F(CubeConsumers, FileHoldsNoNonFiniteNumberOrControlByte) {
    ASSERT_FALSE(text.empty());
    EXPECT_FALSE(std::regex_search(text, std::regex(R"(\b(nan|inf)\b)", std::regex::icase)));
    for (const char c : text)
        ASSERT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F))
            << "byte " << int(static_cast<unsigned char>(c));
}

TEST_F(CubeConsumers, EveryLayerHasItsOuterWall) {
    // The tag's dialect is the one the export chose.
    const std::string tag = ";" + std::string(GCodeProcessor::tag_text(ReservedTag::Role)) +
                            std::string(extrusion_role_name(ExtrusionRole::OuterWall)) + "\n";
    size_t walls = 0;
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1))
        ++walls;
    EXPECT_EQ(walls, cube_layers);
}

TEST_F(CubeConsumers, GpxFindsNoSyntaxError) {
    if (!std::filesystem::exists(gpx_path))
        GTEST_SKIP() << "gpx is not installed";
    const GpxCheck check =
        gpx_check(scratch.path("cube.gcode"), scratch.path("cube.x3g"), lines_of(text),
                  {"G2", "G3", "G10", "G11", "M201", "M203", "M204", "M205", "M486", "M900"});
    EXPECT_EQ(check.status, 0) << check.report;
    EXPECT_EQ(check.unexpected, std::vector<std::string>()) << check.report;
}

TEST_F(CubeConsumers, GcoderFindsTheLayersFilamentAndBox) {
    if (!gcoder_available())
        GTEST_SKIP() << "printrun's gcoder (Debian package printcore) is not installed";
    int status = -1;
    const std::string out = run_command(
        "/usr/bin/python3 -c \"import sys; from printrun import gcoder; "
        "g = gcoder.GCode(open(sys.argv[1]), cutting_as_extrusion=False); "
        "zs = {round(l.z, 4) for l in g.all_layers if l.z is not None and "
        "any(getattr(x, 'extruding', False) for x in l)}; "
        "print(len(zs), '%.5f' % g.filament_length, g.xmin, g.xmax, g.ymin, g.ymax)\" '" +
            scratch.path("cube.gcode") + "' 2>&1",
        status);
    ASSERT_EQ(status, 0) << out;
    size_t layers = 0;
    double filament = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::istringstream(out) >> layers >> filament >> xmin >> xmax >> ymin >> ymax;
    EXPECT_EQ(layers, cube_layers) << out;
    const double engine_total = print.print_statistics().total_used_filament;
    ASSERT_GT(engine_total, 0);
    EXPECT_NEAR(filament, engine_total, 0.005 * engine_total) << out;
    // The instance stands at (20, 20) mm.
    for (const double low : {xmin, ymin})
        EXPECT_GE(low, 20 - cube_width) << out;
    for (const double high : {xmax, ymax})
        EXPECT_LE(high, 20 + cube_side + cube_width) << out;
}

} // namespace
} // namespace Plyvex::export_test
