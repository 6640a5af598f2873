/*
 * Checks the variables that start G-code templates can read, computed from the print's settings,
 * its first layer and the tools in use. The fixture's run() carries the settings through composer,
 * writer and template parser in the order the export steps need, then returns the parser's own
 * variables. Tests therefore change the print first, call run(), and read values directly, through
 * floats(), or by expanding a template. Print and composer are shared within a test, so settings
 * stay in force from one run() to the next.
 */
#include "engine/gcode/tests/ExportFixture.hpp"

#include <gtest/gtest.h>

namespace Plyvex::export_test {
namespace {

// The start variables of a print whose first layer covers `first_min`..`first_max`.
class StartPlaceholders : public testing::Test {
protected:
    // Takes mm and stores the rectangle's corners in units of a millionth of a mm, so 100 becomes
    // 100000000. The 32-bit coordinates hold a little over 2147 mm.
    void set_first_layer(double x0, double y0, double x1, double y1) {
        print.first_layer_convex_hull().points = {Point(int32_t(x0 * 1e6), int32_t(y0 * 1e6)),
                                                  Point(int32_t(x1 * 1e6), int32_t(y0 * 1e6)),
                                                  Point(int32_t(x1 * 1e6), int32_t(y1 * 1e6)),
                                                  Point(int32_t(x0 * 1e6), int32_t(y1 * 1e6))};
    }
    // The settings have to reach the composer and writer before the placeholders are computed. The
    // result refers to variables inside the composer's parser, so a later run() can change what an
    // earlier reference shows.
    const DynamicConfig& run(const StartPlaceholderInputs& inputs = {}) {
        composer.config.apply_all(print.full(), true);
        composer.writer.configure_from_print(print.config());
        composer.writer.rebuild_extruders({0});
        composer.prepare_template_parser(print);
        composer.set_start_placeholders(print, inputs);
        return composer.templates.parser.own_variables();
    }
    // Reads what the latest run() left in the parser; the key must name a list of floats that it
    // has set.
    std::vector<double> floats(const char* key) {
        return composer.templates.parser.own_variables().option<ConfigOptionFloats>(key)->values;
    }
    std::string expand(const std::string& text) {
        return composer.templates.parser.evaluate_template(text);
    }

    TestPrint print;
    GCodeComposer composer;
};

TEST_F(StartPlaceholders, AdaptiveBedMesh) {
    struct Case {
        const char* name;
        double first_min, first_max, distance;
        std::vector<int32_t> probes;
        const char* algorithm;
    };
    // The probe count follows from the grown box and the distance, with at least 3 each way.
    // 100..120 grows to 95..125: 30 mm at a distance of 50 would need one probe and gets 3, while
    // at distance 1 it gets 30. 20..200 grows to 190 mm, and 190 / 40 = 4.75 gives 5. The 3 x 3
    // grid uses lagrange, the larger ones bicubic.
    const Case cases[] = {
        {"small first layer", 100, 120, 50, {3, 3}, "lagrange"},
        {"distance 0 counts as 1", 100, 120, 0, {30, 30}, "bicubic"},
        {"5 x 4 probes", 20, 200, 40, {5, 5}, "bicubic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        print.set("bed_mesh_min", "0x0");
        print.set("bed_mesh_max", "220x220");
        print.set("adaptive_bed_mesh_margin", "5");
        print.set("bed_mesh_probe_distance",
                  std::to_string(c.distance) + "x" + std::to_string(c.distance));
        set_first_layer(c.first_min, c.first_min, c.first_max, c.first_max);
        const DynamicConfig& v = run();
        // The box is the first layer plus the 5 mm margin, kept inside the mesh area of 0 to 220
        // mm.
        const double lo = std::max(0.0, c.first_min - 5), hi = std::min(220.0, c.first_max + 5);
        EXPECT_EQ(floats("adaptive_bed_mesh_min"), (std::vector<double>{lo, lo}));
        EXPECT_EQ(floats("adaptive_bed_mesh_max"), (std::vector<double>{hi, hi}));
        EXPECT_EQ(v.option<ConfigOptionInts>("bed_mesh_probe_count")->values, c.probes);
        EXPECT_EQ(v.option<ConfigOptionString>("bed_mesh_algo")->value, c.algorithm);
    }
    // 5 by 4 points.
    print.set("bed_mesh_probe_distance", "40x50");
    // Each axis has its own distance: 190 / 40 gives 5 probes in x, and 190 / 50 = 3.8 gives 4 in
    // y.
    set_first_layer(20, 20, 200, 200);
    EXPECT_EQ(run().option<ConfigOptionInts>("bed_mesh_probe_count")->values,
              (std::vector<int32_t>{5, 4}));
}

TEST_F(StartPlaceholders, ToolsTemperaturesAndBoxes) {
    // Four filaments, so that index 3 in used_extruders exists.
    print.set("filament_diameter", "1.75,1.75,1.75,1.75");
    print.set("printable_area", "0x0,250x0,250x250,0x250");
    print.set("curr_bed_type", "High Temp Plate");
    print.set("hot_plate_temp_initial_layer", "90,95");
    print.set("hot_plate_temp", "85,88");
    print.set("during_print_exhaust_fan_speed", "50,100");
    print.set_plate_name("plate A");
    StartPlaceholderInputs inputs;
    inputs.initial_extruder = 1;
    inputs.used_extruders = {1, 3};
    // A negative number of tool changes must come out as 0 in total_toolchanges.
    inputs.wipe_tower_tool_changes = -2;
    const DynamicConfig& v = run(inputs);
    const auto& used = v.option<ConfigOptionBools>("is_extruder_used")->values;
    // The list has a fixed length, whatever the number of filaments. Asserting it first keeps the
    // indexing below within bounds.
    ASSERT_EQ(used.size(), 255u);
    EXPECT_EQ(std::count(used.begin(), used.end(), 1), 2);
    EXPECT_TRUE(used[1] && used[3]);
    EXPECT_EQ(v.option<ConfigOptionInt>("total_toolchanges")->value, 0);
    // The single value belongs to the initial extruder, index 1 of "90,95".
    EXPECT_EQ(v.option<ConfigOptionInt>("bed_temperature_initial_layer_single")->value, 95);
    EXPECT_EQ(expand("{bed_temperature[1]} {first_layer_bed_temperature[0]}"), "88 90");
    // Percentages become values up to 255 with the fraction dropped: 50 % is 127.5 and gives 127.
    EXPECT_EQ(v.option<ConfigOptionInts>("during_print_exhaust_fan_speed_num")->values,
              (std::vector<int32_t>{127, 255}));
    EXPECT_EQ(expand("{plate_name} {print_bed_size[0]}"), "plate A 250");

    // A pressure-advance calibration occupies the bed less 25 mm on every side.
    Calib_Params calibration;
    calibration.mode = CalibMode(2);
    print.set_calib_params(calibration);
    // This test sets no first-layer hull; the box and its four corners come from the 250 mm bed,
    // 25 to 225 mm.
    run(inputs);
    EXPECT_EQ(floats("first_layer_print_min"), (std::vector<double>{25, 25}));
    EXPECT_EQ(floats("first_layer_print_max"), (std::vector<double>{225, 225}));
    EXPECT_EQ(composer.templates.parser.own_variables()
                  .option<ConfigOptionPoints>("first_layer_print_convex_hull")
                  ->values.size(),
              4u);
}

TEST_F(StartPlaceholders, OuterWallVolumetricSpeedFallsBackToTheNozzle) {
    print.set("nozzle_diameter", "0.4");
    print.set("outer_wall_line_width", "0");
    print.set("line_width", "0");
    print.set("layer_height", "0.2");
    print.set("outer_wall_speed", "100");
    print.set("filament_max_volumetric_speed", "50");
    const double area = (0.4 - 0.2 * 0.21460183660255172) * 0.2;
    EXPECT_NEAR(run().option<ConfigOptionFloat>("outer_wall_volumetric_speed")->value, area * 100,
                1e-4);
    // Now the limit is lower than the 7.14 the wall would need, so it is the result.
    print.set("filament_max_volumetric_speed", "2");
    EXPECT_DOUBLE_EQ(run().option<ConfigOptionFloat>("outer_wall_volumetric_speed")->value, 2);
}

TEST_F(StartPlaceholders, UnknownBedTypeNeverMeansZeroDegrees) {
    print.set("curr_bed_type", "Default Plate");
    print.set("cool_plate_temp_initial_layer", "45");
    // A bed type with no temperature setting of its own takes the cool plate's value.
    EXPECT_EQ(run().option<ConfigOptionInt>("bed_temperature_initial_layer_single")->value, 45);
}

TEST_F(StartPlaceholders, ObjectsAndTheirFirstLayerCentre) {
    // First-layer positions are given relative to the plate, so this origin is subtracted from
    // them.
    print.set_plate_origin(Vec3d(5, 0, 0));
    for (const char* name : {"bracket", "lid"}) {
        PrintObject* object = print.add_object(name, {0.2}, 2);
        // Without a brim the islands tell where the first layer lies.
        object->config().brim_type.value = btNoBrim;
        object->layers().front()->sliced_bboxes.emplace_back(Point(0, 0), Point(10000000, 4000000));
    }
    // The second object's first placement stands 40 mm further right.
    print.objects()[1]->instances().front().shift = Point(60000000, 20000000);
    // Two objects with two copies each make 4 instances, and the file name comes from the first
    // object.
    run();
    EXPECT_EQ(expand("{num_objects} {num_instances} {input_filename_base} {input_filename}"),
              "2 4 bracket bracket.gcode");
    // First layers 15..25 and 55..65 mm wide, 20..24 mm deep, less the plate's 5 mm.
    EXPECT_EQ(floats("first_layer_center_no_wipe_tower"), (std::vector<double>{40, 22}));
}

} // namespace
} // namespace Plyvex::export_test
