#include "engine/config/PrintConfigDefinition.hpp"
#include "engine/config/PrintOptionTableHelpers.hpp"

namespace Plyvex {

// Resin printer, material and print options. Their user-interface texts are
// placeholders: the host shows its own for resin printers.
void PrintConfigDefinition::init_sla_options() {
    ConfigOptionDefinition* def = nullptr;

    def = add("display_width", coFloat);
    def->label = " ";
    def->tooltip = " ";
    def->min = 1;
    def->set_default_value(new ConfigOptionFloat(120));

    def = add("display_height", coFloat);
    def->label = " ";
    def->tooltip = " ";
    def->min = 1;
    def->set_default_value(new ConfigOptionFloat(68));

    def = add("display_pixels_x", coInt);
    def->label = "X";
    def->full_label = " ";
    def->tooltip = " ";
    def->min = 100;
    def->set_default_value(new ConfigOptionInt(2560));

    def = add("display_pixels_y", coInt);
    def->label = "Y";
    def->tooltip = " ";
    def->min = 100;
    def->set_default_value(new ConfigOptionInt(1440));

    def = add("display_mirror_x", coBool);
    def->label = " ";
    def->full_label = " ";
    def->tooltip = " ";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("display_mirror_y", coBool);
    def->label = " ";
    def->full_label = " ";
    def->tooltip = " ";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("display_orientation", coEnum);
    def->label = " ";
    def->tooltip = " ";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(SLADisplayOrientation{});
    def->enum_values = {"landscape", "portrait"};
    def->enum_labels = {" ", " "};
    def->set_default_value(enum_default<SLADisplayOrientation>("portrait"));

    def = add("fast_tilt_time", coFloat);
    def->label = " ";
    def->full_label = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(5));

    def = add("slow_tilt_time", coFloat);
    def->label = " ";
    def->full_label = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(8));

    def = add("area_fill", coFloat);
    def->label = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(50));

    def = add("relative_correction", coFloats);
    def->label = " ";
    def->full_label = " ";
    def->tooltip = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{1., 1.});

    def = add("relative_correction_x", coFloat);
    def->label = " ";
    def->full_label = " ";
    def->tooltip = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("relative_correction_y", coFloat);
    def->label = " ";
    def->full_label = " ";
    def->tooltip = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("relative_correction_z", coFloat);
    def->label = " ";
    def->full_label = " ";
    def->tooltip = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("absolute_correction", coFloat);
    def->label = " ";
    def->full_label = " ";
    def->tooltip = " ";
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("elefant_foot_min_width", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0.2));

    def = add("gamma_correction", coFloat);
    def->label = " ";
    def->full_label = " ";
    def->tooltip = " ";
    def->min = 0;
    def->max = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("material_colour", coString);
    def->label = " ";
    def->tooltip = " ";
    def->widget_type = 3;
    def->set_default_value(new ConfigOptionString("#29B2B2"));

    def = add("material_type", coString);
    def->label = " ";
    def->tooltip = " ";
    def->enum_values = {"Tough", "Flexible", "Casting", "Dental", "Heat-resistant"};
    def->widget_type = 2;
    def->widget_flags = "show_value";
    def->set_default_value(new ConfigOptionString("Tough"));

    def = add("initial_layer_height", coFloat);
    def->label = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->set_default_value(new ConfigOptionFloat(0.3));

    def = add("bottle_volume", coFloat);
    def->label = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 50;
    def->set_default_value(new ConfigOptionFloat(1000));

    def = add("bottle_weight", coFloat);
    def->label = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("material_density", coFloat);
    def->label = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("bottle_cost", coFloat);
    def->label = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("faded_layers", coInt);
    def->label = " ";
    def->tooltip = " ";
    def->min = 3;
    def->max = 20;
    def->mode = 1;
    def->set_default_value(new ConfigOptionInt(10));

    def = add("min_exposure_time", coFloat);
    def->label = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("max_exposure_time", coFloat);
    def->label = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(100));

    def = add("exposure_time", coFloat);
    def->label = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->set_default_value(new ConfigOptionFloat(10));

    def = add("min_initial_exposure_time", coFloat);
    def->label = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("max_initial_exposure_time", coFloat);
    def->label = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(150));

    def = add("initial_exposure_time", coFloat);
    def->label = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->set_default_value(new ConfigOptionFloat(15));

    def = add("material_correction", coFloats);
    def->full_label = " ";
    def->tooltip = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{1., 1., 1.});

    def = add("material_correction_x", coFloat);
    def->full_label = " ";
    def->tooltip = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("material_correction_y", coFloat);
    def->full_label = " ";
    def->tooltip = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("material_correction_z", coFloat);
    def->full_label = " ";
    def->tooltip = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("material_vendor", coString);
    def->cli = ConfigOptionDefinition::nocli;
    def->set_default_value(new ConfigOptionString(""));

    def = add("default_sla_material_profile", coString);
    def->label = " ";
    def->tooltip = " ";
    def->cli = ConfigOptionDefinition::nocli;
    def->set_default_value(new ConfigOptionString(""));

    def = add("sla_material_settings_id", coString);
    def->cli = ConfigOptionDefinition::nocli;
    def->set_default_value(new ConfigOptionString(""));

    def = add("default_sla_print_profile", coString);
    def->label = " ";
    def->tooltip = " ";
    def->cli = ConfigOptionDefinition::nocli;
    def->set_default_value(new ConfigOptionString(""));

    def = add("sla_print_settings_id", coString);
    def->cli = ConfigOptionDefinition::nocli;
    def->set_default_value(new ConfigOptionString(""));

    def = add("supports_enable", coBool);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->set_default_value(new ConfigOptionBool(true));

    def = add("support_head_front_diameter", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0.4));

    def = add("support_head_penetration", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0.2));

    def = add("support_head_width", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->max = 20;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("support_pillar_diameter", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->max = 15;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("support_small_pillar_diameter_percent", coPercent);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 1;
    def->max = 100;
    def->mode = 1;
    def->set_default_value(new ConfigOptionPercent(50));

    def = add("support_max_bridges_on_pillar", coInt);
    def->label = " ";
    def->tooltip = " ";
    def->min = 0;
    def->max = 50;
    def->mode = 1;
    def->set_default_value(new ConfigOptionInt(3));

    def = add("support_pillar_connection_mode", coEnum);
    def->label = " ";
    def->tooltip = " ";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(SLAPillarConnectionMode{});
    def->enum_values = {"zigzag", "cross", "dynamic"};
    def->enum_labels = {" ", " ", " "};
    def->set_default_value(enum_default<SLAPillarConnectionMode>("dynamic"));

    def = add("support_buildplate_only", coBool);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->set_default_value(new ConfigOptionBool(false));

    def = add("support_pillar_widening_factor", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->min = 0;
    def->max = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("support_base_diameter", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->max = 30;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(4));

    def = add("support_base_height", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("support_base_safety_distance", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->max = 10;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("support_critical_angle", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->max = 90;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(45));

    def = add("support_max_bridge_length", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(15));

    def = add("support_max_pillar_link_distance", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(10));

    def = add("support_object_elevation", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->max = 150;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(5));

    def = add("support_points_density_relative", coInt);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->set_default_value(new ConfigOptionInt(100));

    def = add("support_points_minimal_distance", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = "mm";
    def->min = 0;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("pad_enable", coBool);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->set_default_value(new ConfigOptionBool(true));

    def = add("pad_wall_thickness", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->max = 30;
    def->set_default_value(new ConfigOptionFloat(2));

    def = add("pad_wall_height", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->max = 30;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("pad_brim_size", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->max = 30;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1.6));

    def = add("pad_max_merge_distance", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(50));

    def = add("pad_wall_slope", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 45;
    def->max = 90;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(90));

    def = add("pad_around_object", coBool);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->set_default_value(new ConfigOptionBool(false));

    def = add("pad_around_object_everywhere", coBool);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->set_default_value(new ConfigOptionBool(false));

    def = add("pad_object_gap", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->max = 10;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("pad_object_connector_stride", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(10));

    def = add("pad_object_connector_width", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0.5));

    def = add("pad_object_connector_penetration", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0.3));

    def = add("hollowing_enable", coBool);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->set_default_value(new ConfigOptionBool(false));

    def = add("hollowing_min_thickness", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = " ";
    def->min = 1;
    def->max = 10;
    def->set_default_value(new ConfigOptionFloat(3));

    def = add("hollowing_quality", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->min = 0;
    def->max = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0.5));

    def = add("hollowing_closing_distance", coFloat);
    def->label = " ";
    def->category = " ";
    def->tooltip = " ";
    def->side_text = "mm";
    def->min = 0;
    def->max = 10;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(2));

    def = add("material_print_speed", coEnum);
    def->label = " ";
    def->tooltip = " ";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(SLAMaterialSpeed{});
    def->enum_values = {"slow", "fast"};
    def->enum_labels = {" ", " "};
    def->set_default_value(enum_default<SLAMaterialSpeed>("fast"));
}

} // namespace Plyvex
