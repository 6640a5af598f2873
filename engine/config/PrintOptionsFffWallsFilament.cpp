// Fused-filament options: surface patterns, outer walls, wall order, extruder clearances,
// bed mesh, flow and pressure advance, the filament block and sparse infill.

#include "engine/config/PrintConfigDefinition.hpp"

#include "engine/config/PrintOptionTableHelpers.hpp"

namespace Plyvex {

void PrintConfigDefinition::init_fff_wall_extruder_and_filament_options() {
    ConfigOptionDefinition* def = nullptr;

    def = add("ensure_vertical_shell_thickness", coEnum);
    def->label = "Ensure vertical shell thickness";
    def->category = "Strength";
    def->tooltip = "Adds solid infill near sloping surfaces to keep the vertical shell thickness: "
                   "none nowhere; ensure_critical_only not for walls; ensure_moderate on heavily "
                   "sloping surfaces only; ensure_all on all suitable sloping surfaces.";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(EnsureVerticalShellThickness{});
    def->enum_values = {"none", "ensure_critical_only", "ensure_moderate", "ensure_all"};
    def->enum_labels = {"None", "Critical Only", "Moderate", "All"};
    def->set_default_value(enum_default<EnsureVerticalShellThickness>("ensure_all"));

    def = add("top_surface_pattern", coEnum);
    def->label = "Top surface pattern";
    def->category = "Strength";
    def->tooltip = "Pattern of top surface infill.";
    def->mode = 0;
    def->enum_keys_map = &enum_keys_map_of(InfillPattern{});
    def->enum_values = {
        "concentric",         "zig-zag",      "monotonic",         "monotonicline",
        "alignedrectilinear", "hilbertcurve", "archimedeanchords", "octagramspiral"};
    def->enum_labels = {"Concentric",         "Rectilinear",         "Monotonic",
                        "Monotonic line",     "Aligned Rectilinear", "Hilbert Curve",
                        "Archimedean Chords", "Octagram Spiral"};
    def->set_default_value(enum_default<InfillPattern>("monotonic"));

    def = add("bottom_surface_pattern", coEnum);
    def->label = "Bottom surface pattern";
    def->category = "Strength";
    def->tooltip = "Pattern of bottom surface infill, not of bridges.";
    def->mode = 0;
    def->enum_keys_map = &enum_keys_map_of(InfillPattern{});
    def->enum_values = {
        "concentric",         "zig-zag",      "monotonic",         "monotonicline",
        "alignedrectilinear", "hilbertcurve", "archimedeanchords", "octagramspiral"};
    def->enum_labels = {"Concentric",         "Rectilinear",         "Monotonic",
                        "Monotonic line",     "Aligned Rectilinear", "Hilbert Curve",
                        "Archimedean Chords", "Octagram Spiral"};
    def->set_default_value(enum_default<InfillPattern>("monotonic"));

    def = add("internal_solid_infill_pattern", coEnum);
    def->label = "Internal solid infill pattern";
    def->category = "Strength";
    def->tooltip = "Pattern of internal solid infill; small areas use the concentric pattern when "
                   "narrow internal solid infill detection is on.";
    def->mode = 0;
    def->enum_keys_map = &enum_keys_map_of(InfillPattern{});
    def->enum_values = {
        "concentric",         "zig-zag",      "monotonic",         "monotonicline",
        "alignedrectilinear", "hilbertcurve", "archimedeanchords", "octagramspiral"};
    def->enum_labels = {"Concentric",         "Rectilinear",         "Monotonic",
                        "Monotonic line",     "Aligned Rectilinear", "Hilbert Curve",
                        "Archimedean Chords", "Octagram Spiral"};
    def->set_default_value(enum_default<InfillPattern>("monotonic"));

    def = add("outer_wall_line_width", coFloatOrPercent);
    def->label = "Outer wall";
    def->category = "Quality";
    def->side_text = "mm or %";
    def->ratio_over = "nozzle_diameter";
    def->min = 0;
    def->max = 1000;
    def->absolute_max = 10;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(0, false));

    def = add("outer_wall_speed", coFloat);
    def->label = "Outer wall";
    def->category = "Speed";
    def->tooltip = "Speed of the outermost, visible wall.";
    def->side_text = "mm/s";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(60));

    def = add("small_perimeter_speed", coFloatOrPercent);
    def->label = "Small perimeters";
    def->category = "Speed";
    def->tooltip =
        "Speed of perimeters whose radius is at most small_perimeter_threshold; 0 means automatic.";
    def->side_text = "mm/s or %";
    def->ratio_over = "outer_wall_speed";
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(50, true));

    def = add("small_perimeter_threshold", coFloat);
    def->label = "Small perimeters threshold";
    def->category = "Speed";
    def->tooltip = "Length threshold for small perimeters.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("wall_sequence", coEnum);
    def->label = "Walls printing order";
    def->category = "Quality";
    def->tooltip =
        "Order of inner and outer walls; \"inner-outer-inner wall\" needs at least 3 walls: inner "
        "walls from the third on first, then the outer wall, then the first inner wall.";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(WallSequence{});
    def->enum_values = {"inner wall/outer wall", "outer wall/inner wall", "inner-outer-inner wall"};
    def->enum_labels = {"Inner/Outer", "Outer/Inner", "Inner/Outer/Inner"};
    def->set_default_value(enum_default<WallSequence>("inner wall/outer wall"));

    def = add("is_infill_first", coBool);
    def->label = "Print infill first";
    def->category = "Quality";
    def->tooltip = "When set, infill is printed before the walls.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("wall_direction", coEnum);
    def->label = "Wall loop direction";
    def->category = "Quality";
    def->tooltip = "Auto: counter-clockwise unless overhang_reverse reverses it; the other values "
                   "force the direction; not used in spiral vase mode.";
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(WallDirection{});
    def->enum_values = {"auto", "ccw", "cw"};
    def->enum_labels = {"Auto", "Counter clockwise", "Clockwise"};
    def->set_default_value(enum_default<WallDirection>("auto"));

    def = add("extruder", coInt);
    def->label = "Extruder";
    def->category = "Extruders";
    def->widget_type = 1;
    def->min = 0;
    def->mode = 1;
    def->enum_labels = {"default", "1", "2", "3", "4", "5"};

    def = add("extruder_clearance_height_to_rod", coFloat);
    def->label = "Height to rod";
    def->tooltip = "Distance from the nozzle tip to the lower rod, for collision avoidance when "
                   "printing object by object.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(40));

    def = add("extruder_clearance_height_to_lid", coFloat);
    def->label = "Height to lid";
    def->tooltip = "Distance from the nozzle tip to the lid, for collision avoidance when printing "
                   "object by object.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(120));

    def = add("extruder_clearance_radius", coFloat);
    def->label = "Radius";
    def->tooltip =
        "Clearance radius of the extruder, for collision avoidance when printing object by object.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(40));

    def = add("bed_mesh_min", coPoint);
    def->label = "Bed mesh min";
    def->tooltip = "Lower corner of the area the bed mesh may probe; the adaptive bed mesh never "
                   "exceeds it; the default means no limit.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionPoint(Eigen::Vector2d(-99999, -99999)));

    def = add("bed_mesh_max", coPoint);
    def->label = "Bed mesh max";
    def->tooltip = "Upper corner of the area the bed mesh may probe; the adaptive bed mesh never "
                   "exceeds it; the default means no limit.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionPoint(Eigen::Vector2d(99999, 99999)));

    def = add("bed_mesh_probe_distance", coPoint);
    def->label = "Probe point distance";
    def->tooltip = "Preferred distance between probe points in X and Y.";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionPoint(Eigen::Vector2d(50, 50)));

    def = add("adaptive_bed_mesh_margin", coFloat);
    def->label = "Mesh margin";
    def->tooltip = "Margin by which the adaptive bed mesh area is grown in X and Y.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("extruder_colour", coStrings);
    def->label = "Extruder Color";
    def->tooltip = "Display colour in the host only.";
    def->widget_type = 3;
    def->mode = 1;
    def->set_default_value(new ConfigOptionStrings{""});

    def = add("extruder_offset", coPoints);
    def->label = "Extruder offset";
    def->side_text = "mm";
    def->mode = 1;
    def->set_default_value(new ConfigOptionPoints{Eigen::Vector2d(0, 0)});

    def = add("filament_flow_ratio", coFloats);
    def->label = "Flow ratio";
    def->tooltip = "Scales all extrusion of this filament.";
    def->max = 2;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{1});

    def = add("print_flow_ratio", coFloat);
    def->label = "Flow ratio";
    def->tooltip = "Scales all extrusion of the process.";
    def->min = 0;
    def->max = 2;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(1));

    def = add("enable_pressure_advance", coBools);
    def->label = "Enable pressure advance";
    def->tooltip = "Switches pressure_advance on.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBools{false});

    def = add("pressure_advance", coFloats);
    def->label = "Pressure advance";
    def->tooltip = "Pressure advance (Klipper) or linear advance factor (Marlin).";
    def->max = 2;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{0.02});

    def = add("line_width", coFloatOrPercent);
    def->label = "Default";
    def->category = "Quality";
    def->tooltip = "Used for every line width that is 0.";
    def->side_text = "mm or %";
    def->ratio_over = "nozzle_diameter";
    def->min = 0;
    def->max = 1000;
    def->absolute_max = 10;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(0, false));

    def = add("reduce_fan_stop_start_freq", coBools);
    def->label = "Keep fan always on";
    def->tooltip = "The part-cooling fan never stops and runs at least at its minimum speed.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionBools{false});

    def = add("fan_cooling_layer_time", coFloats);
    def->label = "Layer time";
    def->tooltip = "The fan runs for layers whose estimated time is below this; its speed is "
                   "interpolated between the minimum and maximum fan speeds by layer time.";
    def->side_text = "s";
    def->min = 0;
    def->max = 1000;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloats{60});

    def = add("default_filament_colour", coStrings);
    def->label = "Default color";
    def->widget_type = 3;
    def->mode = 1;
    def->set_default_value(new ConfigOptionStrings{""});

    def = add("filament_colour", coStrings);
    def->label = "Color";
    def->tooltip = "Display colour in the host only.";
    def->widget_type = 3;
    def->mode = 1;
    def->set_default_value(new ConfigOptionStrings{"#F2754E"});

    def = add("filament_notes", coStrings);
    def->label = "Filament notes";
    def->multiline = true;
    def->full_width = true;
    def->height = 13;
    def->mode = 1;
    def->set_default_value(new ConfigOptionStrings{""});

    def = add("required_nozzle_HRC", coInts);
    def->label = "Required nozzle HRC";
    def->tooltip = "Minimum nozzle hardness the filament needs; 0 means no check.";
    def->min = 0;
    def->max = 500;
    def->mode = 2;
    def->set_default_value(new ConfigOptionInts{0});

    def = add("filament_max_volumetric_speed", coFloats);
    def->label = "Max volumetric speed";
    def->tooltip = "Print speed is limited so that the molten volume per second stays below this; "
                   "must not be 0.";
    def->side_text = "mm³/s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{2});

    def = add("machine_load_filament_time", coFloat);
    def->label = "Filament load time";
    def->tooltip = "Time to load a filament at a filament change; for statistics only.";
    def->side_text = "s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("machine_unload_filament_time", coFloat);
    def->label = "Filament unload time";
    def->tooltip = "Time to unload a filament at a filament change; for statistics only.";
    def->side_text = "s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("filament_diameter", coFloats);
    def->label = "Diameter";
    def->tooltip = "Used to compute the extrusion amounts.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloats{1.75});

    def = add("filament_shrink", coPercents);
    def->label = "Shrinkage";
    def->tooltip = "Shrinkage after cooling (94% when 94 mm is measured instead of 100 mm); the "
                   "part is scaled in XY to compensate, after the spacing checks; only the "
                   "filament of the perimeters counts.";
    def->side_text = "%";
    def->min = 10;
    def->mode = 1;
    def->set_default_value(new ConfigOptionPercents{100});

    def = add("filament_loading_speed", coFloats);
    def->label = "Loading speed";
    def->tooltip = "Speed of loading the filament on the wipe tower.";
    def->side_text = "mm/s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{28});

    def = add("filament_loading_speed_start", coFloats);
    def->label = "Loading speed at the start";
    def->tooltip = "Speed at the very beginning of loading.";
    def->side_text = "mm/s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{3});

    def = add("filament_unloading_speed", coFloats);
    def->label = "Unloading speed";
    def->tooltip = "Speed of unloading on the wipe tower (not the first part of unloading right "
                   "after ramming).";
    def->side_text = "mm/s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{90});

    def = add("filament_unloading_speed_start", coFloats);
    def->label = "Unloading speed at the start";
    def->tooltip = "Speed of unloading the filament tip right after ramming.";
    def->side_text = "mm/s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{100});

    def = add("filament_toolchange_delay", coFloats);
    def->label = "Delay after unloading";
    def->tooltip = "Wait after unloading.";
    def->side_text = "s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{0});

    def = add("filament_cooling_moves", coInts);
    def->label = "Number of cooling moves";
    def->tooltip = "Number of back-and-forth cooling moves in the cooling tubes.";
    def->max = 20;
    def->mode = 1;
    def->set_default_value(new ConfigOptionInts{4});

    def = add("filament_cooling_initial_speed", coFloats);
    def->label = "Speed of the first cooling move";
    def->tooltip = "Cooling moves accelerate starting at this speed.";
    def->side_text = "mm/s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{2.2});

    def = add("filament_minimal_purge_on_wipe_tower", coFloats);
    def->label = "Minimal purge on wipe tower";
    def->tooltip = "Amount always primed into the wipe tower after a tool change before purging "
                   "into infill or a sacrificial object.";
    def->side_text = "mm³";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{15});

    def = add("filament_cooling_final_speed", coFloats);
    def->label = "Speed of the last cooling move";
    def->tooltip = "Cooling moves accelerate up to this speed.";
    def->side_text = "mm/s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{3.4});

    def = add("filament_load_time", coFloats);
    def->label = "Filament load time";
    def->tooltip = "Time the firmware needs to load a filament at a tool change (T command); added "
                   "to the print time estimate.";
    def->side_text = "s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{0});

    def = add("filament_ramming_parameters", coStrings);
    def->label = "Ramming parameters";
    def->tooltip = "Ramming parameters, a text edited by the host.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionStrings{
        "120 100 6.6 6.8 7.2 7.6 7.9 8.2 8.7 9.4 9.9 10.0| 0.05 6.6 0.45 6.8 0.95 7.8 1.45 8.3 "
        "1.95 9.7 2.45 10 2.95 7.6 3.45 7.6 3.95 7.6 4.45 7.6 4.95 7.6"});

    def = add("filament_unload_time", coFloats);
    def->label = "Filament unload time";
    def->tooltip = "Time the firmware needs to unload a filament at a tool change (T command); "
                   "added to the print time estimate.";
    def->side_text = "s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{0});

    def = add("filament_multitool_ramming", coBools);
    def->label = "Enable ramming for multitool setups";
    def->tooltip =
        "In multi-tool setups (single_extruder_multi_material off) a small amount is rammed on the "
        "wipe tower right before the tool change; only with the wipe tower.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBools{false});

    def = add("filament_multitool_ramming_volume", coFloats);
    def->label = "Multitool ramming volume";
    def->tooltip = "Volume rammed before the tool change.";
    def->side_text = "mm³";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{10});

    def = add("filament_multitool_ramming_flow", coFloats);
    def->label = "Multitool ramming flow";
    def->tooltip = "Flow of that ramming.";
    def->side_text = "mm³/s";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{10});

    def = add("filament_density", coFloats);
    def->label = "Density";
    def->tooltip = "For statistics only.";
    def->side_text = "g/cm³";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{0});

    def = add("filament_type", coStrings);
    def->label = "Type";
    def->widget_type = 2;
    def->widget_flags = "show_value";
    def->mode = 0;
    def->enum_values = {"PLA",      "ABS",    "ASA",    "PETG",   "TPU",     "PC",  "PA",
                        "PA-CF",    "PA6-CF", "PLA-CF", "PET-CF", "PETG-CF", "PVA", "HIPS",
                        "PLA-AERO", "PPS",    "PPS-CF", "PPA-CF", "PPA-GF"};
    def->set_default_value(new ConfigOptionStrings{"PLA"});

    def = add("filament_soluble", coBools);
    def->label = "Soluble material";
    def->tooltip = "Soluble material, usually for support and support interface.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBools{false});

    def = add("filament_is_support", coBools);
    def->label = "Support material";
    def->tooltip = "Support material, usually for support and support interface.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBools{false});

    def = add("temperature_vitrification", coInts);
    def->label = "Softening temperature";
    def->tooltip = "Softening temperature; when the bed temperature reaches it, opening the door "
                   "or removing the lid is advised.";
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{100});

    def = add("filament_cost", coFloats);
    def->label = "Price";
    def->tooltip = "For statistics only.";
    def->side_text = "money/kg";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{0});

    def = add("filament_settings_id", coStrings);
    def->mode = 0;
    def->set_default_value(new ConfigOptionStrings{""});

    def = add("filament_ids", coStrings);
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 0;
    def->set_default_value(new ConfigOptionStrings());

    def = add("filament_vendor", coStrings);
    def->label = "Vendor";
    def->cli = ConfigOptionDefinition::nocli;
    def->widget_type = 2;
    def->widget_flags = "show_value";
    def->mode = 1;
    def->enum_values = {"Norvanta", "Generic"};
    def->set_default_value(new ConfigOptionStrings{"(Norvanta)"});

    def = add("infill_direction", coFloat);
    def->label = "Infill direction";
    def->category = "Strength";
    def->tooltip = "Angle of the sparse infill's start or main direction.";
    def->side_text = "°";
    def->min = 0;
    def->max = 360;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(45));

    def = add("sparse_infill_density", coPercent);
    def->label = "Sparse infill density";
    def->category = "Strength";
    def->tooltip =
        "100% turns sparse infill into solid infill printed with internal_solid_infill_pattern.";
    def->side_text = "%";
    def->min = 0;
    def->max = 100;
    def->mode = 0;
    def->set_default_value(new ConfigOptionPercent(20));

    def = add("sparse_infill_pattern", coEnum);
    def->label = "Sparse infill pattern";
    def->category = "Strength";
    def->mode = 0;
    def->enum_keys_map = &enum_keys_map_of(InfillPattern{});
    def->enum_values = {"concentric",
                        "zig-zag",
                        "grid",
                        "line",
                        "cubic",
                        "triangles",
                        "tri-hexagon",
                        "gyroid",
                        "honeycomb",
                        "adaptivecubic",
                        "alignedrectilinear",
                        "3dhoneycomb",
                        "hilbertcurve",
                        "archimedeanchords",
                        "octagramspiral",
                        "supportcubic",
                        "lightning",
                        "cross",
                        "cross3d",
                        "quarter_cubic",
                        "tetrahedral"};
    def->enum_labels = {"Concentric",
                        "Rectilinear",
                        "Grid",
                        "Line",
                        "Cubic",
                        "Triangles",
                        "Tri-hexagon",
                        "Gyroid",
                        "Honeycomb",
                        "Adaptive Cubic",
                        "Aligned Rectilinear",
                        "3D Honeycomb",
                        "Hilbert Curve",
                        "Archimedean Chords",
                        "Octagram Spiral",
                        "Support Cubic",
                        "Lightning",
                        "Cross",
                        "Cross3d",
                        "quarter_cubic",
                        "tetrahedral"};
    def->set_default_value(enum_default<InfillPattern>("cubic"));

    def = add("ai_infill", coBool);
    def->label = "AI Infill";
    def->category = "Strength";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("infill_anchor", coFloatOrPercent);
    def->label = "Sparse infill anchor length";
    def->category = "Strength";
    def->tooltip = "Anchors an infill line to a perimeter with a short perimeter segment; when no "
                   "segment shorter than infill_anchor_max joins two infill lines, the line is "
                   "anchored on one side only, with a segment at most this long; 0 disables "
                   "anchors attached to a single infill line.";
    def->side_text = "mm or %";
    def->ratio_over = "sparse_infill_line_width";
    def->widget_type = 2;
    def->absolute_max = 1000;
    def->mode = 1;
    def->enum_values = {"0", "1", "2", "5", "10", "1000"};
    def->enum_labels = {"0 (no open anchors)", "1 mm", "2 mm", "5 mm", "10 mm", "1000 (unlimited)"};
    def->set_default_value(new ConfigOptionFloatOrPercent(400, true));

    def = add("infill_anchor_max", coFloatOrPercent);
    def->label = "Maximum length of the infill anchor";
    def->category = "Strength";
    def->tooltip = "Upper length of the anchor; 0 selects the older connection method, equivalent "
                   "to 1000 with infill_anchor 0.";
    def->side_text = "mm or %";
    def->ratio_over = "sparse_infill_line_width";
    def->widget_type = 2;
    def->absolute_max = 1000;
    def->mode = 1;
    def->enum_values = {"0", "1", "2", "5", "10", "1000"};
    def->enum_labels = {"0 (Simple connect)", "1 mm", "2 mm", "5 mm", "10 mm", "1000 (unlimited)"};
    def->set_default_value(new ConfigOptionFloatOrPercent(20, false));
}

} // namespace Plyvex
