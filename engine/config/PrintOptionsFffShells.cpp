// Fused-filament options: bed temperatures per plate, shells, gap fill, bridges, walls on
// top and first layers, overhangs, brim, profile compatibility, print order, fans and end G-code.

#include "engine/config/PrintConfigDefinition.hpp"

#include "engine/config/PrintOptionTableHelpers.hpp"

namespace Plyvex {

void PrintConfigDefinition::init_fff_bed_shell_and_bridge_options() {
    ConfigOptionDefinition* def = nullptr;

    def = add("reduce_crossing_wall", coBool);
    def->label = "Avoid crossing wall";
    def->category = "Quality";
    def->tooltip = "Travel moves take a detour instead of crossing walls.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("max_travel_detour_distance", coFloatOrPercent);
    def->label = "Avoid crossing wall - Max detour length";
    def->category = "Quality";
    def->tooltip = "A detour longer than this is not made; absolute, or a percentage of the direct "
                   "travel path; 0 switches the limit off.";
    def->side_text = "mm or %";
    def->min = 0;
    def->absolute_max = 1000;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(0, false));

    def = add("cool_plate_temp", coInts);
    def->label = "Other layers";
    def->full_label = "Bed temperature";
    def->tooltip = "0 means the filament cannot be printed on this plate.";
    def->side_text = "°C";
    def->min = 0;
    def->max = 300;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{35});

    def = add("eng_plate_temp", coInts);
    def->label = "Other layers";
    def->full_label = "Bed temperature";
    def->tooltip = "0 means the filament cannot be printed on this plate.";
    def->side_text = "°C";
    def->min = 0;
    def->max = 300;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{45});

    def = add("hot_plate_temp", coInts);
    def->label = "Other layers";
    def->full_label = "Bed temperature";
    def->tooltip = "0 means the filament cannot be printed on this plate.";
    def->side_text = "°C";
    def->min = 0;
    def->max = 300;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{45});

    def = add("textured_plate_temp", coInts);
    def->label = "Other layers";
    def->full_label = "Bed temperature";
    def->tooltip = "0 means the filament cannot be printed on this plate.";
    def->side_text = "°C";
    def->min = 0;
    def->max = 300;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{45});

    def = add("cool_plate_temp_initial_layer", coInts);
    def->label = "Initial layer";
    def->full_label = "Initial layer bed temperature";
    def->tooltip =
        "First-layer bed temperature; 0 means the filament cannot be printed on this plate.";
    def->side_text = "°C";
    def->min = 0;
    def->max = 120;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{35});

    def = add("eng_plate_temp_initial_layer", coInts);
    def->label = "Initial layer";
    def->full_label = "Initial layer bed temperature";
    def->tooltip =
        "First-layer bed temperature; 0 means the filament cannot be printed on this plate.";
    def->side_text = "°C";
    def->min = 0;
    def->max = 300;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{45});

    def = add("hot_plate_temp_initial_layer", coInts);
    def->label = "Initial layer";
    def->full_label = "Initial layer bed temperature";
    def->tooltip =
        "First-layer bed temperature; 0 means the filament cannot be printed on this plate.";
    def->side_text = "°C";
    def->max = 300;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{45});

    def = add("textured_plate_temp_initial_layer", coInts);
    def->label = "Initial layer";
    def->full_label = "Initial layer bed temperature";
    def->tooltip =
        "First-layer bed temperature; 0 means the filament cannot be printed on this plate.";
    def->side_text = "°C";
    def->min = 0;
    def->max = 300;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{45});

    def = add("curr_bed_type", coEnum);
    def->label = "Bed type";
    def->tooltip = "Bed types the printer supports.";
    def->mode = 0;
    def->enum_keys_map = &enum_keys_map_of(BedType{});
    def->enum_values = {"Cool Plate", "Engineering Plate", "High Temp Plate", "Textured PEI Plate"};
    def->enum_labels = {"Cool Plate", "Engineering Plate", "Smooth PEI Plate / High Temp Plate",
                        "Textured PEI Plate"};
    def->set_default_value(enum_default<BedType>("Cool Plate"));

    def = add("first_layer_print_sequence", coInts);
    def->label = "First layer print sequence";
    def->min = 0;
    def->max = 16;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{0});

    def = add("first_layer_sequence_choice", coEnum);
    def->label = "First layer filament sequence";
    def->category = "Quality";
    def->mode = 0;
    def->enum_keys_map = &enum_keys_map_of(FirstLayerSeq{});
    def->enum_values = {"Auto", "Customize"};
    def->enum_labels = {"Auto", "Customize"};
    def->set_default_value(enum_default<FirstLayerSeq>("Auto"));

    def = add("before_layer_change_gcode", coString);
    def->label = "Before layer change G-code";
    def->tooltip = "Inserted at every layer change, before the Z lift.";
    def->multiline = true;
    def->full_width = true;
    def->height = 5;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("bottom_shell_layers", coInt);
    def->label = "Bottom shell layers";
    def->category = "Strength";
    def->tooltip = "Number of solid bottom layers including the bottom surface layer; raised while "
                   "slicing when the thickness they give is below bottom_shell_thickness.";
    def->min = 0;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInt(3));

    def = add("bottom_shell_thickness", coFloat);
    def->label = "Bottom shell thickness";
    def->category = "Strength";
    def->tooltip = "Bottom solid layers are added while slicing until their thickness reaches this "
                   "value; 0 disables it, so that bottom_shell_layers alone decides.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("gap_fill_target", coEnum);
    def->label = "Apply gap fill";
    def->category = "Strength";
    def->tooltip =
        "Everywhere: top, bottom and internal solid surfaces; topbottom: top and bottom surfaces "
        "only; nowhere: no gap fill; the shortest gap filled is set by filter_out_gap_fill.";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(GapFillTarget{});
    def->enum_values = {"everywhere", "topbottom", "nowhere"};
    def->enum_labels = {"Everywhere", "Top and bottom surfaces", "Nowhere"};
    def->set_default_value(enum_default<GapFillTarget>("everywhere"));

    def = add("enable_overhang_bridge_fan", coBools);
    def->label = "Force cooling for overhang and bridge";
    def->tooltip = "Allows the overhang and bridge fan speed for this filament.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBools{true});

    def = add("overhang_fan_speed", coInts);
    def->label = "Fan speed for overhang";
    def->tooltip = "Part-cooling fan speed forced while printing bridges and overhang walls beyond "
                   "overhang_fan_threshold.";
    def->side_text = "%";
    def->min = 0;
    def->max = 100;
    def->mode = 1;
    def->set_default_value(new ConfigOptionInts{100});

    def = add("overhang_fan_threshold", coEnums);
    def->label = "Cooling overhang threshold";
    def->tooltip = "Overhang degree (share of the line width without support below) from which "
                   "overhang_fan_speed is forced; \"0%\" forces it on every outer wall.";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(OverhangFanThreshold{});
    def->enum_values = {"0%", "10%", "25%", "50%", "75%", "95%"};
    def->enum_labels = {"0%", "10%", "25%", "50%", "75%", "95%"};
    def->set_default_value(new ConfigOptionEnumsGeneric{5});

    def = add("bridge_angle", coFloat);
    def->label = "Bridge infill direction";
    def->category = "Strength";
    def->tooltip = "0 computes the bridging angle automatically; any other value is used for "
                   "external bridges; 180 stands for the angle 0.";
    def->side_text = "°";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("bridge_density", coPercent);
    def->label = "Bridge density";
    def->category = "Strength";
    def->tooltip = "Density of external bridges; 100% is a solid bridge.";
    def->side_text = "%";
    def->min = 10;
    def->max = 100;
    def->mode = 1;
    def->set_default_value(new ConfigOptionPercent(100));

    def = add("bridge_flow", coFloat);
    def->label = "Bridge flow ratio";
    def->category = "Quality";
    def->tooltip = "Flow multiplier for bridges.";
    def->min = 0;
    def->max = 2;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("internal_bridge_flow", coFloat);
    def->label = "Internal bridge flow ratio";
    def->category = "Quality";
    def->tooltip =
        "Flow multiplier of the internal bridge layer, the first layer over sparse infill.";
    def->min = 0;
    def->max = 2;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("top_solid_infill_flow_ratio", coFloat);
    def->label = "Top surface flow ratio";
    def->category = "Advanced";
    def->tooltip = "Flow multiplier for top solid infill.";
    def->min = 0;
    def->max = 2;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("bottom_solid_infill_flow_ratio", coFloat);
    def->label = "Bottom surface flow ratio";
    def->category = "Advanced";
    def->tooltip = "Flow multiplier for bottom solid infill.";
    def->min = 0;
    def->max = 2;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("precise_outer_wall", coBool);
    def->label = "Precise wall";
    def->category = "Quality";
    def->tooltip = "Adjusts the outer wall spacing; takes effect only with wall_sequence \"inner "
                   "wall/outer wall\".";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("only_one_wall_top", coBool);
    def->label = "Only one wall on top surfaces";
    def->category = "Quality";
    def->tooltip = "Flat top surfaces get only one wall.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("min_width_top_surface", coFloatOrPercent);
    def->label = "One wall threshold";
    def->category = "Quality";
    def->tooltip =
        "Where a top surface is partly covered by the layer above, parts narrower than this are "
        "not treated as top surface for only_one_wall_top; 0 switches this off.";
    def->side_text = "mm or %";
    def->ratio_over = "inner_wall_line_width";
    def->min = 0;
    def->absolute_max = 15;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(300, true));

    def = add("only_one_wall_first_layer", coBool);
    def->label = "Only one wall on first layer";
    def->category = "Quality";
    def->tooltip = "The first layer gets only one wall.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("extra_perimeters_on_overhangs", coBool);
    def->label = "Extra perimeters on overhangs";
    def->category = "Quality";
    def->tooltip =
        "Adds perimeter paths over steep overhangs and where bridges cannot be anchored.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("overhang_reverse", coBool);
    def->label = "Reverse on odd";
    def->full_label = "Overhang reversal";
    def->category = "Quality";
    def->tooltip = "Perimeters with a part over an overhang are extruded in the reverse direction "
                   "on odd layers.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("overhang_reverse_internal_only", coBool);
    def->label = "Reverse only internal perimeters";
    def->category = "Quality";
    def->tooltip = "The reversal applies to internal perimeters only.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("counterbore_hole_bridging", coEnum);
    def->label = "Bridge counterbore holes";
    def->category = "Quality";
    def->tooltip = "None: no bridge; partiallybridge: only part of the unsupported area is "
                   "bridged; sacrificiallayer: a full sacrificial bridge layer is printed.";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(CounterboreHoleBridgingOption{});
    def->enum_values = {"none", "partiallybridge", "sacrificiallayer"};
    def->enum_labels = {"None", "Partially bridged", "Sacrificial layer"};
    def->set_default_value(enum_default<CounterboreHoleBridgingOption>("none"));

    def = add("overhang_reverse_threshold", coFloatOrPercent);
    def->label = "Reverse threshold";
    def->full_label = "Overhang reversal threshold";
    def->category = "Quality";
    def->tooltip = "Overhang width from which the reversal applies (mm, or percentage of the line "
                   "width); 0 reverses on every odd layer regardless of overhang.";
    def->side_text = "mm or %";
    def->ratio_over = "line_width";
    def->min = 0;
    def->absolute_max = 20;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(50, true));

    def = add("overhang_speed_classic", coBool);
    def->label = "Classic mode";
    def->category = "Speed";
    def->tooltip = "Overhang slow-down in classic mode.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("enable_overhang_speed", coBool);
    def->label = "Slow down for overhang";
    def->category = "Speed";
    def->tooltip = "Slows printing by overhang degree, using the four overhang speed ranges below.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("slowdown_for_curled_perimeters", coBool);
    def->label = "Slow down for curled perimeters";
    def->category = "Speed";
    def->tooltip = "Slows printing where perimeters may curl up.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("overhang_1_4_speed", coFloatOrPercent);
    def->label = "(10%, 25%)";
    def->category = "Speed";
    def->tooltip = "Speed for overhang degrees in the range of the label.";
    def->side_text = "mm/s or %";
    def->ratio_over = "outer_wall_speed";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(0, false));

    def = add("overhang_2_4_speed", coFloatOrPercent);
    def->label = "[25%, 50%)";
    def->category = "Speed";
    def->tooltip = "Speed for overhang degrees in the range of the label.";
    def->side_text = "mm/s or %";
    def->ratio_over = "outer_wall_speed";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(0, false));

    def = add("overhang_3_4_speed", coFloatOrPercent);
    def->label = "[50%, 75%)";
    def->category = "Speed";
    def->tooltip = "Speed for overhang degrees in the range of the label.";
    def->side_text = "mm/s or %";
    def->ratio_over = "outer_wall_speed";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(0, false));

    def = add("overhang_4_4_speed", coFloatOrPercent);
    def->label = "[75%, 100%)";
    def->category = "Speed";
    def->tooltip = "Speed for overhang degrees in the range of the label.";
    def->side_text = "mm/s or %";
    def->ratio_over = "outer_wall_speed";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(0, false));

    def = add("bridge_speed", coFloat);
    def->label = "External";
    def->category = "Speed";
    def->tooltip = "Speed of bridges and of fully overhanging walls.";
    def->side_text = "mm/s";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(25));

    def = add("internal_bridge_speed", coFloatOrPercent);
    def->label = "Internal";
    def->category = "Speed";
    def->tooltip = "Speed of internal bridges.";
    def->side_text = "mm/s or %";
    def->ratio_over = "bridge_speed";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(150, true));

    def = add("brim_width", coFloat);
    def->label = "Brim width";
    def->category = "Support";
    def->tooltip = "Distance from the model to the outermost brim line.";
    def->side_text = "mm";
    def->min = 0;
    def->max = 100;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("brim_type", coEnum);
    def->label = "Brim type";
    def->category = "Support";
    def->tooltip = "Auto_brim analyses the model and computes the brim width.";
    def->mode = 0;
    def->enum_keys_map = &enum_keys_map_of(BrimType{});
    def->enum_values = {"auto_brim",  "brim_ears",       "outer_only",
                        "inner_only", "outer_and_inner", "no_brim"};
    def->enum_labels = {
        "Auto",   "Mouse ear", "Outer brim only", "Inner brim only", "Outer and inner brim",
        "No-brim"};
    def->set_default_value(enum_default<BrimType>("auto_brim"));

    def = add("brim_object_gap", coFloat);
    def->label = "Brim-object gap";
    def->category = "Support";
    def->tooltip = "Gap between the innermost brim line and the object.";
    def->side_text = "mm";
    def->min = 0;
    def->max = 2;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("brim_ears", coBool);
    def->label = "Brim ears";
    def->category = "Support";
    def->tooltip = "Brim only under the sharp corners of the model.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("brim_ears_max_angle", coFloat);
    def->label = "Brim ear max angle";
    def->category = "Support";
    def->tooltip = "Largest corner angle that gets a brim ear; 0 makes no brim; about 180 gives a "
                   "brim everywhere except straight sections.";
    def->side_text = "°";
    def->min = 0;
    def->max = 180;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(125));

    def = add("brim_ears_detection_length", coFloat);
    def->label = "Brim ear detection radius";
    def->category = "Support";
    def->tooltip = "Minimum deviation length used to simplify the outline before sharp corners are "
                   "detected; 0 switches the simplification off.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("compatible_printers", coStrings);
    def->label = "Compatible machine";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 2;
    def->set_default_value(new ConfigOptionStrings());

    def = add("upward_compatible_machine", coStrings);
    def->label = "upward compatible machine";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 2;
    def->set_default_value(new ConfigOptionStrings());

    def = add("compatible_printers_condition", coString);
    def->label = "Compatible machine condition";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 2;
    def->set_default_value(new ConfigOptionString());

    def = add("compatible_prints", coStrings);
    def->label = "Compatible process profiles";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 2;
    def->set_default_value(new ConfigOptionStrings());

    def = add("compatible_prints_condition", coString);
    def->label = "Compatible process profiles condition";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 2;
    def->set_default_value(new ConfigOptionString());

    def = add("compatible_machine_expression_group", coStrings);
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 0;
    def->set_default_value(new ConfigOptionStrings());

    def = add("compatible_process_expression_group", coStrings);
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 0;
    def->set_default_value(new ConfigOptionStrings());

    def = add("different_settings_to_system", coStrings);
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 0;
    def->set_default_value(new ConfigOptionStrings());

    def = add("print_compatible_printers", coStrings);
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 0;
    def->set_default_value(new ConfigOptionStrings());

    def = add("print_sequence", coEnum);
    def->label = "Print sequence";
    def->tooltip = "Layer by layer, or object by object.";
    def->mode = 0;
    def->enum_keys_map = &enum_keys_map_of(PrintSequence{});
    def->enum_values = {"by layer", "by object"};
    def->enum_labels = {"By layer", "By object"};
    def->set_default_value(enum_default<PrintSequence>("by layer"));

    def = add("print_order", coEnum);
    def->label = "Intra-layer order";
    def->tooltip = "Order within one layer: default, or the order of the object list.";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(PrintOrder{});
    def->enum_values = {"default", "as_obj_list"};
    def->enum_labels = {"Default", "As object list"};
    def->set_default_value(enum_default<PrintOrder>("default"));

    def = add("slow_down_for_layer_cooling", coBools);
    def->label = "Slow printing down for better layer cooling";
    def->tooltip = "Slows printing so that a layer takes at least the layer-time threshold of the "
                   "cooling settings.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBools{true});

    def = add("default_acceleration", coFloat);
    def->label = "Normal printing";
    def->tooltip = "Acceleration of printing and travel except on the initial layer.";
    def->side_text = "mm/s²";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(500));

    def = add("default_filament_profile", coStrings);
    def->label = "Default filament profile";
    def->tooltip = "Filament profile selected when switching to this machine profile.";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 0;
    def->set_default_value(new ConfigOptionStrings());

    def = add("default_print_profile", coString);
    def->label = "Default process profile";
    def->tooltip = "Process profile selected when switching to this machine profile.";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 0;
    def->set_default_value(new ConfigOptionString());

    def = add("activate_air_filtration", coBools);
    def->label = "Activate air filtration";
    def->tooltip =
        "Switches air filtration on while printing this filament (G-code \"M106 P3 S(0-255)\").";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBools{false});

    def = add("during_print_exhaust_fan_speed", coInts);
    def->label = "Fan speed";
    def->tooltip =
        "Exhaust fan speed during printing; replaces the speed in the filament's custom G-code.";
    def->side_text = "%";
    def->min = 0;
    def->max = 100;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{60});

    def = add("complete_print_exhaust_fan_speed", coInts);
    def->label = "Fan speed";
    def->tooltip = "Exhaust fan speed after printing completes.";
    def->side_text = "%";
    def->min = 0;
    def->max = 100;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{80});

    def = add("close_fan_the_first_x_layers", coInts);
    def->label = "No cooling for the first";
    def->tooltip = "All cooling fans stay off for this many first layers.";
    def->side_text = "layers";
    def->min = 0;
    def->max = 1000;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{1});

    def = add("bridge_no_support", coBool);
    def->label = "Don't support bridges";
    def->category = "Support";
    def->tooltip = "Bridge areas are not supported as a whole.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("thick_bridges", coBool);
    def->label = "Thick bridges";
    def->category = "Quality";
    def->tooltip = "Thicker bridges: more reliable over longer spans.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("thick_internal_bridges", coBool);
    def->label = "Thick internal bridges";
    def->category = "Quality";
    def->tooltip = "Thick internal bridges.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("dont_filter_internal_bridges", coEnum);
    def->label = "Don't filter out small internal bridges (beta)";
    def->category = "Quality";
    def->tooltip =
        "Disabled: small internal bridges are filtered out and internal solid infill is printed "
        "directly over sparse infill; limited: internal bridges only on heavily slanted surfaces; "
        "nofilter: internal bridges over every potential internal overhang.";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(InternalBridgeFilter{});
    def->enum_values = {"disabled", "limited", "nofilter"};
    def->enum_labels = {"Disabled", "Limited filtering", "No filtering"};
    def->set_default_value(enum_default<InternalBridgeFilter>("disabled"));

    def = add("max_bridge_length", coFloat);
    def->label = "Max bridge length";
    def->category = "Support";
    def->tooltip = "Bridges up to this length need no support; 0 supports every bridge.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(10));

    def = add("machine_end_gcode", coString);
    def->label = "End G-code";
    def->tooltip = "End G-code of the whole print.";
    def->multiline = true;
    def->full_width = true;
    def->height = 12;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString(
        "M104 S0 ; turn off temperature\nG28 X0  ; home X axis\nM84     ; disable motors\n"));

    def = add("printing_by_object_gcode", coString);
    def->label = "Between Object Gcode";
    def->tooltip = "Inserted between objects, only when printing object by object.";
    def->multiline = true;
    def->full_width = true;
    def->height = 12;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("filament_end_gcode", coStrings);
    def->label = "End G-code";
    def->tooltip = "End G-code when the printing with this filament ends.";
    def->multiline = true;
    def->full_width = true;
    def->height = 120;
    def->mode = 1;
    def->set_default_value(new ConfigOptionStrings{" "});
}

} // namespace Plyvex
