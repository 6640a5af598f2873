#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelConfig.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Print.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

// 10 mm boxes applied to a print with one filament; the settings start
// valid and each test breaks them.
struct PrintDrvValidation : ::testing::Test {
    Model model;
    DynamicPrintConfig full;
    Print print;

    PrintDrvValidation() {
        full.apply_all(PrintConfig(), true);
        full.apply_all(PrintObjectConfig(), true);
        full.apply_all(PrintRegionConfig(), true);
        set("filament_diameter", "1.75");
        set("nozzle_diameter", "0.4");
        set("filament_type", "PLA");
        set("enable_prime_tower", "0");
        set("layer_height", "0.2");
        set("initial_layer_print_height", "0.2");
        set("line_width", "0.42");
        set("printable_height", "100");
        set("use_relative_e_distances", "1");
        set("gcode_flavor", "marlin");
        set("before_layer_change_gcode", "G92 E0");
        set("layer_change_gcode", "");
        set("default_jerk", "0");
        set("default_acceleration", "0");
    }
    void set(const std::string& key, const std::string& value) {
        ASSERT_TRUE(full.set_from_text(key, value)) << key;
    }
    ModelObject* add_box(double x, double y = 0, double height = 10) {
        ModelObject* object = model.add_object();
        object->name = "box" + std::to_string(model.objects.size());
        object->add_volume(TriangleMesh(test::box({0, 0, 0}, {10, 10, float(height)})));
        object->add_instance()->transformation.set_offset({x, y, 0});
        return object;
    }
    ValidationResult validate(ValidationResult* warning = nullptr) {
        print.apply(model, full);
        return print.validate(warning);
    }
};

TEST_F(PrintDrvValidation, ChecksRunInOrder) {
    EXPECT_TRUE(validate().empty()); // no objects, no extruders: nothing to refuse
    add_box(0);
    EXPECT_TRUE(validate().empty()) << validate().message;

    // Each case breaks one more setting; the earliest check that fails decides.
    struct Case {
        const char* key;
        const char* value;
        std::string message;
        std::string opt_key;
    };
    const std::vector<Case> cases = {
        {"line_width", "0.2", "Too small line width", "line_width"},
        {"layer_height", "0.5", "Layer height cannot exceed nozzle diameter", "layer_height"},
        {"initial_layer_print_height", "0.6", "Layer height cannot exceed nozzle diameter",
         "initial_layer_print_height"},
        {"printable_height", "8", "The object box1 exceeds the maximum build volume height.", ""},
    };
    for (const Case& c : cases) {
        set(c.key, c.value);
        const ValidationResult result = validate();
        EXPECT_EQ(result.message, c.message) << c.key;
        EXPECT_EQ(result.opt_key, c.opt_key) << c.key;
    }

    // Regions that print nothing come before everything else.
    set("wall_loops", "0");
    set("sparse_infill_density", "0%");
    set("top_shell_layers", "0");
    set("bottom_shell_layers", "0");
    EXPECT_EQ(validate().message, "No extrusions under current settings.");
}

TEST_F(PrintDrvValidation, MixedTemperaturesAndSpiralVase) {
    ModelObject* box = add_box(0);
    set("filament_diameter", "1.75,1.75");
    set("filament_colour", "#FF0000,#00FF00");
    set("filament_type", "PLA;ABS");
    set("sparse_infill_filament", "2");
    ValidationResult result = validate();
    EXPECT_EQ(result.type, ValidationResultType::FilamentTemperatureMix);
    EXPECT_EQ(result.message.rfind("Can not print multiple filaments", 0), 0u);
    set("filament_type", "PLA;PETG");
    EXPECT_TRUE(validate().empty()) << validate().message;

    set("spiral_mode", "1");
    set("sparse_infill_filament", "1");
    EXPECT_TRUE(validate().empty()) << validate().message;
    box->add_instance()->transformation.set_offset({30, 0, 0});
    result = validate();
    EXPECT_EQ(result.opt_key, "spiral_mode");
    EXPECT_EQ(result.message, "Please select \"By object\" print sequence to print multiple "
                              "objects in spiral vase mode.");
}

TEST_F(PrintDrvValidation, ExtruderResetLines) {
    add_box(0);
    struct Case {
        bool relative;
        const char* before;
        const char* layer;
        std::string opt_key;
    };
    const Case cases[] = {
        {true, "", "", "before_layer_change_gcode"},
        {true, "", "G92 E0", ""},
        {true, "M83\n  g92e.0 ; reset\nG1 X1", "", ""},
        {false, "", "", ""},
        {false, "G92 E0", "", "before_layer_change_gcode"},
        {false, "", "G92 E0.000 ;comment", "layer_change_gcode"},
        {false, "", "G92 E0.5", ""},
        {false, "", "M400 G92 E0", ""},
    };
    for (const Case& c : cases) {
        set("use_relative_e_distances", c.relative ? "1" : "0");
        set("before_layer_change_gcode", c.before);
        set("layer_change_gcode", c.layer);
        const ValidationResult result = validate();
        EXPECT_EQ(result.opt_key, c.opt_key)
            << c.relative << " [" << c.before << "] [" << c.layer << "] " << result.message;
    }
    // A printer of the vendor is trusted with its own start lines.
    print.set_vendor_printer(true);
    set("use_relative_e_distances", "1");
    set("before_layer_change_gcode", "");
    set("curr_bed_type", "Cool Plate");
    set("cool_plate_temp", "0");
    const ValidationResult plate = validate();
    EXPECT_EQ(plate.type, ValidationResultType::PlateFilamentMismatch);
    EXPECT_EQ(plate.message, "Plate 1: Cool Plate does not support filament 1\n");
    EXPECT_EQ(plate.params, (std::vector<std::string>{"1", "Cool Plate", "1"}));
}

// Placements the printer cannot reach are refused before any layer is planned, naming
// the object; a part sunk below the bed does not count.
TEST_F(PrintDrvValidation, EveryPlacementMustFitTheBuildVolume) {
    const std::string area =
        "The object box1 does not fit the printable area of the bed: move it onto the bed or "
        "scale it down.";
    const std::string height = "The object box1 exceeds the maximum build volume height.";
    const struct {
        const char* name;
        Vec3d offset;
        Vec3d size; // of the 10 mm box, by scaling
        std::string message;
    } cases[] = {
        {"plate wider than the bed", {-52, -52, 0}, {30.4, 30.4, 0.5}, area},
        {"over the edge", {195, 20, 0}, {1, 1, 1}, area},
        {"off the bed", {500, 500, 0}, {1, 1, 1}, area},
        {"100 m tall", {20, 20, 0}, {1, 1, 10000}, height},
        {"scaled to 3e38 mm", {0, 0, 0}, {3e37, 3e37, 3e37}, area},
        {"sunk half below the bed", {20, 20, -5}, {1, 1, 1}, ""},
        {"on the bed", {20, 20, 0}, {1, 1, 1}, ""},
    };
    for (const auto& c : cases) {
        model.clear_objects();
        ModelObject* box = add_box(0);
        box->instances.front()->transformation.set_scaling_factor(c.size);
        box->instances.front()->transformation.set_offset(c.offset);
        const ValidationResult result = validate();
        EXPECT_EQ(result.message, c.message) << c.name;
        if (!c.message.empty()) {
            ASSERT_EQ(print.objects().size(), 1u);
            EXPECT_EQ(result.object, print.objects().front()) << c.name;
        }
    }
}

TEST_F(PrintDrvValidation, LayerHeightsOfZeroAreRefused) {
    add_box(20, 20);
    set("initial_layer_print_height", "0");
    EXPECT_EQ(validate().message, "The value 0 of initial_layer_print_height is out of range: it "
                                  "must be above 0");
    EXPECT_EQ(validate().opt_key, "initial_layer_print_height");
    set("initial_layer_print_height", "0.2");
    set("layer_height", "0");
    EXPECT_EQ(validate().message,
              "The value 0 of layer_height is out of range: it must be above 0");
    EXPECT_EQ(validate().opt_key, "layer_height");
}

// Values the option table does not allow fail with the option's name, at the print's
// level or set on one object.
TEST_F(PrintDrvValidation, ValuesOutsideTheOptionLimitsNameTheOption) {
    ModelObject* box = add_box(20, 20);
    set("sparse_infill_density", "1e9");
    ValidationResult result = validate();
    EXPECT_EQ(result.message, "The value 1000000000 of sparse_infill_density is out of range: it "
                              "must be between 0 and 100");
    EXPECT_EQ(result.opt_key, "sparse_infill_density");
    set("sparse_infill_density", "20%");
    ASSERT_TRUE(validate().empty()) << validate().message;

    ASSERT_TRUE(settings_set_option_text(&box->config, "sparse_infill_density", "-5%"));
    result = validate();
    EXPECT_EQ(
        result.message,
        "The value -5 of sparse_infill_density is out of range: it must be between 0 and 100");
    EXPECT_EQ(result.object, print.objects().front());
    ASSERT_TRUE(settings_set_option_text(&box->config, "sparse_infill_density", "100%"));
    EXPECT_TRUE(validate().empty()) << validate().message;

    full.option<ConfigOptionFloat>("travel_speed", true)->value =
        std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(validate().message, "The value of travel_speed is not a finite number");
}

TEST_F(PrintDrvValidation, MotionWarningsNameTheKey) {
    add_box(0);
    for (const char* key :
         {"outer_wall_jerk", "inner_wall_jerk", "infill_jerk", "top_surface_jerk",
          "initial_layer_jerk", "travel_jerk", "inner_wall_acceleration", "outer_wall_acceleration",
          "bridge_acceleration", "initial_layer_acceleration", "sparse_infill_acceleration",
          "internal_solid_infill_acceleration", "top_surface_acceleration", "travel_acceleration"})
        set(key, print_config_def().get(key)->min > 0 ? "2" : "0"); // low, within the limits
    set("machine_max_jerk_x", "10");
    set("machine_max_jerk_y", "8");
    set("machine_max_acceleration_extruding", "1000");
    set("machine_max_acceleration_travel", "1500");
    struct Case {
        std::vector<std::pair<const char*, const char*>> settings;
        std::string opt_key;
    };
    const Case cases[] = {
        {{}, ""},
        {{{"outer_wall_jerk", "1"}, {"inner_wall_jerk", "1"}}, "outer_wall_jerk"},
        {{{"inner_wall_jerk", "1"}}, "inner_wall_jerk"},
        {{{"default_jerk", "5"}, {"infill_jerk", "9"}}, "infill_jerk"},
        {{{"default_acceleration", "500"}, {"bridge_acceleration", "1200"}}, "bridge_acceleration"},
        {{{"default_acceleration", "500"}, {"travel_acceleration", "1200"}}, "travel_acceleration"},
    };
    for (const Case& c : cases) {
        DynamicPrintConfig saved = full;
        for (const auto& [key, value] : c.settings)
            set(key, value);
        ValidationResult warning;
        EXPECT_TRUE(validate(&warning).empty());
        EXPECT_EQ(warning.opt_key, c.opt_key) << c.opt_key;
        EXPECT_EQ(warning.message.empty(), c.opt_key.empty()) << c.opt_key;
        full = saved;
    }
}

// Boxes 10 mm wide printed one after the other.
struct PrintDrvClearance : PrintDrvValidation {
    PrintDrvClearance() {
        set("print_sequence", "by object");
        set("extruder_clearance_radius", "40");
        set("extruder_clearance_height_to_rod", "20");
        set("extruder_clearance_height_to_lid", "30");
    }
};

TEST_F(PrintDrvClearance, InstancesTooCloseAreJoinedAndOutlined) {
    ModelObject* box = add_box(0);
    box->add_instance()->transformation.set_offset({11, 0, 0});
    print.apply(model, full);
    Polygons outlines;
    ValidationResult result = print.check_sequential_clearance(&outlines, nullptr);
    EXPECT_EQ(result.message, "box1 is too close to others, and collisions may be caused.");
    EXPECT_EQ(result.object, print.model().objects.front());
    EXPECT_EQ(outlines.size(), 2u);

    // A third instance meets both: two messages, about no single object.
    box->add_instance()->transformation.set_offset({22, 0, 0});
    result = validate();
    EXPECT_EQ(result.type, ValidationResultType::SequentialClearance);
    EXPECT_EQ(result.message, "box1 is too close to others, and collisions may be caused.\n"
                              "box1 is too close to others, and collisions may be caused.");
    EXPECT_EQ(result.object, nullptr);
}

TEST_F(PrintDrvClearance, HeightLimitsAndPrintingOrder) {
    struct Case {
        double second_y;
        double first_height;
        bool too_tall;
    };
    // The first object is followed by the second: the rod limits it while
    // the second lies beside it in Y, else the lid. Exactly at the limit passes.
    const Case cases[] = {{0, 20, false}, {0, 21, true}, {200, 30, false}, {200, 31, true}};
    for (const Case& c : cases) {
        model.clear_objects();
        add_box(0, 0, c.first_height);
        add_box(100, c.second_y, 10);
        print.apply(model, full);
        std::vector<std::pair<Polygon, float>> heights;
        const ValidationResult result = print.check_sequential_clearance(nullptr, &heights);
        EXPECT_EQ(!result.empty(), c.too_tall) << c.second_y << " " << c.first_height;
        if (c.too_tall) {
            EXPECT_EQ(result.message, "box1 is too tall, and collisions will be caused.");
            ASSERT_EQ(heights.size(), 1u);
        }
        EXPECT_EQ(print.model().objects[0]->instances[0]->arrange_order, 1);
        EXPECT_EQ(print.model().objects[1]->instances[0]->arrange_order, 2);
    }
}

TEST_F(PrintDrvClearance, ExclusionAreaAndWipeTowerWhenPrintingByLayer) {
    set("print_sequence", "by layer");
    // Six points: one square, the rest ignored.
    set("bed_exclude_area", "0x0,20x0,20x20,0x20,50x50,60x60");
    add_box(100);
    ModelObject* inside = add_box(5);
    add_box(150);
    print.apply(model, full);
    ValidationResult warning;
    ValidationResult result = print.check_layer_clearance(&warning);
    EXPECT_EQ(result.message, inside->name + " is too close to exclusion area, there may be "
                                             "collisions when printing.\n");

    // A smooth timelapse gives even one filament a tower (45 mm³ over 20 mm:
    // 11.25 mm deep), standing on the first box.
    model.delete_object(inside);
    print.apply(model, full);
    print.config().bed_exclude_area.values.clear();
    print.config().purge_in_prime_tower.value = false;
    print.config().enable_prime_tower.value = true;
    print.config().timelapse_type.value = tlSmooth;
    print.config().wipe_tower_x.values = {100};
    print.config().wipe_tower_y.values = {0};
    print.config().prime_tower_width.value = 20;
    print.config().prime_volume.value = 45;
    warning = ValidationResult();
    EXPECT_TRUE(print.check_layer_clearance(&warning).empty());
    EXPECT_EQ(warning.message, "Prime Tower is too close to others, and collisions may be "
                               "caused.\n");
    // Without a warning record only the exclusion area counts.
    EXPECT_TRUE(print.check_layer_clearance(nullptr).empty());
    print.config().wipe_tower_x.values = {300};
    warning = ValidationResult();
    EXPECT_TRUE(print.check_layer_clearance(&warning).empty());
    EXPECT_TRUE(warning.empty());
}

// Without an exclusion area the outlines still meet another object's or the tower's.
TEST_F(PrintDrvClearance, ObjectsMeetEachOtherAndTheTowerWithoutAnExclusionArea) {
    set("print_sequence", "by layer");
    struct Case {
        std::vector<double> boxes_x;
        bool tower;
        const char* warning;
    };
    const Case cases[] = {
        {{0}, false, ""},
        {{0, 5}, false, "box2 is too close to others, there may be collisions when printing.\n"},
        {{0, 50}, false, ""},
        {{100}, true, "Prime Tower is too close to others, and collisions may be caused.\n"},
        {{200}, true, ""},
    };
    for (const Case& c : cases) {
        model.clear_objects();
        for (const double x : c.boxes_x)
            add_box(x);
        print.apply(model, full);
        print.config().purge_in_prime_tower.value = false;
        print.config().enable_prime_tower.value = c.tower;
        print.config().timelapse_type.value = tlSmooth;
        print.config().wipe_tower_x.values = {100};
        print.config().wipe_tower_y.values = {0};
        print.config().prime_tower_width.value = 20;
        print.config().prime_volume.value = 45;
        ValidationResult warning;
        EXPECT_TRUE(print.check_layer_clearance(&warning).empty()) << c.warning;
        EXPECT_EQ(warning.message, c.warning);
    }
}

} // namespace
} // namespace Plyvex
