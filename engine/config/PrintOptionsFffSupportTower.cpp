// Fused-filament options: support patterns, tree support, temperatures, top surfaces,
// travel, prime tower and purging, compensation, thumbnails, the wall generator and limits.

#include "engine/config/PrintConfigDefinition.hpp"

#include "engine/config/PrintOptionTableHelpers.hpp"

namespace Plyvex {

// Fills the option table with the settings for support, temperatures, top shells, travel, the
// prime tower, hole handling, thumbnails, walls and speed limits. Each block calls add() with a
// key and a value type, then describes the returned entry through the shared pointer def, so every
// assignment belongs to the latest add() above it. The code stores descriptions, bounds and
// defaults but computes no print data. Where one option depends on another, that is said in
// tooltip text and not enforced here, so a changed default has to be checked by hand against the
// options it works with.
void PrintConfigDefinition::init_fff_support_tower_and_wall_generator_options() {
    // One pointer is reused for all blocks. It is null until the first add(), and a field line
    // moved across an add() still compiles but silently changes the neighbouring option.
    ConfigOptionDefinition* def = nullptr;

    // The key passed to add() is what tells options apart. Labels do not: several are repeated
    // further down, so a lookup has to go by key, and renaming a key breaks whatever refers to the
    // old name.
    def = add("support_base_pattern", coEnum);
    def->label = "Base pattern";
    def->category = "Support";
    def->mode = 1;
    // The empty SupportMaterialPattern{} value serves to select the overload for that enum type.
    // The entry stores the address of the returned map rather than a copy, so the map has to
    // outlive the entry.
    def->enum_keys_map = &enum_keys_map_of(SupportMaterialPattern{});
    // Values and labels are matched by position: the third value "rectilinear-grid" is shown as
    // "Rectilinear grid". Insert, remove or reorder in both lists together, or each later choice
    // is shown under the wrong name. The value strings also have to agree with the keys in the
    // enum map.
    def->enum_values = {"default", "rectilinear", "rectilinear-grid", "honeycomb", "lightning",
                        "hollow",  "cross",       "gyroid",           "triangles", "zigzag"};
    def->enum_labels = {"Default", "Rectilinear", "Rectilinear grid", "Honeycomb", "Lightning",
                        "Hollow",  "cross",       "Gyroid",           "Triangles", "Zig Zag"};
    // The default is given by its text key and turned into the enum value by the helper, so the
    // string has to be spelled exactly as in the enum's key map. Renaming the key means changing
    // it here as well.
    def->set_default_value(enum_default<SupportMaterialPattern>("default"));

    def = add("support_interface_pattern", coEnum);
    def->label = "Interface pattern";
    def->category = "Support";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(SupportMaterialInterfacePattern{});
    def->enum_values = {"auto", "rectilinear", "concentric", "rectilinear_interlaced", "grid"};
    def->enum_labels = {"Default", "Rectilinear", "Concentric", "Rectilinear Interlaced", "Grid"};
    // The key for automatic choice is "auto" here, although its label reads "Default". The
    // "default" key used by the base pattern is not among this enum's values.
    def->set_default_value(enum_default<SupportMaterialInterfacePattern>("auto"));

    def = add("support_base_pattern_spacing", coFloat);
    def->label = "Base pattern spacing";
    def->category = "Support";
    def->tooltip = "Spacing between support lines.";
    def->side_text = "mm";
    // Zero is accepted as a spacing, so code that divides by this value has to handle it.
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(2.5));

    // No minimum is set because negative values carry meaning: -0.5 shrinks normal support by 0.5
    // mm, and a floor of 0 would remove that half of the range.
    def = add("support_expansion", coFloat);
    def->label = "Normal Support expansion";
    def->category = "Support";
    def->tooltip = "Grows (+) or shrinks (-) normal support horizontally.";
    def->side_text = "mm";
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("support_speed", coFloat);
    def->label = "Support";
    def->category = "Speed";
    def->side_text = "mm/s";
    // The floor of 1 mm/s keeps zero out, as a move at zero speed would never finish and has no
    // finite print time.
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(80));

    def = add("support_style", coEnum);
    def->label = "Style";
    def->category = "Support";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(SupportMaterialStyle{});
    def->enum_values = {"default",     "grid",        "snug",   "tree_slim",
                        "tree_strong", "tree_hybrid", "organic"};
    def->enum_labels = {"Default",     "Grid",        "Snug",   "Tree Slim",
                        "Tree Strong", "Tree Hybrid", "Organic"};
    def->set_default_value(enum_default<SupportMaterialStyle>("default"));

    // This defaults to true but gives way to the prime tower. With enable_prime_tower switched on,
    // support layers follow the object's layer heights again even though this flag still reads
    // true, so test both options.
    def = add("independent_support_layer_height", coBool);
    def->label = "Independent support layer height";
    def->category = "Support";
    def->tooltip =
        "Support layers use their own heights; not in effect when the prime tower is enabled.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    // The comparison is "below": with the default of 30, an overhang sloping at 20° gets support
    // and one at 45° does not. Raising the value therefore produces more support. The type is an
    // integer, so fractions of a degree cannot be stored.
    def = add("support_threshold_angle", coInt);
    def->label = "Threshold angle";
    def->category = "Support";
    def->tooltip = "Support for overhangs whose slope is below this angle.";
    def->side_text = "°";
    def->min = 1;
    def->max = 90;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInt(30));

    def = add("tree_support_branch_angle", coFloat);
    def->label = "Tree support branch angle";
    def->category = "Support";
    def->side_text = "°";
    def->min = 0;
    def->max = 60;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(40));

    // The organic style has its own keys for branch angle, distance and diameter, carrying the
    // same labels as the general ones. Code has to pick the key by support style, and a change to
    // one key does not reach the other.
    def = add("tree_support_branch_angle_organic", coFloat);
    def->label = "Tree support branch angle";
    def->category = "Support";
    def->side_text = "°";
    def->min = 0;
    def->max = 60;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(40));

    // This is the angle for branches that have free room, while the branch angle options above
    // cover the general case. The default of 25° is gentler than their 40°, leaving 15° in reserve
    // for steering around the model.
    def = add("tree_support_angle_slow", coFloat);
    def->label = "Preferred Branch Angle";
    def->category = "Support";
    def->tooltip = "Preferred branch angle where branches need not avoid the model.";
    def->side_text = "°";
    def->min = 10;
    def->max = 85;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(25));

    def = add("tree_support_branch_distance", coFloat);
    def->label = "Tree support branch distance";
    def->category = "Support";
    def->side_text = "mm";
    def->min = 1;
    def->max = 10;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(5));

    def = add("tree_support_branch_distance_organic", coFloat);
    def->label = "Tree support branch distance";
    def->category = "Support";
    def->side_text = "mm";
    def->min = 1;
    def->max = 10;
    def->mode = 1;
    // The organic default is 1 mm against 5 mm for the general key, and it sits exactly on the
    // minimum, so it can be raised but not lowered.
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("tree_support_top_rate", coPercent);
    def->label = "Branch Density";
    def->category = "Support";
    def->tooltip = "Density of the branch tips.";
    def->side_text = "%";
    def->min = 5;
    def->absolute_max = 35;
    def->mode = 1;
    def->set_default_value(new ConfigOptionPercent(30));

    def = add("tree_support_adaptive_layer_height", coBool);
    def->label = "Adaptive layer height";
    def->category = "Quality";
    def->tooltip = "Tree support layer heights (except the first) computed automatically.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(true));

    // The automatic width is on by default, so the fixed tree_support_brim_width of 3 below is of
    // use once this is switched off.
    def = add("tree_support_auto_brim", coBool);
    def->label = "Auto brim width";
    def->category = "Quality";
    def->tooltip = "Brim width of tree support computed automatically.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("tree_support_brim_width", coFloat);
    def->label = "Tree support brim width";
    def->category = "Quality";
    def->tooltip = "Distance from branch to outermost brim line.";
    def->min = 0;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloat(3));

    def = add("tree_support_tip_diameter", coFloat);
    def->label = "Tip Diameter";
    def->category = "Support";
    def->side_text = "mm";
    def->min = 0;
    def->max = 100;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0.8));

    def = add("tree_support_branch_diameter", coFloat);
    def->label = "Tree support branch diameter";
    def->category = "Support";
    def->side_text = "mm";
    def->min = 1;
    def->max = 10;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(5));

    def = add("tree_support_branch_diameter_organic", coFloat);
    def->label = "Tree support branch diameter";
    def->category = "Support";
    def->side_text = "mm";
    def->min = 1;
    def->max = 10;
    def->mode = 1;
    // Organic branches start from 2 mm, against 5 mm for the general key. Swapping the two keys by
    // mistake would more than double the branch thickness.
    def->set_default_value(new ConfigOptionFloat(2));

    // Zero is a meaningful setting, giving branches of constant thickness. Above zero the
    // thickness varies along the branch, so the branch diameter options alone do not give its
    // width everywhere.
    def = add("tree_support_branch_diameter_angle", coFloat);
    def->label = "Branch Diameter Angle";
    def->category = "Support";
    def->tooltip = "0 gives branches of constant thickness.";
    def->side_text = "°";
    def->min = 0;
    def->max = 15;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(5));

    // The limit is a diameter, but the test is against the size of a circle with it: the default
    // of 3 mm stands for about 7.07 mm² (pi x 1.5²). A round branch 2 mm across stays below that
    // and one 5 mm across exceeds it. Zero means never, not "double walls for everything".
    def = add("tree_support_branch_diameter_double_wall", coFloat);
    def->label = "Branch Diameter with double walls";
    def->category = "Support";
    def->tooltip = "Branches larger than a circle of this diameter get double walls; 0: never.";
    def->side_text = "mm";
    def->min = 0;
    def->max = 100;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(3));

    def = add("tree_support_wall_count", coInt);
    def->label = "Support wall loops";
    def->category = "Support";
    def->tooltip = "Number of walls that enclose the support.";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionInt(0));

    def = add("tree_support_with_infill", coBool);
    def->label = "Tree support with infill";
    def->category = "Support";
    def->tooltip = "Infill inside large hollows of tree support.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    // This is a list, as the chamber and nozzle temperatures below are, so its default is a list
    // with one entry. Switching it on adds an M191 before the start G-code; M191 waits for the
    // chamber to reach its temperature, so printing is held up until then.
    def = add("activate_chamber_temp_control", coBools);
    def->label = "Activate temperature control";
    def->tooltip = "An M191 command goes before the start G-code; commands \"M141/M191 S(0-255)\".";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBools{false});

    def = add("chamber_temperature", coInts);
    def->label = "Chamber temperature";
    def->tooltip = "0 turns chamber heating off.";
    def->side_text = "°C";
    def->min = 0;
    def->max = 1500;
    def->mode = 0;
    // Zero is the "heating off" value, not a target of 0 °C, so code has to test for it before
    // treating the number as a temperature.
    def->set_default_value(new ConfigOptionInts{0});

    def = add("nozzle_temperature", coInts);
    def->label = "Other layers";
    // The short label "Other layers" makes sense just beside a first-layer field. The full label
    // gives the name to use where the option is shown on its own.
    def->full_label = "Nozzle temperature";
    def->tooltip = "Nozzle temperature for layers after the first.";
    def->side_text = "°C";
    def->min = 0;
    def->max = 1500;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{200});

    def = add("nozzle_temperature_range_low", coInts);
    def->label = "Min";
    def->side_text = "°C";
    def->min = 0;
    def->max = 1500;
    def->mode = 0;
    // The low and high ends are separate options, and nothing here ties them together or to
    // nozzle_temperature. The defaults do agree, with 200 lying between 190 and 240; keep that
    // true when changing any of the three.
    def->set_default_value(new ConfigOptionInts{190});

    def = add("nozzle_temperature_range_high", coInts);
    def->label = "Max";
    def->side_text = "°C";
    def->min = 0;
    def->max = 1500;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{240});

    def = add("head_wrap_detect_zone", coPoints);
    def->label = "Head wrap detect zone";
    def->mode = 2;
    // The zone starts as a list without points, so code that walks its outline has to cope with
    // having no first point.
    def->set_default_value(new ConfigOptionPoints());

    def = add("detect_thin_wall", coBool);
    def->label = "Detect thin wall";
    def->category = "Strength";
    def->tooltip = "Walls too thin for two lines are printed as one line.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    // The inserted text is expected to contain the T command itself, so an edited script that
    // drops that command also drops the tool selection.
    def = add("change_filament_gcode", coString);
    def->label = "Change filament G-code";
    def->tooltip = "Inserted at a filament change, including the T command.";
    def->multiline = true;
    def->full_width = true;
    def->height = 5;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("change_extrusion_role_gcode", coString);
    def->label = "Change extrusion role G-code";
    def->tooltip = "Inserted when the extrusion role changes.";
    def->multiline = true;
    def->full_width = true;
    def->height = 5;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("top_surface_line_width", coFloatOrPercent);
    def->label = "Top surface";
    def->category = "Quality";
    def->side_text = "mm or %";
    // Percentages are taken of the nozzle diameter: 105% on a 0.4 mm nozzle gives 0.42 mm. The
    // named key has to exist for a percentage to be resolved.
    def->ratio_over = "nozzle_diameter";
    def->min = 0;
    def->max = 1000;
    def->absolute_max = 10;
    def->mode = 1;
    // The second argument says whether the number is a percentage. With false, the 0 is a plain
    // value in millimetres; with true the same slot would be read relative to the nozzle.
    def->set_default_value(new ConfigOptionFloatOrPercent(0, false));

    def = add("top_surface_speed", coFloat);
    def->label = "Top surface";
    def->category = "Speed";
    def->side_text = "mm/s";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(100));

    // The count works together with top_shell_thickness. With the defaults of 4 layers and 0.6 mm,
    // layers of 0.2 mm give 0.8 mm and the count stands. Layers of 0.1 mm give just 0.4 mm, so the
    // count is raised to 6 to reach 0.6 mm.
    def = add("top_shell_layers", coInt);
    def->label = "Top shell layers";
    def->full_label = "Top solid layers";
    def->category = "Strength";
    def->tooltip = "Solid top layers including the top surface; raised when they are thinner than "
                   "top_shell_thickness.";
    def->min = 0;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInt(4));

    def = add("top_shell_thickness", coFloat);
    def->label = "Top shell thickness";
    def->category = "Strength";
    def->tooltip = "0 disables it (layer count alone decides).";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloat(0.6));

    def = add("travel_speed", coFloat);
    def->label = "Travel";
    def->tooltip = "Speed of travel which is faster and without extrusion";
    def->side_text = "mm/s";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(120));

    def = add("travel_speed_z", coFloat);
    def->side_text = "mm/s";
    // Unlike travel_speed, whose floor is 1, this option accepts 0 and has it as the default, so
    // code must not divide a Z distance by it unchecked.
    def->min = 0;
    def->mode = 2;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("wipe", coBools);
    def->label = "Wipe while retracting";
    def->tooltip = "Move along the last extrusion path while retracting.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBools{false});

    // This length decides how much of the retraction fits into the wipe. What does not fit is done
    // after the move, or before it when retract_before_wipe says so.
    def = add("wipe_distance", coFloats);
    def->label = "Wipe Distance";
    def->tooltip = "Length of the wipe move; retraction left over after the wipe follows it unless "
                   "retract_before_wipe moves it before.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{1});

    def = add("enable_prime_tower", coBool);
    def->label = "Enable";
    def->tooltip =
        "The prime tower cleans the nozzle and steadies the pressure in it before object printing.";
    def->mode = 0;
    // The tower is off by default, which also leaves the flush_into_* options below without effect
    // until it is enabled.
    def->set_default_value(new ConfigOptionBool(false));

    def = add("flush_volumes_vector", coFloats);
    def->label = "Purging volumes - load/unload volumes";
    def->mode = 0;
    // Eight entries make a load and an unload volume for each of four filaments. The length has to
    // stay in step with the matrix below, which is also sized for four.
    def->set_default_value(new ConfigOptionFloats{140, 140, 140, 140, 140, 140, 140, 140});

    def = add("flush_volumes_matrix", coFloats);
    def->label = "Purging volumes";
    def->mode = 0;
    // A flattened 4 x 4 table with one row per filament, so an entry sits at row x 4 + column. The
    // zeros at positions 0, 5, 10 and 15 are the diagonal, where a filament "changes" to itself
    // and needs no purging. Each 280 equals 140 + 140 from the vector above. Adding a fifth
    // filament means 25 entries, not 17.
    def->set_default_value(new ConfigOptionFloats{0, 280, 280, 280, 280, 0, 280, 280, 280, 280, 0,
                                                  280, 280, 280, 280, 0});

    // The table volumes are scaled by this before use: with the default of 0.3, a table entry of
    // 280 becomes an actual flush of 84. Comparing a real purge with the raw matrix therefore
    // gives the wrong answer unless the factor is applied.
    def = add("flush_multiplier", coFloat);
    def->label = "Flush multiplier";
    def->tooltip = "Actual flush volume = multiplier x table volume.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloat(0.3));

    // The amount is a volume, not a filament length. With 1.75 mm filament, whose cross-section is
    // about 2.41 mm², the default of 45 mm³ uses roughly 18.7 mm of filament.
    def = add("prime_volume", coFloat);
    def->label = "Prime volume";
    def->tooltip = "Volume to prime the extruder on the tower.";
    def->side_text = "mm³";
    def->min = 1;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloat(45));

    // The position is stored as two separate lists, one for X and one for Y. An entry in one
    // belongs to the entry with the same index in the other, so lists of different lengths leave a
    // position incomplete.
    def = add("wipe_tower_x", coFloats);
    def->mode = 2;
    def->set_default_value(new ConfigOptionFloats{15});

    def = add("wipe_tower_y", coFloats);
    def->mode = 2;
    def->set_default_value(new ConfigOptionFloats{220});

    def = add("prime_tower_width", coFloat);
    def->label = "Width";
    def->side_text = "mm";
    def->min = 2;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloat(60));

    def = add("wipe_tower_rotation_angle", coFloat);
    def->label = "Wipe tower rotation angle";
    def->tooltip = "Rotation with respect to the X axis.";
    def->side_text = "°";
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("prime_tower_brim_width", coFloat);
    def->label = "Brim width";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(3));

    // For a full cone the base width is 2 x height x tan(angle / 2), so 30° at a height of 50 mm
    // gives about 26.8 mm. The default of 0 gives no widening at all.
    def = add("wipe_tower_cone_angle", coFloat);
    def->label = "Stabilization cone apex angle";
    def->tooltip = "Apex angle of the stabilising cone; larger means a wider base.";
    def->side_text = "°";
    def->min = 0;
    def->max = 90;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("wipe_tower_extra_spacing", coPercent);
    def->label = "Wipe tower purge lines spacing";
    def->tooltip = "Spacing of the purge lines.";
    def->side_text = "%";
    // The floor of 100 means purge lines can be spread apart but not packed closer than normal;
    // 200 doubles their spacing.
    def->min = 100;
    def->max = 300;
    def->mode = 1;
    def->set_default_value(new ConfigOptionPercent(100));

    def = add("wipe_tower_extruder", coInt);
    def->label = "Wipe tower extruder";
    def->category = "Extruders";
    // Zero is a marker for automatic choice and not an extruder number, so it has to be resolved
    // before the value is used to index extruder data.
    def->tooltip = "0 uses any available extruder (non-soluble preferred).";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionInt(0));

    // The label is the same as that of flush_volumes_vector, but the key, the length of ten and
    // the default of 70 differ. Neither list is derived from the other.
    def = add("wiping_volumes_extruders", coFloats);
    def->label = "Purging volumes - load/unload volumes";
    def->tooltip = "Volumes to change from and to each tool, used to build the purge volumes.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloats{70, 70, 70, 70, 70, 70, 70, 70, 70, 70});

    def = add("flush_into_infill", coBool);
    def->label = "Flush into objects' infill";
    def->category = "Flush options";
    def->tooltip = "Purge into infill, only with the prime tower enabled.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("flush_into_support", coBool);
    def->label = "Flush into objects' support";
    def->category = "Flush options";
    def->tooltip = "Purge into support, only with the prime tower enabled.";
    def->mode = 0;
    // Support is the one purge target switched on by default; infill and the object itself have to
    // be chosen. Even so, the flag has no effect while the prime tower is off.
    def->set_default_value(new ConfigOptionBool(true));

    def = add("flush_into_objects", coBool);
    def->label = "Flush into this object";
    def->category = "Flush options";
    def->tooltip = "Purge into this object, only with the prime tower enabled.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("wipe_tower_bridging", coFloat);
    def->label = "Maximal bridging distance";
    def->tooltip = "Largest bridging distance between supports in sparse tower sections.";
    def->side_text = "mm";
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(10));

    // Positive values work in opposite directions on the material: a larger hole removes plastic,
    // while a larger contour in the next option adds it. Neither sets a minimum, since negative
    // values are valid for both.
    def = add("xy_hole_compensation", coFloat);
    def->label = "X-Y hole compensation";
    def->category = "Quality";
    def->tooltip = "Holes grow (positive) or shrink (negative) in XY.";
    def->side_text = "mm";
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("xy_contour_compensation", coFloat);
    def->label = "X-Y contour compensation";
    def->category = "Quality";
    def->tooltip = "Contours grow (positive) or shrink (negative) in XY.";
    def->side_text = "mm";
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("hole_to_polyhole", coBool);
    def->label = "Convert holes to polyholes";
    def->category = "Quality";
    def->tooltip = "Near-circular holes spanning several layers become polyholes (size from nozzle "
                   "and largest diameter).";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("hole_to_polyhole_threshold", coFloatOrPercent);
    def->label = "Polyhole detection margin";
    def->category = "Quality";
    def->tooltip =
        "Largest deviation of a point from the estimated circle radius, in mm or % of the radius.";
    def->side_text = "mm or %";
    def->absolute_max = 10;
    def->mode = 1;
    // The default is an absolute 0.01 mm, because the flag is false. A percentage scales with the
    // hole instead: 1% of a 5 mm radius allows a deviation of 0.05 mm.
    def->set_default_value(new ConfigOptionFloatOrPercent(0.01, false));

    def = add("hole_to_polyhole_twisted", coBool);
    def->label = "Polyhole twist";
    def->category = "Quality";
    def->tooltip = "Rotate the polyhole on every layer.";
    def->mode = 1;
    // Twisting defaults to true but matters just for converted holes, so it changes nothing while
    // hole_to_polyhole is false.
    def->set_default_value(new ConfigOptionBool(true));

    def = add("thumbnails", coPoints);
    def->label = "G-code thumbnails";
    def->tooltip = "Picture sizes in the form \"XxY, XxY, ...\".";
    def->widget_type = 7;
    def->mode = 1;
    // Each point is one picture size, with X as the width and Y as the height, so this default
    // corresponds to the text "300x300". Adding points asks for more pictures.
    def->set_default_value(new ConfigOptionPoints{Eigen::Vector2d(300, 300)});

    def = add("thumbnails_format", coEnum);
    def->label = "Format of G-code thumbnails";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(GCodeThumbnailsFormat{});
    def->enum_values = {"PNG", "JPG", "QOI", "BTT_TFT", "Vx_PNG", "ColPic"};
    def->enum_labels = {"PNG", "JPG", "QOI", "BTT TT", "Vx PNG", "ColPic"};
    def->set_default_value(enum_default<GCodeThumbnailsFormat>("PNG"));

    // Switching this off conflicts with the prime tower, which needs relative extrusion. Both
    // options can be set independently here, so the combination has to be caught where the
    // settings are used.
    def = add("use_relative_e_distances", coBool);
    def->label = "Use relative E distances";
    def->tooltip = "Relative extrusion; the wipe tower works only in relative mode.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("wall_generator", coEnum);
    def->label = "Wall generator";
    def->category = "Quality";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(PerimeterGeneratorType{});
    def->enum_values = {"classic", "arachne"};
    def->enum_labels = {"Classic", "Arachne"};
    def->set_default_value(enum_default<PerimeterGeneratorType>("arachne"));

    // Wall options given in percent are relative to the nozzle diameter. On a 0.4 mm nozzle, this
    // 100% is 0.4 mm, the 25% filter margin and minimum feature size are 0.1 mm, and the 85%
    // minimum widths are 0.34 mm. No ratio_over is set here, so the code that reads them has to do
    // the multiplication.
    def = add("wall_transition_length", coPercent);
    def->label = "Wall transition length";
    def->category = "Quality";
    def->tooltip = "Percent of the nozzle diameter.";
    def->side_text = "%";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionPercent(100));

    def = add("wall_transition_filter_deviation", coPercent);
    def->label = "Wall transitioning filter margin";
    def->category = "Quality";
    def->tooltip = "Percent of the nozzle diameter.";
    def->side_text = "%";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionPercent(25));

    // The test is "greater than": at the default of 10, a wedge of 8° may get transitions and
    // centre walls, while one of 12° gets neither. A higher value therefore allows more of them.
    def = add("wall_transition_angle", coFloat);
    def->label = "Wall transitioning threshold angle";
    def->category = "Quality";
    def->tooltip = "Wedges with an angle greater than this get no transitions and no centre walls.";
    def->side_text = "°";
    def->min = 1;
    def->max = 59;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(10));

    def = add("wall_distribution_count", coInt);
    def->label = "Wall distribution count";
    def->category = "Quality";
    def->tooltip =
        "Number of walls, counted from the centre, over which width variation is spread.";
    def->min = 1;
    def->mode = 1;
    // With 1, the variation in width is taken up nearest the centre and the outer walls keep their
    // width. Higher counts spread it over more walls, moving outwards.
    def->set_default_value(new ConfigOptionInt(1));

    def = add("min_feature_size", coPercent);
    def->label = "Minimum feature size";
    def->category = "Quality";
    def->tooltip = "Percent of the nozzle diameter; thinner features are not printed.";
    def->side_text = "%";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionPercent(25));

    def = add("min_length_factor", coFloat);
    def->label = "Minimum wall length";
    def->category = "Quality";
    def->tooltip =
        "Higher values remove more short unclosed walls; top and bottom surfaces are not affected.";
    def->min = 0;
    def->max = 25;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0.5));

    // The first layer has its own minimum width, equal to the general one by default. A change to
    // min_bead_width does not carry over to this key.
    def = add("initial_layer_min_bead_width", coPercent);
    def->label = "First layer minimum wall width";
    def->category = "Quality";
    def->tooltip = "Percent of the nozzle diameter.";
    def->side_text = "%";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionPercent(85));

    def = add("min_bead_width", coPercent);
    def->label = "Minimum wall width";
    def->category = "Quality";
    def->tooltip = "Percent of the nozzle diameter.";
    def->side_text = "%";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionPercent(85));

    // The value is free text holding rows of four numbers: two weights in kg, then a speed and an
    // acceleration. This entry checks neither the brackets nor the row length, so the code that
    // parses it has to handle malformed input.
    def = add("acceleration_limit_mess", coString);
    def->label = "Weight limit speed and acceleration";
    def->side_text = "[[kg,kg,mm/s,mm/s²]]";
    def->multiline = true;
    def->full_width = true;
    def->height = 5;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    // The layout matches the weight table, but the first two numbers of a row are heights in mm.
    // Rows copied from one table to the other would still parse while meaning something else.
    def = add("speed_limit_to_height", coString);
    def->label = "Height limit speed and acceleration";
    def->side_text = "[[mm,mm,mm/s,mm/s²]]";
    def->multiline = true;
    def->full_width = true;
    def->height = 5;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    // The switch is kept apart from the table, so a stored table survives being turned off. Code
    // should test the flag before reading the text.
    def = add("acceleration_limit_mess_enable", coBool);
    def->label = "Weight limit speed and acceleration Enable";
    def->category = "Weight limit speed and acceleration Enable";
    def->tooltip = "Weight limit speed and acceleration Enable";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("speed_limit_to_height_enable", coBool);
    def->label = "Height limit speed and acceleration Enable";
    def->category = "Height limit speed and acceleration Enable";
    def->tooltip = "Height limit speed and acceleration Enable";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("material_flow_dependent_temperature", coBool);
    def->label = "Change the temperature for each layer automatically with the average flow speed "
                 "of that layer.";
    def->category = "Auto Temperature";
    def->tooltip = "Change the temperature for each layer automatically with the average flow "
                   "speed of that layer.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBool(false));

    // Each row pairs a flow figure with a temperature, in that order, so rows here have two
    // numbers and not the four of the limit tables. It belongs to
    // material_flow_dependent_temperature, which is off by default.
    def = add("material_flow_temp_graph", coString);
    def->label = "Flow Temperature Graph";
    def->side_text = "[[mm³,.C]]";
    def->multiline = true;
    def->full_width = true;
    def->height = 5;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("norvanta_flush_time", coFloat);
    def->label = "Time per flushing";
    def->tooltip = "Time per flushing";
    def->side_text = "s";
    def->min = 0;
    def->mode = 1;
    // This is a time for one flush, not a total: ten flushes at the default of 86 s add up to 860
    // s.
    def->set_default_value(new ConfigOptionFloat(86));
}

} // namespace Plyvex
