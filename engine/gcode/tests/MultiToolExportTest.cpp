// Two extruders taking turns on a small cube through the whole export, read by real
// consumers: gpx must find no syntax error besides the commands its firmware lacks, and
// printrun's gcoder the engine's own filament total.

#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/slicing/ExtrusionPath.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace Plyvex::export_test {
namespace {

constexpr size_t two_tool_layers = 10;

// Both tools on every height, the second one printing first on odd layers.
ToolChangePlan alternating_plan(const Print& print, PrintObject*, uint32_t, bool) {
    ToolChangePlan plan;
    for (const Layer* layer : print.objects().front()->layers()) {
        LayerToolSet tools;
        tools.print_z = layer->print_z;
        tools.extruders =
            layer->layer_id % 2 == 0 ? std::vector<unsigned>{0, 1} : std::vector<unsigned>{1, 0};
        tools.prints_object = true;
        plan.layers.push_back(tools);
    }
    plan.first_extruder = 0;
    plan.last_extruder = 0;
    plan.all_extruders = {0, 1};
    return plan;
}

// A region printed by tool `filament` (from 1).
PrintRegionConfig region_of_filament(int filament) {
    PrintRegionConfig config;
    config.wall_filament.value = filament;
    config.solid_infill_filament.value = filament;
    config.sparse_infill_filament.value = filament;
    return config;
}

class MultiToolExport : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        GCodeComposer::install_executable_block_writer(
            [](GCodeComposer& composer, Print& p, GCodeOutputStream& stream) {
                composer.write_start_layers_end(p, stream);
            });
        set_tool_plan_construction(alternating_plan);
        walls.set_print_region_id(0);
        fill.set_print_region_id(1);
        print.regions().push_back(&walls);
        print.regions().push_back(&fill);
        print.set("gcode_flavor", "marlin");
        print.set("machine_start_gcode", "G28 ; home");
        print.set("machine_end_gcode", "M84");
        print.set("nozzle_temperature", "210,230");
        print.set("nozzle_temperature_initial_layer", "215,235");
        print.set("filament_diameter", "1.75,1.75");
        print.set("extruder_offset", "0x0,0x0");
        print.set("change_filament_gcode", "G1 Z{max_layer_z + 2} F600\nM117 flush {flush_length}");
        std::vector<double> heights;
        for (size_t i = 1; i <= two_tool_layers; ++i)
            heights.push_back(0.2 * double(i));
        PrintObject* object = print.add_object("cube", heights, 1);
        for (Layer* layer : object->layers())
            fill_layer(*layer);
    }
    void TearDown() override {
        install_tool_plan_construction();
        ExportTest::TearDown();
    }

    static Point mm(double x, double y) { return Point(int32_t(x / 1e-6), int32_t(y / 1e-6)); }
    static ExtrusionEntityCollection lines(ExtrusionRole role, double from_y, double to_y) {
        ExtrusionEntityCollection collection;
        for (double y = from_y; y <= to_y; y += 1) {
            ExtrusionPath path(role);
            path.polyline.points = {mm(1, y), mm(9, y)};
            path.mm3_per_mm = 0.08;
            path.width = 0.45f;
            path.height = 0.2f;
            collection.append_moved(path);
        }
        return collection;
    }
    // Region 0 (tool 0) prints the lower half, region 1 (tool 1) the upper.
    void fill_layer(Layer& layer) {
        layer.sliced_polygons = {ExPolygon(Polygon{mm(0, 0), mm(10, 0), mm(10, 10), mm(0, 10)})};
        layer.sliced_bboxes = {BoundingBox(mm(0, 0), mm(10, 10))};
        ExtrusionEntityCollection low = lines(ExtrusionRole::SparseInfill, 1, 4);
        layer.add_region(&walls)->fills.append_moved(low);
        ExtrusionEntityCollection high = lines(ExtrusionRole::SparseInfill, 6, 9);
        layer.add_region(&fill)->fills.append_moved(high);
    }
    std::string export_with(bool serial, const std::string& name) {
        GCodeComposer composer;
        composer.serial_layers = serial;
        composer.export_gcode(print, scratch.path(name), nullptr, nullptr);
        return read_file(scratch.path(name));
    }

    TestPrint print;
    PrintRegion walls{region_of_filament(1), 0};
    PrintRegion fill{region_of_filament(2), 1};
};

TEST_F(MultiToolExport, BothToolsPrintAndConsumersAgree) {
    const std::string text = export_with(false, "two.gcode");
    size_t changes = 0;
    for (size_t at = text.find("\nT1\n"); at != std::string::npos; at = text.find("\nT1\n", at + 1))
        ++changes;
    // Tool 1 follows tool 0 on even layers and starts the odd ones.
    EXPECT_EQ(changes, two_tool_layers / 2);
    EXPECT_THAT(text, testing::HasSubstr("M117 flush "));
    // The same file whatever the threads.
    EXPECT_EQ(gcode_consumers::without_stamp(text),
              gcode_consumers::without_stamp(export_with(true, "serial.gcode")));

    // Both tools' totals in the statistics.
    const std::string key = "; filament used [mm] = ";
    const size_t at = text.rfind(key);
    ASSERT_NE(at, std::string::npos);
    double first = 0, second = 0;
    char comma = 0;
    std::istringstream(text.substr(at + key.size())) >> first >> comma >> second;
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);

    if (std::filesystem::exists(gcode_consumers::gpx_path)) {
        std::set<std::string> allowed = gcode_consumers::gpx_foreign_commands;
        allowed.insert({"T0", "T1"});
        const gcode_consumers::GpxCheck check = gcode_consumers::gpx_check(
            scratch.path("two.gcode"), scratch.path("two.x3g"), lines_of(text), allowed);
        EXPECT_EQ(check.status, 0) << check.report.substr(0, 2000);
        EXPECT_EQ(check.unexpected, std::vector<std::string>()) << check.report.substr(0, 2000);
    }
    if (!gcode_consumers::gcoder_available())
        GTEST_SKIP() << "printrun's gcoder (Debian package printcore) is not installed";
    gcode_consumers::GcoderFigures figures;
    std::string printed;
    ASSERT_TRUE(gcode_consumers::gcoder_figures(scratch.path("two.gcode"), figures, printed))
        << printed;
    EXPECT_EQ(figures.layers, int(two_tool_layers)) << printed;
    // gcoder counts the filament pushed forward; the tools share one filament path here, so
    // the length retracted at the end is counted for no tool and stays out of ours.
    EXPECT_NEAR(figures.filament, first + second + 0.8, 0.02) << printed;
}

} // namespace
} // namespace Plyvex::export_test
