// Fused-filament options: machine limits, fans, layer-height bounds, print host, tool
// parking, overhangs, post-processing, printer identity and raft.

#include "engine/config/PrintConfigDefinition.hpp"

#include "engine/config/PrintOptionTableHelpers.hpp"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/format.hpp>
#include <vector>

namespace Plyvex {

// Fills the definitions one after another through a single pointer and leaves their technology
// unassigned; the constructor's next tagging pass marks them as FFF. The min and max set here are
// what first_option_out_of_range compares values with. Each option is judged alone, so relations
// between two options are not covered.
void PrintConfigDefinition::init_fff_machine_limit_and_cooling_options() {
    ConfigOptionDefinition* def = nullptr;

    def = add("has_scarf_joint_seam", coBool);
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    // Per-axis machine limits: speed, acceleration and jerk of each axis.
    struct AxisLimits {
        // Stays in lower case because it becomes the end of the option key; the upper-case form is
        // made separately for the texts.
        const char* name;
        std::vector<double> max_speed;
        std::vector<double> max_acceleration;
        std::vector<double> max_jerk;
    };
    // Four axes with three limits each give twelve options. Each vector becomes the default list
    // of one option, so the order of its two entries has to be kept.
    const std::vector<AxisLimits> axes{
        {"x", {500., 200.}, {1000., 1000.}, {10., 10.}},
        {"y", {500., 200.}, {1000., 1000.}, {10., 10.}},
        {"z", {12., 12.}, {500., 200.}, {0.2, 0.4}},
        {"e", {120., 120.}, {5000., 5000.}, {2.5, 2.5}},
    };
    for (const AxisLimits& axis : axes) {
        const std::string upper = boost::algorithm::to_upper_copy(std::string(axis.name));
        // Captures by reference, which is fine as it is called only within the same pass of the
        // loop. Every label and tooltip given to it must contain %1%, since boost::format throws
        // when it is fed an argument it has no place for.
        const auto add_limit = [&](const char* prefix, const char* full_label, const char* tooltip,
                                   const char* side_text, const std::vector<double>& values) {
            // The conversion to std::string is needed: prefix and axis.name are both plain
            // character pointers, which cannot be joined with +.
            ConfigOptionDefinition* limit = add(prefix + std::string(axis.name), coFloats);
            limit->full_label = (boost::format(full_label) % upper).str();
            limit->category = "Machine limits";
            limit->tooltip = (boost::format(tooltip) % upper).str();
            limit->side_text = side_text;
            limit->min = 0;
            limit->mode = 0;
            limit->set_default_value(new ConfigOptionFloats(values));
        };
        // For the z axis this call adds machine_max_speed_z, labelled "Maximum speed Z", with the
        // default 12, 12. The two calls below add machine_max_acceleration_z with 500, 200 and
        // machine_max_jerk_z with 0.2, 0.4.
        add_limit("machine_max_speed_", "Maximum speed %1%", "Maximum speed of %1% axis", "mm/s",
                  axis.max_speed);
        add_limit("machine_max_acceleration_", "Maximum acceleration %1%",
                  "Maximum acceleration of the %1% axis", "mm/s²", axis.max_acceleration);
        add_limit("machine_max_jerk_", "Maximum jerk %1%", "Maximum jerk of the %1% axis", "mm/s",
                  axis.max_jerk);
    }

    def = add("machine_min_extruding_rate", coFloats);
    def->full_label = "Minimum speed for extruding";
    def->category = "Machine limits";
    def->tooltip = "Minimum speed for extruding (M205 S)";
    def->side_text = "mm/s";
    def->min = 0;
    def->mode = 2;
    // Two entries, as in the per-axis limits above. A minimum speed of 0 holds back nothing, so by
    // default neither this option nor the travel one below has an effect.
    def->set_default_value(new ConfigOptionFloats{0, 0});

    def = add("machine_min_travel_rate", coFloats);
    def->full_label = "Minimum travel speed";
    def->category = "Machine limits";
    def->tooltip = "Minimum travel speed (M205 T)";
    def->side_text = "mm/s";
    def->min = 0;
    def->mode = 2;
    def->set_default_value(new ConfigOptionFloats{0, 0});

    def = add("machine_max_acceleration_extruding", coFloats);
    def->full_label = "Maximum acceleration for extruding";
    def->category = "Machine limits";
    def->tooltip = "Maximum acceleration for extruding (M204 P)";
    def->side_text = "mm/s²";
    def->min = 0;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloats{1500, 1250});

    def = add("machine_max_acceleration_retracting", coFloats);
    def->full_label = "Maximum acceleration for retracting";
    def->category = "Machine limits";
    def->tooltip = "Maximum acceleration for retracting (M204 R)";
    def->side_text = "mm/s²";
    def->min = 0;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloats{1500, 1250});

    def = add("machine_max_acceleration_travel", coFloats);
    def->full_label = "Maximum acceleration for travel";
    def->category = "Machine limits";
    def->tooltip = "Maximum acceleration for travel (M204 T), it only applies to Marlin 2";
    def->side_text = "mm/s²";
    def->min = 0;
    def->mode = 1;
    // Starts at 0, 0, unlike the 1500, 1250 of extruding and retracting. Code that divides by an
    // acceleration must deal with 0 before using this one.
    def->set_default_value(new ConfigOptionFloats{0, 0});

    def = add("fan_max_speed", coFloats);
    def->label = "Fan speed";
    def->tooltip = "Upper limit of the part cooling fan speed when automatic cooling raises it.";
    def->side_text = "%";
    def->min = 0;
    def->max = 100;
    def->mode = 0;
    // The braces make a list with the single entry 100. Together with the 20 of fan_min_speed the
    // default span is 20 to 100 %. A minimum of 80 with a maximum of 50 would pass the range
    // check, as each value is within its own limits.
    def->set_default_value(new ConfigOptionFloats{100});

    def = add("max_layer_height", coFloats);
    def->label = "Max";
    def->tooltip = "Largest layer height of the extruder; bounds adaptive layer height.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    // Taken literally, this 0 and the 0.07 of min_layer_height would leave no height between them,
    // so code that uses the pair has to handle a maximum of 0 separately.
    def->set_default_value(new ConfigOptionFloats{0});

    def = add("max_volumetric_extrusion_rate_slope", coFloat);
    def->label = "Extrusion rate smoothing";
    def->tooltip = "Largest change of volumetric flow per second; 0 disables the smoothing; a "
                   "non-zero value disables arc fitting.";
    def->side_text = "mm³/s²";
    def->min = 0;
    def->mode = 1;
    // With the default of 0 the smoothing is off, and the segment length defined next has nothing
    // to act on.
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("max_volumetric_extrusion_rate_slope_segment_length", coInt);
    def->label = "Smoothing segment length";
    def->tooltip =
        "Lower values give smoother flow transitions and larger G-code. Allowed values: 1-5";
    // The tooltip states the same bounds as text, so change both together. As an integer option it
    // has just five possible values.
    def->min = 1;
    def->max = 5;
    def->mode = 1;
    def->set_default_value(new ConfigOptionInt(3));

    def = add("fan_min_speed", coFloats);
    def->label = "Fan speed";
    def->tooltip = "Minimum speed for part cooling fan";
    def->side_text = "%";
    def->min = 0;
    def->max = 100;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloats{20});

    def = add("enable_special_area_additional_cooling_fan", coBools);
    def->label = "Enable special area additional cooling fan";
    def->tooltip = "Enable special area additional cooling fan";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBools{false});

    // The option is a percentage, while the command named in the tooltip takes 0 to 255, so the
    // value has to be scaled on output: 20 % becomes 51 and 100 % becomes 255.
    def = add("additional_cooling_fan_speed", coInts);
    def->label = "Fan speed";
    def->tooltip = "Auxiliary part-cooling fan speed, not used in the first no-cooling layers; "
                   "G-code \"M106 P2 S(0-255)\".";
    def->side_text = "%";
    def->min = 0;
    def->max = 100;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{0});

    def = add("cool_special_cds_fan_speed", coInts);
    def->label = "Fan speed for overhangs";
    def->tooltip = "Auxiliary part-cooling fan speed, not used in the first no-cooling layers; "
                   "G-code \"M106 P2 S(0-255)\".";
    def->side_text = "%";
    def->min = 0;
    def->max = 100;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInts{0});

    def = add("cool_cds_fan_start_at_height", coFloats);
    def->label = "Regular Cds Fan Speed at Height";
    def->tooltip = "Height from which these fans run at their regular speed.";
    def->side_text = "mm";
    def->min = 0;
    def->max = 500;
    def->mode = 0;
    // With layers of 0.2 mm, the tops at 0.2 and 0.4 mm lie below this height and the third, at
    // 0.6 mm, is the first above it.
    def->set_default_value(new ConfigOptionFloats{0.5});

    def = add("min_layer_height", coFloats);
    def->label = "Min";
    def->tooltip = "Smallest layer height of the extruder; bounds adaptive layer height.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{0.07});

    def = add("slow_down_min_speed", coFloats);
    def->label = "Min print speed";
    def->tooltip = "Lowest speed to which slowing down for layer cooling may go.";
    def->side_text = "mm/s";
    def->min = 0;
    def->mode = 1;
    // Cooling may slow a layer down to 10 mm/s and no further. The range also admits 0, which
    // amounts to no lower bound.
    def->set_default_value(new ConfigOptionFloats{10});

    def = add("nozzle_diameter", coFloats);
    def->label = "Nozzle diameter";
    def->tooltip = "Diameter of nozzle";
    def->side_text = "mm";
    // Only an upper limit is given here. That a nozzle must be wider than 0 is a matter for
    // option_must_be_positive, not for a minimum in this block.
    def->max = 100;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloats{0.4});

    def = add("notes", coString);
    def->label = "Configuration notes";
    def->tooltip = "Text added to the G-code header comments.";
    // The text may therefore contain line breaks. When it is written to the G-code header, each
    // line needs its own comment mark, or the rest would be read as commands.
    def->multiline = true;
    def->full_width = true;
    def->height = 13;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("host_type", coEnum);
    def->label = "Host Type";
    def->tooltip = "Riru Riveze can upload G-code files to a printer host. This field must contain "
                   "the kind of the host.";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(PrintHostType{});
    // The values pair up with the labels by position, eleven of each: the third, "octoprint", is
    // shown as "Octo/Klipper". A new host needs an entry in both lists at the same place, and its
    // text in the key map if it is to serve as a default.
    def->enum_values = {"dravolink", "dravoconnect", "octoprint",  "duet",
                        "flashair",  "astrobox",     "repetier",   "mks",
                        "obico",     "flashforge",   "simplyprint"};
    def->enum_labels = {"DravoLink", "DravoConnect", "Octo/Klipper", "Duet",
                        "FlashAir",  "AstroBox",     "Repetier",     "MKS",
                        "Obico",     "Flashforge",   "SimplyPrint"};
    def->set_default_value(enum_default<PrintHostType>("octoprint"));

    def = add("nozzle_volume", coFloat);
    def->label = "Nozzle volume";
    def->tooltip = "Volume of the nozzle between the cutter and the nozzle end.";
    def->side_text = "mm³";
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    // Measured to the middle of the tube. With the default length of 5 mm the tube reaches from
    // 91.5 - 2.5 = 89 mm to 91.5 + 2.5 = 94 mm from the extruder tip.
    def = add("cooling_tube_retraction", coFloat);
    def->label = "Cooling tube position";
    def->tooltip = "Distance of the cooling tube centre from the extruder tip.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(91.5));

    def = add("cooling_tube_length", coFloat);
    def->label = "Cooling tube length";
    def->tooltip = "Length of the cooling tube that bounds the cooling moves.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(5));

    def = add("high_current_on_filament_swap", coBool);
    def->label = "High extruder current on filament swap";
    def->tooltip = "Raise the extruder motor current during the filament exchange sequence.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("parking_pos_retraction", coFloat);
    def->label = "Filament parking position";
    def->tooltip = "Distance from the extruder tip to the parking position of unloaded filament; "
                   "must match the printer firmware.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    // Half a millimetre beyond the default centre of the cooling tube, so parked filament ends
    // inside the default span of 89 to 94 mm.
    def->set_default_value(new ConfigOptionFloat(92));

    def = add("extra_loading_move", coFloat);
    def->label = "Extra loading distance";
    def->tooltip = "0: the load move equals the unload move; positive: loads further; negative: "
                   "the load move is shorter.";
    def->side_text = "mm";
    def->mode = 1;
    // No minimum is set because negative values are meaningful. At -2, an unload of 90 mm is
    // followed by a load of 88 mm.
    def->set_default_value(new ConfigOptionFloat(-2));

    def = add("start_end_points", coPoints);
    def->label = "Start end points";
    def->tooltip = "The two points of the path from the cutter area to the waste chute.";
    def->read_only = true;
    def->mode = 2;
    // The order gives the direction: the cutter end first, the chute end second. Both points lie
    // outside the default 200 x 200 mm bed (y is -3 and 245), so they must not be checked against
    // the bed outline.
    def->set_default_value(
        new ConfigOptionPoints{Eigen::Vector2d(30, -3), Eigen::Vector2d(54, 245)});

    def = add("reduce_infill_retraction", coBool);
    def->label = "Reduce infill retraction";
    def->tooltip = "No retraction when the travel lies wholly inside infill area; fewer "
                   "retractions, slower slicing.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("ooze_prevention", coBool);
    def->label = "Enable";
    def->mode = 2;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("filename_format", coString);
    def->label = "Filename format";
    def->tooltip = "Template of the exported file name with placeholders in braces.";
    def->full_width = true;
    def->mode = 1;
    // For a model "cube" printed in PLA this gives a name like cube_PLA_1h2m.gcode. The index
    // initial_tool picks the material of the first tool used. The print time is a result of
    // slicing, so the name can be completed only afterwards.
    def->set_default_value(new ConfigOptionString(
        "{input_filename_base}_{filament_type[initial_tool]}_{print_time}.gcode"));

    def = add("make_overhang_printable", coBool);
    def->label = "Make overhangs printable";
    def->category = "Quality";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("make_overhang_printable_angle", coFloat);
    def->label = "Make overhangs printable - Maximum angle";
    def->category = "Quality";
    def->tooltip = "90 leaves the model unchanged; 0 replaces all overhangs with conical material.";
    def->side_text = "°";
    // The ends of the range are the two extremes: 90 changes nothing and 0 fills below every
    // overhang. The angle matters only while make_overhang_printable is on.
    def->min = 0;
    def->max = 90;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(55));

    // An area, not a diameter: a round hole 10 mm across has about 78.5 mm². It stays open with a
    // value of 100 and is filled with a value of 50.
    def = add("make_overhang_printable_hole_size", coFloat);
    def->label = "Make overhangs printable - Hole area";
    def->category = "Quality";
    def->tooltip = "Largest hole area in the model base that is not filled by conical material; 0 "
                   "fills all holes.";
    def->side_text = "mm²";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("detect_overhang_wall", coBool);
    def->label = "Detect overhang wall";
    def->category = "Quality";
    def->tooltip = "Overhang measured as a share of the line width selects the speed; at 100 % the "
                   "bridge speed is used.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));

    def = add("wall_filament", coInt);
    def->label = "Walls";
    def->category = "Extruders";
    def->tooltip = "Filament number.";
    // Filaments are numbered from 1, so subtract 1 before indexing a list with this value. No
    // upper limit is set: a number above the count of filaments in use passes the range check.
    def->min = 1;
    def->mode = 2;
    def->set_default_value(new ConfigOptionInt(1));

    def = add("inner_wall_line_width", coFloatOrPercent);
    def->label = "Inner wall";
    def->category = "Quality";
    def->side_text = "mm or %";
    // A percentage is taken of the nozzle diameter: 105 % with a 0.4 mm nozzle is 0.42 mm. The
    // same number can be millimetres or percent, so the wide max of 1000 leaves room for
    // percentages.
    def->ratio_over = "nozzle_diameter";
    def->min = 0;
    def->max = 1000;
    def->absolute_max = 10;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloatOrPercent(0, false));

    def = add("inner_wall_speed", coFloat);
    def->label = "Inner wall";
    def->category = "Speed";
    def->side_text = "mm/s";
    def->aliases = {"perimeter_feed_rate"};
    // Starting at 1 and not at 0 keeps out a wall speed of zero, with which a move would never
    // end.
    def->min = 1;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(60));

    def = add("wall_loops", coInt);
    def->label = "Wall loops";
    def->category = "Strength";
    def->min = 0;
    def->max = 1000;
    def->mode = 0;
    def->set_default_value(new ConfigOptionInt(2));

    // With the default of 2 wall loops, layers alternate between 2 and 3 walls when this is on.
    def = add("alternate_extra_wall", coBool);
    def->label = "Alternate extra wall";
    def->category = "Strength";
    def->tooltip = "Adds one wall on every other layer; consider disabling "
                   "ensure_vertical_shell_thickness together with it.";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    def = add("post_process", coStrings);
    def->label = "Post-processing Scripts";
    def->tooltip = "Absolute paths of scripts run on the output file, which receive the G-code "
                   "path as first argument.";
    // Here the flag belongs to a list option: the value is a vector with one script per entry, not
    // a single text with line breaks as in notes.
    def->multiline = true;
    def->full_width = true;
    def->height = 6;
    def->widget_flags = "serialized";
    def->mode = 1;
    def->set_default_value(new ConfigOptionStrings());

    def = add("printer_model", coString);
    def->label = "Printer type";
    def->tooltip = "Type of the printer";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 0;
    def->set_default_value(new ConfigOptionString());

    def = add("printer_notes", coString);
    def->label = "Printer notes";
    def->multiline = true;
    def->full_width = true;
    def->height = 13;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("printer_variant", coString);
    def->label = "Printer variant";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 0;
    def->set_default_value(new ConfigOptionString());

    // Like printer_settings_id below, it has no label, so code that displays options cannot count
    // on one being there.
    def = add("print_settings_id", coString);
    def->mode = 0;
    def->set_default_value(new ConfigOptionString());

    def = add("printer_settings_id", coString);
    def->mode = 0;
    def->set_default_value(new ConfigOptionString());

    def = add("raft_contact_distance", coFloat);
    def->label = "Raft contact Z distance";
    def->category = "Support";
    def->tooltip = "Z gap between object and raft; ignored for soluble interface.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0.1));

    def = add("raft_expansion", coFloat);
    def->label = "Raft expansion";
    def->category = "Support";
    def->tooltip = "Grows all raft layers in the XY plane.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    // Growth applies on every side: a raft 100 mm wide becomes 103 mm wide. No max is set here;
    // the reach meant for such growths is widest_offset_setting.
    def->set_default_value(new ConfigOptionFloat(1.5));

    def = add("raft_first_layer_density", coPercent);
    def->label = "Initial layer density";
    def->category = "Support";
    def->tooltip = "Density of the first raft or support layer.";
    def->side_text = "%";
    // A minimum of 10 rules out an empty first layer, which would leave the layers above it
    // without a base.
    def->min = 10;
    def->max = 100;
    def->mode = 1;
    def->set_default_value(new ConfigOptionPercent(90));

    def = add("raft_first_layer_expansion", coFloat);
    def->label = "Initial layer expansion";
    def->category = "Support";
    def->tooltip = "Grows the first raft or support layer.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(2));

    def = add("raft_layers", coInt);
    def->label = "Raft layers";
    def->category = "Support";
    def->tooltip = "The object is raised by this number of support layers.";
    def->side_text = "layers";
    def->min = 0;
    def->max = 100;
    def->mode = 1;
    // No raft by default. The raft_first_layer options above still count in that case, because
    // they also shape the first layer of supports.
    def->set_default_value(new ConfigOptionInt(0));

    def = add("resolution", coFloat);
    def->label = "Resolution";
    def->tooltip = "Tolerance of the contour simplification before path generation.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    // Equal to 10,000 of the engine's plane units of 1e-6 mm. The range includes 0, a tolerance
    // that allows no deviation from the contour.
    def->set_default_value(new ConfigOptionFloat(0.01));
}

} // namespace Plyvex
