// Fused-filament options: retraction and Z hop, seams and scarf joints, wiping, skirt,
// layer cooling, spiral vase, start G-code, multi-material and the first support options.

#include "engine/config/PrintConfigDefinition.hpp"

#include "engine/config/PrintOptionTableHelpers.hpp"

namespace Plyvex {

// Registers the options for retraction, seams, wiping, skirt, cooling time, spiral vase, start
// G-code and supports. In each block add returns the entry for a key, def points at it, and the
// following lines fill it up to its default value. The option table is the shared state, and one
// block also reads it back: support_interface_bottom_layers copies its choices from
// support_interface_top_layers, which therefore has to be filled first. The keys
// retract_lift_above and retract_lift_below are registered twice, so the order of those blocks
// matters too.
void PrintConfigDefinition::init_fff_retraction_seam_and_support_options() {
    ConfigOptionDefinition* def = nullptr;

    def = add("retraction_minimum_travel", coFloats);
    def->label = "Travel distance threshold";
    def->tooltip = "Retract only when the travel is longer than this.";
    def->side_text = "mm";
    def->mode = 1;
    // With the threshold at 2 mm, a travel of 1.5 mm runs without retraction and one of 3 mm
    // retracts first. The value is a one-element list, as for most retraction options here.
    def->set_default_value(new ConfigOptionFloats{2});

    def = add("retract_before_wipe", coPercents);
    def->label = "Retract amount before wipe";
    def->tooltip = "Share of the retraction length retracted fast before the wipe.";
    def->side_text = "%";
    def->mode = 1;
    // At 100 % the whole retraction length is pulled back before the wipe starts. At 70 % of a
    // length of 0.8 mm, 0.56 mm would go first and 0.24 mm would remain.
    def->set_default_value(new ConfigOptionPercents{100});

    def = add("retract_when_changing_layer", coBools);
    def->label = "Retract when change layer";
    def->tooltip = "Forces a retraction at every layer change.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBools{false});

    def = add("retraction_length", coFloats);
    def->label = "Length";
    // The short label "Length" is also used by retract_length_toolchange, so the full label is
    // what tells the two apart when they are shown outside their groups.
    def->full_label = "Retraction Length";
    def->tooltip = "0 disables retraction.";
    def->side_text = "mm";
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloats{0.8});

    def = add("enable_long_retraction_when_cut", coInt);
    def->mode = 2;
    def->set_default_value(new ConfigOptionInt(0));

    def = add("long_retractions_when_cut", coBools);
    def->label = "Long retraction when cut(experimental)";
    def->tooltip = "Experimental: retract and cut the filament farther on filament change.";
    def->mode = 2;
    def->set_default_value(new ConfigOptionBools{false});

    def = add("retraction_distances_when_cut", coFloats);
    def->label = "Retraction distance when cut";
    def->tooltip = "Experimental: retraction length before cutting on filament change.";
    def->min = 10;
    // The default equals this upper limit, so the pull can be shortened down to 10 mm but not
    // lengthened unless the limit is raised.
    def->max = 18;
    def->mode = 2;
    def->set_default_value(new ConfigOptionFloats{18});

    def = add("retract_length_toolchange", coFloats);
    def->label = "Length";
    def->full_label = "Retraction Length (Toolchange)";
    def->side_text = "mm";
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{10});

    def = add("z_hop", coFloats);
    def->label = "Z hop when retract";
    def->tooltip = "Nozzle lift on each retraction.";
    def->side_text = "mm";
    def->min = 0;
    def->max = 5;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloats{0.4});

    def = add("retract_lift_above", coFloats);
    def->label = "Z hop lower boundary";
    def->tooltip = "Z hop only takes effect when Z is above this value.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{0});

    def = add("retract_lift_below", coFloats);
    def->label = "Z hop upper boundary";
    def->tooltip = "Z hop only takes effect when Z is below this value.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{0});

    def = add("z_hop_types", coEnums);
    def->label = "Z hop type";
    def->tooltip = "Z hop type";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(ZHopType{});
    def->enum_values = {"Auto Lift", "Normal Lift", "Slope Lift", "Spiral Lift"};
    def->enum_labels = {"Auto", "Normal", "Slope", "Spiral"};
    // A coEnums default is built from integers, while the coEnum options use enum_default with a
    // key text. The 1 is the number of an enumerator and not a position in the lists above, so it
    // means "Normal Lift" only as far as ZHopType is numbered in the same order.
    def->set_default_value(new ConfigOptionEnumsGeneric{1});

    // Second block for this key: its fields replace those of the first.

    def = add("retract_lift_above", coFloats);
    def->label = "Only lift Z above";
    def->tooltip = "If this is set to a positive value, Z lift only happens above this absolute Z.";
    def->side_text = "mm";
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{0});

    // Second block for this key: its fields replace those of the first.

    def = add("retract_lift_below", coFloats);
    def->label = "Only lift Z below";
    def->tooltip = "If this is set to a positive value, Z lift only happens below this absolute Z.";
    def->side_text = "mm";
    def->mode = 1;
    // Read literally, an upper bound of 0 would forbid lifting at any height. The rule that just
    // positive values count turns 0 into "no bound". With 0.3 as the lower and 10 as the upper
    // bound, lifts happen between Z 0.3 mm and Z 10 mm.
    def->set_default_value(new ConfigOptionFloats{0});

    def = add("retract_lift_enforce", coEnums);
    def->label = "On surfaces";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(RetractLiftEnforceType{});
    // Keys and labels are the same text here, but they play different roles. A label may be
    // reworded freely, while a key has to stay as the map of RetractLiftEnforceType spells it.
    def->enum_values = {"All Surfaces", "Top Only", "Bottom Only", "Top and Bottom"};
    def->enum_labels = {"All Surfaces", "Top Only", "Bottom Only", "Top and Bottom"};
    def->set_default_value(new ConfigOptionEnumsGeneric{0});

    def = add("retract_restart_extra", coFloats);
    def->label = "Extra length on restart";
    def->tooltip = "Extra filament pushed when a retraction is compensated after a travel.";
    def->side_text = "mm";
    def->mode = 1;
    // The amount is added to the length that was pulled back. After a retraction of 0.8 mm, a
    // value of 0.05 pushes 0.85 mm; the default 0 returns exactly what was retracted.
    def->set_default_value(new ConfigOptionFloats{0});

    def = add("retract_restart_extra_toolchange", coFloats);
    def->label = "Extra length on restart";
    def->tooltip = "Extra filament pushed when a retraction is compensated after a tool change.";
    def->side_text = "mm";
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{0});

    def = add("retraction_speed", coFloats);
    def->label = "Retraction Speed";
    def->tooltip = "Speed of retractions";
    def->side_text = "mm/s";
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{30});

    def = add("deretraction_speed", coFloats);
    def->label = "Deretraction Speed";
    def->tooltip = "0 means the retraction speed.";
    def->side_text = "mm/s";
    def->mode = 1;
    // Zero is a reference to another option and not a speed. With the defaults, filament is pushed
    // back at the 30 mm/s of retraction_speed. Code that uses this value has to replace 0 first,
    // before it divides by the speed or writes a feed rate.
    def->set_default_value(new ConfigOptionFloats{0});

    def = add("use_firmware_retraction", coBool);
    def->label = "Use firmware retraction";
    def->tooltip = "Retraction by the firmware through G10 and G11.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("zkl_calib_mark_logo", coBool);
    def->label = "Show auto-calibration marks";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("disable_m73", coBool);
    def->label = "Disable set remaining print time";
    def->tooltip = "No M73 remaining-time commands in the output.";
    def->mode = 1;
    // The option is worded negatively: false, the default, keeps the remaining-time commands in
    // the output.
    def->set_default_value(new ConfigOptionBool(false));

    def = add("seam_position", coEnum);
    def->label = "Seam position";
    def->category = "Quality";
    def->mode = 0;
    def->enum_keys_map = &enum_keys_map_of(SeamPosition{});
    def->enum_values = {"nearest", "aligned", "back", "random"};
    def->enum_labels = {"Nearest", "Aligned", "Back", "Random"};
    // The default is found by its key, so it need not be the first choice in the list, and
    // reordering the choices does not change it.
    def->set_default_value(enum_default<SeamPosition>("aligned"));

    def = add("staggered_inner_seams", coBool);
    def->label = "Staggered inner seams";
    def->tooltip = "Inner seams shifted backwards by their depth (zigzag).";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("seam_gap", coFloatOrPercent);
    def->label = "Seam gap";
    def->tooltip = "Closed loops are interrupted and shortened by this amount; a percentage refers "
                   "to the current extruder (nozzle) diameter (no ratio_over).";
    def->side_text = "mm or %";
    def->min = 0;
    def->mode = 1;
    // With a nozzle of 0.4 mm, 10 % shortens a loop by 0.04 mm. As the entry names no base option,
    // the table alone cannot turn the percentage into millimetres; the code that uses it has to
    // supply the diameter of the extruder in use.
    def->set_default_value(new ConfigOptionFloatOrPercent(10, true));

    def = add("seam_slope_type", coEnum);
    def->label = "Scarf joint seam (beta)";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(SeamScarfType{});
    def->enum_values = {"none", "external", "all"};
    def->enum_labels = {"None", "Contour", "Contour and hole"};
    def->set_default_value(enum_default<SeamScarfType>("none"));

    def = add("seam_slope_conditional", coBool);
    def->label = "Conditional scarf joint";
    def->tooltip = "Scarf only on smooth perimeters where sharp corners cannot hide the seam.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("scarf_angle_threshold", coInt);
    def->label = "Conditional angle threshold";
    def->tooltip = "Conditional scarf used when the largest angle in the loop exceeds this.";
    def->side_text = "°";
    def->min = 0;
    def->max = 180;
    def->mode = 1;
    // By the rule in the tooltip, a loop whose largest angle is 170° gets the scarf, while a
    // square, with no angle above 90°, keeps the ordinary seam.
    def->set_default_value(new ConfigOptionInt(155));

    def = add("scarf_overhang_threshold", coPercent);
    def->label = "Conditional overhang threshold";
    def->category = "Quality";
    def->tooltip = "Scarf applied when the unsupported share of the perimeter is below this "
                   "(percent of the external wall width); overhang degree estimated.";
    def->side_text = "%";
    def->min = 0;
    def->mode = 1;
    // With an external wall 0.45 mm wide, 40 % is 0.18 mm. A perimeter with 0.1 mm of its width
    // unsupported still gets a scarf, one with 0.2 mm does not.
    def->set_default_value(new ConfigOptionPercent(40));

    def = add("scarf_joint_speed", coFloatOrPercent);
    def->label = "Scarf joint speed";
    def->category = "Quality";
    def->tooltip = "A percentage refers to the respective outer or inner wall speed (no "
                   "ratio_over); a speed above the wall speed yields the slower of the two.";
    def->side_text = "mm/s or %";
    def->min = 1;
    def->mode = 1;
    // The base changes with the wall being printed, which a single ratio_over key could not
    // express. With an outer wall speed of 60 mm/s, 100 % gives 60 mm/s, 50 % gives 30 mm/s, and
    // an absolute 80 mm/s is held down to 60 mm/s.
    def->set_default_value(new ConfigOptionFloatOrPercent(100, true));

    def = add("scarf_joint_flow_ratio", coFloat);
    def->label = "Scarf joint flow ratio";
    def->tooltip = "Flow factor of scarf joints.";
    def->max = 2;
    def->mode = 2;
    // A factor of 1 leaves the flow as it is; 0.95 would extrude 5 % less along the joint.
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("seam_slope_start_height", coFloatOrPercent);
    def->label = "Scarf start height";
    def->side_text = "mm or %";
    def->ratio_over = "layer_height";
    def->min = 0;
    def->mode = 1;
    // The scarf starts with no height of its own by default. An entry of 50 % at a layer height of
    // 0.2 mm would let it start at 0.1 mm.
    def->set_default_value(new ConfigOptionFloatOrPercent(0, false));

    def = add("seam_slope_entire_loop", coBool);
    def->label = "Scarf around entire wall";
    def->tooltip = "Scarf along the whole wall length.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("seam_slope_min_length", coFloat);
    def->label = "Scarf length";
    def->tooltip = "0 disables the scarf.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(20));

    def = add("seam_slope_steps", coInt);
    def->label = "Scarf steps";
    def->tooltip = "Minimum number of segments of each scarf.";
    def->min = 1;
    def->mode = 1;
    // Together with the default scarf length of 20 mm, ten segments make each step at most 2 mm
    // long. The lower limit of 1 keeps the length per step defined.
    def->set_default_value(new ConfigOptionInt(10));

    def = add("seam_slope_inner_walls", coBool);
    def->label = "Scarf joint for inner walls";
    def->tooltip = "Scarf also on inner walls.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("role_based_wipe_speed", coBool);
    def->label = "Role base wipe speed";
    def->tooltip = "The wipe uses the speed of the current extrusion role.";
    def->mode = 1;
    // While this is on, the wipe takes its speed from the extrusion role. The wipe_speed setting
    // below matters when it is switched off.
    def->set_default_value(new ConfigOptionBool(true));

    def = add("wipe_on_loops", coBool);
    def->label = "Wipe on loops";
    def->tooltip = "Small inward move before leaving a closed loop.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("wipe_before_external_loop", coBool);
    def->label = "Wipe before external loop";
    def->tooltip = "Deretraction slightly inside the start of an external perimeter (for "
                   "outer/inner and inner/outer/inner wall orders).";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("wipe_speed", coFloatOrPercent);
    def->label = "Wipe speed";
    def->side_text = "mm/s or %";
    def->ratio_over = "travel_speed";
    def->min = 0;
    def->mode = 1;
    // The base is the travel speed: at 150 mm/s, 80 % gives a wipe at 120 mm/s. The value drops
    // along with travel_speed unless an absolute speed is entered.
    def->set_default_value(new ConfigOptionFloatOrPercent(80, true));

    def = add("skirt_distance", coFloat);
    def->label = "Skirt distance";
    def->tooltip = "Distance from skirt to brim or object.";
    def->side_text = "mm";
    def->min = 0;
    def->max = 60;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(2));

    def = add("skirt_height", coInt);
    def->label = "Skirt height";
    def->tooltip = "Number of skirt layers.";
    def->side_text = "layers";
    def->max = 10000;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInt(1));

    def = add("draft_shield", coEnum);
    def->label = "Draft shield";
    def->mode = 2;
    def->enum_keys_map = &enum_keys_map_of(DraftShield{});
    def->enum_values = {"disabled", "limited", "enabled"};
    def->enum_labels = {"Disabled", "Limited", "Enabled"};
    def->set_default_value(enum_default<DraftShield>("disabled"));

    def = add("skirt_loops", coInt);
    def->label = "Skirt loops";
    def->tooltip = "0 disables the skirt.";
    def->min = 0;
    def->max = 10;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInt(1));

    def = add("skirt_speed", coFloat);
    def->label = "Skirt speed";
    def->tooltip = "0 uses the default extrusion speed of the layer.";
    def->side_text = "mm/s";
    // Zero is admitted because it selects the default extrusion speed of the layer.
    // internal_solid_infill_speed has no such meaning for 0, and its range starts at 1.
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(50));

    def = add("slow_down_layer_time", coFloats);
    def->label = "Layer time";
    def->tooltip = "Printing slows down when the estimated layer time is shorter than this.";
    def->side_text = "s";
    def->min = 0;
    def->max = 1000;
    def->mode = 0;
    // A layer estimated at 4 s falls short of the 5 s by one second. If all of its moves were
    // slowed evenly, they would run at 80 % of their speed to fill the time.
    def->set_default_value(new ConfigOptionFloats{5});

    def = add("minimum_sparse_infill_area", coFloat);
    def->label = "Minimum sparse infill threshold";
    def->category = "Strength";
    def->tooltip = "Sparse infill regions smaller than this become internal solid infill.";
    def->side_text = "mm²";
    def->min = 0;
    def->mode = 1;
    // The limit is an area and not a width. A region of 3 by 4 mm has 12 mm² and becomes solid,
    // one of 4 by 4 mm has 16 mm² and stays sparse.
    def->set_default_value(new ConfigOptionFloat(15));

    def = add("solid_infill_filament", coInt);
    def->label = "Solid infill";
    def->category = "Extruders";
    def->tooltip = "Filament number.";
    // Numbers start at 1, so this option names a filament in every case. The support filaments
    // further down start at 0 in order to allow "no dedicated filament".
    def->min = 1;
    def->mode = 2;
    def->set_default_value(new ConfigOptionInt(1));

    def = add("internal_solid_infill_line_width", coFloatOrPercent);
    def->label = "Internal solid infill";
    def->category = "Quality";
    def->side_text = "mm or %";
    def->ratio_over = "nozzle_diameter";
    def->min = 0;
    def->max = 1000;
    // This limit goes with max above because the value may be a length or a percentage of the
    // nozzle diameter. support_line_width has the same pair of limits, so a change here probably
    // belongs there too.
    def->absolute_max = 10;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(0, false));

    def = add("internal_solid_infill_speed", coFloat);
    def->label = "Internal solid infill";
    def->category = "Speed";
    def->tooltip = "Not used for top and bottom surfaces.";
    def->side_text = "mm/s";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(100));

    def = add("spiral_mode", coBool);
    def->label = "Spiral vase";
    def->tooltip = "Smooths the Z moves of the outer contour: a single-walled print with solid "
                   "bottom layers and no seam.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("spiral_mode_smooth", coBool);
    def->label = "Smooth Spiral";
    def->tooltip = "Also smooths X and Y moves.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("spiral_mode_max_xy_smoothing", coFloatOrPercent);
    def->label = "Max XY Smoothing";
    def->tooltip = "Largest XY displacement of points for the smooth spiral.";
    def->side_text = "mm or %";
    def->ratio_over = "nozzle_diameter";
    def->min = 0;
    def->max = 1000;
    def->absolute_max = 10;
    def->mode = 1;
    // With a nozzle of 0.4 mm, 200 % lets a point move by up to 0.8 mm. The setting has an effect
    // only together with spiral_mode_smooth, which is off by default.
    def->set_default_value(new ConfigOptionFloatOrPercent(200, true));

    def = add("timelapse_type", coEnum);
    def->label = "Timelapse";
    def->tooltip = "Smooth mode moves the head to the waste chute for each snapshot and requires "
                   "the prime tower.";
    def->mode = 0;
    def->enum_keys_map = &enum_keys_map_of(TimelapseType{});
    // The keys are digits written as text, so the default below has to be the string "0" and not
    // the number 0. The readable names exist just in the labels.
    def->enum_values = {"0", "1"};
    def->enum_labels = {"Traditional", "Smooth"};
    def->set_default_value(enum_default<TimelapseType>("0"));

    def = add("standby_temperature_delta", coInt);
    def->label = "Temperature variation";
    def->side_text = "∆°C";
    // The value is a signed difference and not a temperature, hence a range that reaches as far
    // below zero as above it. With a nozzle at 220 °C, the default of -5 gives 215 °C.
    def->min = -1500;
    def->max = 1500;
    def->mode = 2;
    def->set_default_value(new ConfigOptionInt(-5));

    def = add("machine_start_gcode", coString);
    def->label = "Start G-code";
    def->multiline = true;
    def->full_width = true;
    def->height = 12;
    def->mode = 1;
    // Homing has to come first, since a move to Z5 has a defined meaning only once the axes know
    // their position. The feed rate F5000 is in millimetres per minute, about 83 mm/s. Both lines
    // end with a line break, so text added after them starts on a line of its own.
    def->set_default_value(
        new ConfigOptionString("G28 ; home all axes\nG1 Z5 F5000 ; lift nozzle\n"));

    def = add("filament_start_gcode", coStrings);
    def->label = "Start G-code";
    def->multiline = true;
    def->full_width = true;
    def->height = 12;
    def->mode = 1;
    // The default is a list with one text that consists of a single space. Neither a test for an
    // empty list nor a test for an empty text would recognise it as "no G-code".
    def->set_default_value(new ConfigOptionStrings{" "});

    def = add("single_extruder_multi_material", coBool);
    def->label = "Single Extruder Multi Material";
    def->read_only = true;
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("manual_filament_change", coBool);
    def->label = "Manual Filament Change";
    def->tooltip = "The change-filament G-code is left out only at the start of the print and tool "
                   "change commands such as T0 are left out throughout.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("purge_in_prime_tower", coBool);
    def->label = "Purge in prime tower";
    def->tooltip = "Purge remaining filament into the prime tower.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("enable_filament_ramming", coBool);
    def->label = "Enable filament ramming";
    def->tooltip = "Enable filament ramming";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("wipe_tower_no_sparse_layers", coBool);
    def->label = "No sparse layers (beta)";
    def->tooltip = "No wipe tower on layers without tool change.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("single_extruder_multi_material_priming", coBool);
    def->label = "Prime all printing extruders";
    def->tooltip = "All printing extruders are primed at the front edge of the bed at print start.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("slice_closing_radius", coFloat);
    def->label = "Slice gap closing radius";
    def->category = "Quality";
    def->tooltip = "Cracks narrower than twice this radius are closed while slicing the mesh.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    // Twice the radius is 0.098 mm, so a crack of 0.09 mm is closed and one of 0.1 mm stays open.
    // A larger radius would also begin to fill narrow slots that belong to the model.
    def->set_default_value(new ConfigOptionFloat(0.049));

    def = add("slicing_mode", coEnum);
    def->label = "Slicing Mode";
    def->category = "Other";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(SlicingMode{});
    def->enum_values = {"regular", "even_odd", "close_holes"};
    def->enum_labels = {"Regular", "Even-odd", "Close holes"};
    def->set_default_value(enum_default<SlicingMode>("regular"));

    def = add("z_offset", coFloat);
    def->label = "Z offset";
    def->tooltip = "Added to every Z coordinate of the output.";
    def->side_text = "mm";
    def->mode = 1;
    // The offset may be negative, and the entry sets no limits. With -0.05, a layer at Z 0.2 mm is
    // written as Z 0.15 mm.
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("enable_support", coBool);
    def->label = "Enable support";
    def->category = "Support";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("support_type", coEnum);
    def->label = "Type";
    def->category = "Support";
    def->tooltip = "The manual types generate only enforced supports.";
    def->mode = 0;
    def->enum_keys_map = &enum_keys_map_of(SupportType{});
    // Each key combines two choices, the style (normal or tree) and the way supports are found
    // (auto or manual). Code that asks just for tree supports has to test for two of the four
    // values, and so does code that asks for the manual mode.
    def->enum_values = {"normal(auto)", "tree(auto)", "normal(manual)", "tree(manual)"};
    def->enum_labels = {"normal(auto)", "tree(auto)", "normal(manual)", "tree(manual)"};
    def->set_default_value(enum_default<SupportType>("normal(auto)"));

    def = add("support_object_xy_distance", coFloat);
    def->label = "Support/object xy distance";
    def->category = "Support";
    def->tooltip = "XY gap between object and support.";
    def->side_text = "mm";
    def->min = 0;
    def->max = 10;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0.35));

    def = add("support_angle", coFloat);
    def->label = "Pattern angle";
    def->category = "Support";
    def->tooltip = "Rotation of the support pattern.";
    def->side_text = "°";
    def->min = 0;
    // The range ends at 359 because a full turn of 360° gives the same pattern as 0°.
    def->max = 359;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("support_on_build_plate_only", coBool);
    def->label = "On build plate only";
    def->category = "Support";
    def->tooltip = "No support on model surfaces.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("support_critical_regions_only", coBool);
    def->label = "Support critical regions only";
    def->category = "Support";
    def->tooltip = "Support only for sharp tails, cantilevers and the like.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("support_remove_small_overhang", coBool);
    def->label = "Remove small overhangs";
    def->category = "Support";
    def->tooltip = "Drop small overhangs that need no support.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("support_top_z_distance", coFloat);
    def->label = "Top Z distance";
    def->category = "Support";
    def->tooltip = "Z gap between top interface and object.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    // At a layer height of 0.2 mm this gap equals one layer. The bottom gap has its own option, so
    // changing one does not move the other.
    def->set_default_value(new ConfigOptionFloat(0.2));

    def = add("support_bottom_z_distance", coFloat);
    def->label = "Bottom Z distance";
    def->category = "Support";
    def->tooltip = "Z gap between bottom interface and object.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0.2));

    def = add("enforce_support_layers", coInt);
    def->category = "Support";
    def->side_text = "layers";
    def->min = 0;
    def->max = 5000;
    def->mode = 2;
    def->set_default_value(new ConfigOptionInt(0));

    def = add("support_filament", coInt);
    def->label = "Support/raft base";
    def->category = "Support";
    def->tooltip = "0 means no dedicated filament (\"Default\": the current one).";
    def->widget_type = 1;
    // The lower limit is 0, not 1, because 0 is the value for "no dedicated filament". Code that
    // turns the number into a zero-based index has to deal with 0 first, or it would end up at -1.
    def->min = 0;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInt(0));

    def = add("support_interface_not_for_body", coBool);
    def->label = "Avoid interface filament for base";
    def->category = "Support";
    def->tooltip = "Avoid the interface filament for the support base where possible.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("support_line_width", coFloatOrPercent);
    def->label = "Support";
    def->category = "Quality";
    def->side_text = "mm or %";
    def->ratio_over = "nozzle_diameter";
    def->min = 0;
    def->max = 1000;
    def->absolute_max = 10;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(0, false));

    def = add("support_interface_loop_pattern", coBool);
    def->label = "Interface use loop pattern";
    def->category = "Support";
    def->tooltip = "Loops over the top contact layer.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("support_interface_filament", coInt);
    def->label = "Support/raft interface";
    def->category = "Support";
    def->tooltip = "0 means no dedicated filament.";
    def->widget_type = 1;
    def->min = 0;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInt(0));

    def = add("support_interface_top_layers", coInt);
    def->label = "Top interface layers";
    def->category = "Support";
    def->side_text = "layers";
    def->widget_type = 1;
    def->min = 0;
    def->mode = 1;
    // The choices are texts although the option stores an integer. The next block copies both
    // lists, so a choice added here turns up for the bottom interface as well.
    def->enum_values = {"0", "1", "2", "3"};
    def->enum_labels = {"0", "1", "2", "3"};
    def->set_default_value(new ConfigOptionInt(3));

    def = add("support_interface_bottom_layers", coInt);
    def->label = "Bottom interface layers";
    def->category = "Support";
    def->tooltip = "-1 means as many as on top.";
    def->side_text = "layers";
    def->widget_type = 1;
    // The limit has to admit -1, which the first choice below relies on.
    def->min = -1;
    def->mode = 1;
    // "Same as top" first, then the choices of the top interface.
    const ConfigOptionDefinition& top_layers = options.at("support_interface_top_layers");
    // The lookup above comes after the add for this option, so no new entry is inserted while the
    // reference is in use. It also needs the top option to be registered already, since at does
    // not create a missing entry.
    def->enum_values.push_back("-1");
    // The range insert copies the strings, so the two options share nothing afterwards. The values
    // become -1, 0, 1, 2, 3.
    def->enum_values.insert(def->enum_values.end(), top_layers.enum_values.begin(),
                            top_layers.enum_values.end());
    // Labels are built in the same order as the values, which keeps "Same as top" paired with -1
    // and each number paired with itself.
    def->enum_labels.push_back("Same as top");
    def->enum_labels.insert(def->enum_labels.end(), top_layers.enum_labels.begin(),
                            top_layers.enum_labels.end());
    // This is a number of layers and not a position in the list, where the first place holds -1.
    // So the default is no bottom interface at all; choosing -1 would give 3 layers with the
    // default of the top option.
    def->set_default_value(new ConfigOptionInt(0));

    def = add("support_interface_spacing", coFloat);
    def->label = "Top interface spacing";
    def->category = "Support";
    def->tooltip = "0 gives a solid interface.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    // The value is the gap between lines: lines of 0.4 mm with a gap of 0.5 mm repeat every 0.9
    // mm. As 0 is a valid entry, code must not divide by the spacing alone.
    def->set_default_value(new ConfigOptionFloat(0.5));

    def = add("support_bottom_interface_spacing", coFloat);
    def->label = "Bottom interface spacing";
    def->category = "Support";
    def->tooltip = "0 gives a solid interface.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    // The bottom interface has a spacing of its own, so a solid top interface needs just the top
    // value set to 0 and leaves the bottom at 0.5 mm.
    def->set_default_value(new ConfigOptionFloat(0.5));

    def = add("support_interface_speed", coFloat);
    def->label = "Support interface";
    def->category = "Speed";
    def->side_text = "mm/s";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(80));
}

} // namespace Plyvex
