// Fused-filament options: accelerations and jerks, initial layer, fan ramps, fuzzy skin,
// machine capabilities, G-code switches, ironing and custom G-code texts.

#include "engine/config/PrintConfigDefinition.hpp"

#include "engine/config/PrintOptionTableHelpers.hpp"

namespace Plyvex {

// Adds the definitions for motion limits, first-layer settings, fan timing, fuzzy skin, ironing
// and custom G-code texts to the option table. Each block passes a key and a value type to add,
// keeps the returned pointer in def and fills that entry through it, ending with the default
// value. Because the next add overwrites def, a field line moved across an add call would silently
// change a different option. Options refer to each other by key text, as in ratio_over, and not by
// pointer. The key outer_wall_acceleration is registered twice, so the order of its two blocks
// matters.
void PrintConfigDefinition::init_fff_motion_and_gcode_options() {
    // The pointer is null until the first add returns, so no field line may stand above that call.
    ConfigOptionDefinition* def = nullptr;

    // The type code given to add and the class of the default belong together: coFloat goes with
    // ConfigOptionFloat, coInts with ConfigOptionInts, coFloatOrPercent with
    // ConfigOptionFloatOrPercent. When the type of an option changes, both places have to change.
    def = add("outer_wall_acceleration", coFloat);
    def->label = "Outer wall";
    def->tooltip = "Acceleration of outer walls";
    // The unit contains a non-ASCII superscript, as do the degree signs further down, so saving
    // this source in another encoding would change the unit texts.
    def->side_text = "mm/s²";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(10000));

    def = add("inner_wall_acceleration", coFloat);
    def->label = "Inner wall";
    def->side_text = "mm/s²";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(10000));

    def = add("travel_acceleration", coFloat);
    def->label = "Travel";
    def->side_text = "mm/s²";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(10000));

    def = add("top_surface_acceleration", coFloat);
    def->label = "Top surface";
    def->side_text = "mm/s²";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(500));

    // Second block for this key: its fields replace those of the first.

    def = add("outer_wall_acceleration", coFloat);
    def->label = "Outer wall";
    def->tooltip = "Acceleration of outer wall. Using a lower value can improve quality";
    def->side_text = "mm/s²";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(500));

    def = add("bridge_acceleration", coFloatOrPercent);
    def->label = "Bridge";
    def->side_text = "mm/s² or %";
    // A percentage for bridges is taken from the outer wall acceleration, while the two infill
    // options below refer to default_acceleration. Lowering the outer wall value therefore slows
    // bridges as well, as long as the bridge value is a percentage.
    def->ratio_over = "outer_wall_acceleration";
    def->min = 0;
    def->mode = 1;
    // The second argument marks the number as a percentage, so this is 50 % and not 50 mm/s². With
    // the 500 mm/s² set for outer walls just above, bridges get 500 × 0.5 = 250 mm/s².
    def->set_default_value(new ConfigOptionFloatOrPercent(50, true));

    def = add("sparse_infill_acceleration", coFloatOrPercent);
    def->label = "Sparse infill";
    def->side_text = "mm/s² or %";
    // ratio_over holds a key as plain text that the compiler cannot check. Renaming
    // default_acceleration means changing this string and the one in the next block too.
    def->ratio_over = "default_acceleration";
    def->min = 0;
    def->mode = 1;
    // At 100 % sparse infill simply follows default_acceleration. An absolute entry such as 3000
    // mm/s² cuts that link, and later changes of the base no longer reach it.
    def->set_default_value(new ConfigOptionFloatOrPercent(100, true));

    def = add("internal_solid_infill_acceleration", coFloatOrPercent);
    def->label = "Internal solid infill";
    def->side_text = "mm/s² or %";
    def->ratio_over = "default_acceleration";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(100, true));

    def = add("initial_layer_acceleration", coFloat);
    def->label = "Initial layer";
    def->side_text = "mm/s²";
    def->min = 0;
    def->mode = 1;
    // This is an absolute value without ratio_over, so it stays at 300 mm/s² when the other
    // accelerations are raised or lowered.
    def->set_default_value(new ConfigOptionFloat(300));

    def = add("machine_LED_light_exist", coBool);
    def->label = "Machine LED light exist";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("machine_platform_motion_enable", coBool);
    def->label = "Machine platform motion enable";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("accel_to_decel_enable", coBool);
    def->label = "Enable accel_to_decel";
    def->tooltip = "Klipper's maximum acceleration-to-deceleration is adjusted automatically.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("accel_to_decel_factor", coPercent);
    def->label = "accel_to_decel";
    def->tooltip = "Klipper's maximum acceleration-to-deceleration is set to this percentage of "
                   "the acceleration.";
    def->side_text = "%";
    // The range 1 to 100 keeps the derived limit above zero and no higher than the acceleration
    // itself. With the default of 50 %, an acceleration of 10000 mm/s² gives a limit of 5000
    // mm/s².
    def->min = 1;
    def->max = 100;
    def->mode = 1;
    def->set_default_value(new ConfigOptionPercent(50));

    // The jerk options are plain numbers without ratio_over, so none is stored as a share of
    // default_jerk. Their defaults stand on their own: 0 here, 12 for travel and 9 for the five
    // options in between.
    def = add("default_jerk", coFloat);
    def->label = "Default";
    def->side_text = "mm/s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("outer_wall_jerk", coFloat);
    def->label = "Outer wall";
    def->side_text = "mm/s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(9));

    def = add("inner_wall_jerk", coFloat);
    def->label = "Inner wall";
    def->side_text = "mm/s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(9));

    def = add("top_surface_jerk", coFloat);
    def->label = "Top surface";
    def->side_text = "mm/s";
    // From here to travel_jerk the lower limit is 1 mm/s, whereas the default, outer wall and
    // inner wall entries above admit 0. Code that gives 0 a special meaning can therefore expect
    // it from those three entries only.
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(9));

    def = add("infill_jerk", coFloat);
    def->label = "Infill";
    def->side_text = "mm/s";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(9));

    def = add("initial_layer_jerk", coFloat);
    def->label = "Initial layer";
    def->side_text = "mm/s";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(9));

    def = add("travel_jerk", coFloat);
    def->label = "Travel";
    def->side_text = "mm/s";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(12));

    def = add("initial_layer_line_width", coFloatOrPercent);
    def->label = "Initial layer";
    def->category = "Quality";
    def->side_text = "mm or %";
    def->ratio_over = "nozzle_diameter";
    def->min = 0;
    // The width can be given in millimetres or as a percentage of the nozzle diameter, so the
    // entry carries two upper limits, 1000 here and 10 in absolute_max. As a percentage, 150 % of
    // a 0.4 mm nozzle is 0.6 mm.
    def->max = 1000;
    def->absolute_max = 10;
    def->mode = 1;
    // With false the number counts as millimetres, not as a percentage. Passing true by mistake
    // would turn a later default such as 0.5 mm into 0.5 % of the nozzle diameter.
    def->set_default_value(new ConfigOptionFloatOrPercent(0, false));

    def = add("initial_layer_print_height", coFloat);
    def->label = "Initial layer height";
    def->category = "Quality";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloat(0.2));

    def = add("initial_layer_speed", coFloat);
    def->label = "Initial layer";
    def->tooltip = "Speed of the initial layer except its solid infill.";
    def->side_text = "mm/s";
    // A print move at 0 mm/s would never finish, so the range begins at 1. The gap infill, sparse
    // infill and ironing speeds keep the same lower limit.
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(30));

    def = add("initial_layer_infill_speed", coFloat);
    def->label = "Initial layer infill";
    def->tooltip = "Speed of the solid infill of the initial layer.";
    def->side_text = "mm/s";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(60));

    def = add("initial_layer_travel_speed", coFloatOrPercent);
    def->label = "Initial layer travel speed";
    def->category = "Speed";
    def->side_text = "mm/s or %";
    def->ratio_over = "travel_speed";
    def->min = 1;
    def->mode = 1;
    // At 100 % the first layer travels at travel_speed and follows later changes of it. With a
    // travel speed of 150 mm/s, an entry of 60 % would give 90 mm/s.
    def->set_default_value(new ConfigOptionFloatOrPercent(100, true));

    def = add("slow_down_layers", coInt);
    def->label = "Number of slow layers";
    def->category = "Speed";
    def->tooltip =
        "The first layers are printed slower; the speed rises linearly over this many layers.";
    def->min = 0;
    def->mode = 1;
    // Zero layers leave nothing to ramp over, so the gradual speed increase is off by default.
    def->set_default_value(new ConfigOptionInt(0));

    def = add("nozzle_temperature_initial_layer", coInts);
    def->label = "Initial layer";
    def->full_label = "Initial layer nozzle temperature";
    def->side_text = "°C";
    def->min = 0;
    def->max = 1500;
    def->mode = 0;
    // The option is a list, and the braces build one with the single element 200. Code that reads
    // it has to pick an element instead of treating the option as one number.
    def->set_default_value(new ConfigOptionInts{200});

    def = add("full_fan_speed_layer", coInts);
    def->label = "Full fan speed at layer";
    def->tooltip = "The fan ramps linearly from 0 at layer close_fan_the_first_x_layers to full "
                   "speed at this layer; a value below close_fan_the_first_x_layers is ignored and "
                   "the fan is at full speed at that layer plus 1.";
    def->min = 0;
    def->max = 1000;
    def->mode = 1;
    // Take close_fan_the_first_x_layers as 2. A value of 6 here ramps the fan from 0 at layer 2 to
    // full speed at layer 6, with half speed at layer 4. The default 0 lies below 2, so it is
    // ignored and full speed comes at layer 3.
    def->set_default_value(new ConfigOptionInts{0});

    def = add("support_material_interface_fan_speed", coInts);
    def->label = "Support interface fan speed";
    def->tooltip = "Fan speed forced for all support interfaces; -1 switches the override off; "
                   "only the first-layer fan cut-off overrides it.";
    def->side_text = "%";
    // -1 lies just outside the real range of 0 to 100 %, so it can mean "no override" while 0
    // stays free for forcing the fan off. Raising this limit to 0 would put the default outside
    // its own range.
    def->min = -1;
    def->max = 100;
    def->mode = 1;
    def->set_default_value(new ConfigOptionInts{-1});

    def = add("fuzzy_skin", coEnum);
    def->label = "Fuzzy Skin";
    def->category = "Others";
    def->tooltip = "Where the walls are jittered: none, external (outer contour), all (contour and "
                   "holes), allwalls (all walls).";
    def->mode = 0;
    // The argument is a value-initialised object whose type selects the key map. The entry stores
    // the address of that map and not a copy, so the map has to live as long as the option table.
    def->enum_keys_map = &enum_keys_map_of(FuzzySkinType{});
    // Keys and labels are paired by position: "external" is shown as "Contour" and "all" as
    // "Contour and hole". A new choice has to go to the same place in both lists, and its key has
    // to exist in the key map. The default below is given by key, not by label.
    def->enum_values = {"none", "external", "all", "allwalls"};
    def->enum_labels = {"None", "Contour", "Contour and hole", "All walls"};
    def->set_default_value(enum_default<FuzzySkinType>("none"));

    def = add("fuzzy_skin_thickness", coFloat);
    def->label = "Fuzzy skin thickness";
    def->category = "Others";
    def->tooltip = "Width within which the wall is jittered.";
    def->side_text = "mm";
    def->min = 0;
    def->max = 1;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloat(0.3));

    def = add("fuzzy_skin_point_distance", coFloat);
    def->label = "Fuzzy skin point distance";
    def->category = "Others";
    def->tooltip = "Average distance between the random points put on each line segment.";
    def->side_text = "mm";
    def->min = 0;
    def->max = 5;
    def->mode = 0;
    // This distance sets how many points a wall gets. At 0.8 mm on average, a 40 mm segment
    // receives about 50 points; at 0.4 mm it would be about 100, with that many more moves in the
    // G-code.
    def->set_default_value(new ConfigOptionFloat(0.8));

    def = add("fuzzy_skin_first_layer", coBool);
    def->label = "Apply fuzzy skin to first layer";
    def->category = "Others";
    def->tooltip = "Jitter the first layer too.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("filter_out_gap_fill", coFloat);
    def->label = "Filter out tiny gaps";
    def->category = "Layers and Perimeters";
    def->tooltip = "Gaps shorter than this are not filled.";
    def->mode = 1;
    // No gap is shorter than 0, so the default filters nothing out.
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("gap_infill_speed", coFloat);
    def->label = "Gap infill";
    def->category = "Speed";
    def->side_text = "mm/s";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(30));

    def = add("enable_arc_fitting", coBool);
    def->label = "Arc fitting";
    def->tooltip = "Writes G2 and G3 arc moves; the fitting tolerance equals the resolution.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("arc_tolerance", coInt);
    def->label = "Arc tolerance";
    def->category = "Quality";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionInt(12));

    def = add("gcode_add_line_number", coBool);
    def->label = "Add line number";
    def->tooltip = "Prefixes each G-code line with a line number.";
    def->mode = 2;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("scan_first_layer", coBool);
    def->label = "Scan first layer";
    def->tooltip = "The printer's camera checks the first layer.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("nozzle_type", coEnum);
    def->label = "Nozzle type";
    def->tooltip =
        "Nozzle material; decides its abrasion resistance and the filaments it can print.";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(NozzleType{});
    // The first key is spelled "undefine", and the default below looks it up by exactly this text.
    // The list, the key map and the default have to keep the same spelling; printer_structure uses
    // the same word for its own type.
    def->enum_values = {"undefine", "hardened_steel", "stainless_steel", "brass"};
    def->enum_labels = {"Undefine", "Hardened steel", "Stainless steel", "Brass"};
    def->set_default_value(enum_default<NozzleType>("undefine"));

    def = add("nozzle_hrc", coInt);
    def->label = "Nozzle HRC";
    def->tooltip = "Nozzle hardness; 0 means no check while slicing.";
    def->side_text = "HRC";
    // Here the off value is the bottom of the range itself, unlike the interface fan speed, where
    // 0 is a real setting and -1 had to be added for "off".
    def->min = 0;
    def->max = 500;
    def->mode = 2;
    def->set_default_value(new ConfigOptionInt(0));

    def = add("printer_structure", coEnum);
    def->label = "Printer structure";
    def->mode = 2;
    def->enum_keys_map = &enum_keys_map_of(PrinterStructure{});
    def->enum_values = {"undefine", "corexy", "i3", "hbot", "delta"};
    def->enum_labels = {"Undefine", "CoreXY", "I3", "Hbot", "Delta"};
    def->set_default_value(enum_default<PrinterStructure>("undefine"));

    def = add("best_object_pos", coPoint);
    def->label = "Best object position";
    def->tooltip = "Preferred position for automatic arrangement, each coordinate between 0 and 1 "
                   "relative to the bed.";
    def->mode = 1;
    // The coordinates are fractions of the bed, not millimetres, so 0.5 and 0.5 mean the middle
    // whatever the bed size. On a bed 300 mm wide and 200 mm deep this is 150 mm and 100 mm from
    // its edges.
    def->set_default_value(new ConfigOptionPoint(Eigen::Vector2d(0.5, 0.5)));

    def = add("auxiliary_fan", coBool);
    def->label = "Auxiliary part cooling fan";
    def->tooltip = "The machine has an auxiliary part-cooling fan (G-code \"M106 P2 S(0-255)\").";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("fan_speedup_time", coFloat);
    def->tooltip = "Fan commands are moved this many seconds earlier (fractions allowed), assuming "
                   "infinite acceleration and counting only G1 and G0 moves; fan commands of "
                   "custom G-code act as barriers; nothing is moved into the start G-code when "
                   "only the custom start G-code is used; 0 switches it off.";
    def->side_text = "s";
    def->mode = 1;
    // With a value of 0.5 and moves at 100 mm/s, a fan command lands 50 mm of path earlier. Since
    // acceleration is left out of the estimate, the real machine needs longer for those 50 mm and
    // the actual lead is somewhat larger.
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("fan_speedup_overhangs", coBool);
    def->label = "Only overhangs";
    def->tooltip = "The speed-up of fan_speedup_time applies only to overhang cooling.";
    def->mode = 1;
    // Although this is on by default, it restricts nothing until fan_speedup_time is set above 0,
    // because without a speed-up no fan command is moved.
    def->set_default_value(new ConfigOptionBool(true));

    def = add("fan_kickstart", coFloat);
    def->label = "Fan kick-start time";
    def->tooltip =
        "Full fan speed for this many seconds before the target speed; 0 switches it off.";
    def->side_text = "s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("time_cost", coFloat);
    def->label = "Time cost";
    def->tooltip = "Printer cost per hour.";
    def->side_text = "money/h";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("support_chamber_temp_control", coBool);
    def->label = "Support control chamber temperature";
    def->tooltip = "The machine can control the chamber temperature (G-code \"M141 S(0-255)\").";
    def->mode = 2;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("support_air_filtration", coBool);
    def->label = "Support air filtration";
    def->tooltip = "The machine supports air filtration (G-code \"M106 P3 S(0-255)\").";
    def->mode = 2;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("gcode_flavor", coEnum);
    def->label = "G-code flavor";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(GCodeFlavor{});
    // "marlin" stands for the legacy flavour and "marlin2" is a key of its own. Code that wants to
    // treat both Marlin flavours alike has to test for two values.
    def->enum_values = {"marlin", "klipper", "reprapfirmware", "marlin2"};
    def->enum_labels = {"Marlin(legacy)", "Klipper", "RepRapFirmware", "Marlin 2"};
    def->set_default_value(enum_default<GCodeFlavor>("marlin"));

    def = add("support_multi_bed_types", coBool);
    def->label = "Support multi bed types";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("gcode_label_objects", coBool);
    def->label = "Label objects";
    def->tooltip = "Comments label every move with its object; not compatible with "
                   "single_extruder_multi_material and with wiping into objects or infill.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("exclude_object", coBool);
    def->label = "Exclude objects";
    def->tooltip = "Adds EXCLUDE OBJECT commands to the G-code.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("gcode_comments", coBool);
    def->label = "Verbose G-code";
    def->tooltip = "Each G-code line gets a descriptive comment.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("infill_combination", coBool);
    def->label = "Infill combination";
    def->category = "Strength";
    def->tooltip = "Sparse infill of several layers is combined and printed together; walls keep "
                   "the layer height.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("sparse_infill_filament", coInt);
    def->label = "Infill";
    def->category = "Extruders";
    def->tooltip = "Filament (counting from 1) for sparse infill.";
    // Filament numbers count from 1, so filament 1 is element 0 of a zero-based list. There is no
    // value for "none" here, unlike support_filament, whose range starts at 0.
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionInt(1));

    def = add("sparse_infill_line_width", coFloatOrPercent);
    def->label = "Sparse infill";
    def->category = "Quality";
    def->side_text = "mm or %";
    def->ratio_over = "nozzle_diameter";
    def->min = 0;
    def->max = 1000;
    def->absolute_max = 10;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(0, false));

    def = add("infill_wall_overlap", coPercent);
    def->label = "Infill/Wall overlap";
    def->category = "Strength";
    def->tooltip = "The infill area is enlarged to overlap the walls.";
    def->side_text = "%";
    // The percentage refers to the inner wall line width, not to the infill line width. With inner
    // walls 0.4 mm wide, the default of 15 % enlarges the infill by 0.06 mm.
    def->ratio_over = "inner_wall_line_width";
    def->mode = 1;
    def->set_default_value(new ConfigOptionPercent(15));

    def = add("sparse_infill_speed", coFloat);
    def->label = "Sparse infill";
    def->category = "Speed";
    def->side_text = "mm/s";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(100));

    def = add("inherits", coString);
    def->label = "Inherits profile";
    def->tooltip = "Name of the parent profile.";
    def->cli = ConfigOptionDefinition::nocli;
    def->full_width = true;
    def->height = 5;
    def->mode = 0;
    def->set_default_value(new ConfigOptionString());

    def = add("inherits_group", coStrings);
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 0;
    def->set_default_value(new ConfigOptionStrings());

    def = add("interface_shells", coBool);
    def->label = "Interface shells";
    def->category = "Quality";
    def->tooltip = "Forces solid shells between adjacent materials or volumes.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("mmu_segmented_region_max_width", coFloat);
    def->label = "Maximum width of a segmented region";
    def->category = "Advanced";
    def->tooltip = "0 switches it off.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("mmu_segmented_region_interlocking_depth", coFloat);
    def->label = "Interlocking depth of a segmented region";
    def->category = "Advanced";
    def->tooltip = "0 switches it off.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("ironing_type", coEnum);
    def->label = "Ironing Type";
    def->category = "Quality";
    def->tooltip =
        "Which layers are ironed: none, top surfaces, the topmost surface, all solid layers.";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(IroningType{});
    // The off key is "no ironing", with a space, and not "none" as for fuzzy skin. The default
    // below has to match it letter for letter.
    def->enum_values = {"no ironing", "top", "topmost", "solid"};
    def->enum_labels = {"No ironing", "Top surfaces", "Topmost surface", "All solid layer"};
    def->set_default_value(enum_default<IroningType>("no ironing"));

    def = add("ironing_pattern", coEnum);
    def->label = "Ironing Pattern";
    def->category = "Quality";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(InfillPattern{});
    // The key map is that of the InfillPattern type, but this option offers just two of its keys.
    // The key "zig-zag" is shown as "Rectilinear", so a search for the label will not find the
    // value stored in a profile.
    def->enum_values = {"concentric", "zig-zag"};
    def->enum_labels = {"Concentric", "Rectilinear"};
    def->set_default_value(enum_default<InfillPattern>("zig-zag"));

    def = add("ironing_flow", coPercent);
    def->label = "Ironing flow";
    def->category = "Quality";
    def->tooltip = "Extrusion during ironing, relative to the flow of a normal layer.";
    def->side_text = "%";
    // The base for the percentage is the layer height. At a layer height of 0.2 mm, the default of
    // 10 % amounts to a film 0.02 mm thick.
    def->ratio_over = "layer_height";
    def->min = 0;
    def->max = 100;
    def->mode = 1;
    def->set_default_value(new ConfigOptionPercent(10));

    def = add("ironing_spacing", coFloat);
    def->label = "Ironing line spacing";
    def->category = "Quality";
    def->tooltip = "Distance between ironing lines.";
    def->side_text = "mm";
    def->min = 0;
    def->max = 1;
    def->mode = 1;
    // A spacing of 0.1 mm lays ten lines per millimetre. At the default speed of 20 mm/s, a
    // surface of 10 by 10 mm needs about 100 lines of 10 mm, or roughly 50 seconds.
    def->set_default_value(new ConfigOptionFloat(0.1));

    def = add("ironing_speed", coFloat);
    def->label = "Ironing speed";
    def->category = "Quality";
    def->tooltip = "Speed of ironing lines.";
    def->side_text = "mm/s";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(20));

    def = add("ironing_angle", coFloat);
    def->label = "Ironing angle";
    def->category = "Quality";
    def->tooltip = "A negative value switches the angle off and the default direction is used.";
    def->side_text = "°";
    // -1 is the one value below the real angles and stands for "use the default direction", which
    // leaves 0° as a direction the user can ask for. The upper end is 359 because 360° would
    // repeat 0°.
    def->min = -1;
    def->max = 359;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(-1));

    def = add("layer_change_gcode", coString);
    def->label = "Layer change G-code";
    def->tooltip = "Inserted at every layer change, after the Z lift.";
    def->multiline = true;
    def->full_width = true;
    def->height = 5;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("time_lapse_gcode", coString);
    def->label = "Time lapse G-code";
    def->multiline = true;
    def->full_width = true;
    def->height = 5;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("silent_mode", coBool);
    def->label = "Supports silent mode";
    def->tooltip = "The machine has a silent mode with lower acceleration.";
    def->mode = 2;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("emit_machine_limits_to_gcode", coBool);
    def->label = "Emit limits to G-code";
    def->category = "Machine limits";
    def->tooltip = "Machine limits are written to the G-code; ignored for the Klipper flavour.";
    def->mode = 1;
    // The flag alone does not tell whether the limits are in the output: with the Klipper flavour
    // it is ignored even when true, so gcode_flavor has to be checked as well.
    def->set_default_value(new ConfigOptionBool(true));

    def = add("machine_pause_gcode", coString);
    def->label = "Pause G-code";
    def->tooltip = "G-code used for a pause, which the user can insert in the G-code viewer.";
    def->multiline = true;
    def->full_width = true;
    def->height = 12;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("template_custom_gcode", coString);
    def->label = "Custom G-code";
    def->tooltip = "G-code used as custom code.";
    def->multiline = true;
    def->full_width = true;
    def->height = 12;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("small_area_infill_flow_compensation", coBool);
    def->label = "Small area flow compensation (beta)";
    def->tooltip = "Flow compensation for small infill areas.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("small_area_infill_flow_compensation_model", coStrings);
    def->label = "Flow Compensation Model";
    def->tooltip =
        "One pair per line: extrusion length and flow correction factor, separated by a comma.";
    def->multiline = true;
    def->full_width = true;
    def->height = 15;
    def->widget_flags = "serialized";
    def->mode = 1;
    // Each element holds one pair, and from the second on it begins with a line break, so the
    // joined elements give one pair per line. Code that parses an element has to accept that
    // leading break. Lengths rise from 0 to 10 and factors from 0 to 1: a line of length 2 gets
    // 0.8889 of its normal flow, one of length 10 the full flow. New pairs belong in order of
    // length.
    def->set_default_value(new ConfigOptionStrings{
        "0,0", "\n0.2,0.4444", "\n0.4,0.6145", "\n0.6,0.7059", "\n0.8,0.7619", "\n1.5,0.8571",
        "\n2,0.8889", "\n3,0.9231", "\n5,0.9520", "\n10,1"});
}

} // namespace Plyvex
