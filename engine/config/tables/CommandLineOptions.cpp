#include "engine/config/tables/CommandLineOptions.hpp"

#include "engine/config/tables/PrintConfigDefinition.hpp"

#include <initializer_list>

namespace Plyvex {

namespace {

struct CliRow {
    const char* key;
    ConfigOptionTypeCode type;
    const char* label;
    const char* tooltip;
    const char* cli;
    const char* cli_argument;
    const ConfigOption* default_value; // owned by the table once added; none for no default
};

ConfigDefinition build_table(std::initializer_list<CliRow> rows) {
    ConfigDefinition table;
    for (const CliRow& row : rows) {
        ConfigOptionDefinition* def = table.add(row.key, row.type);
        def->label = row.label;
        def->tooltip = row.tooltip;
        def->cli = row.cli;
        def->cli_argument = row.cli_argument;
        if (row.default_value != nullptr)
            def->set_default_value(row.default_value);
    }
    return table;
}

} // namespace

const ConfigDefinition& cli_action_table() {
    static const ConfigDefinition table = build_table({
        {"export_3mf", coString, "Export 3MF", "Export project as 3MF.", "", "filename.3mf",
         new ConfigOptionString("output.3mf")},
        {"export_slicedata", coString, "Export slicing data", "Export slicing data to a folder.",
         "", "slicing_data_directory", new ConfigOptionString("cached_data")},
        {"load_slicedata", coStrings, "Load slicing data",
         "Load cached slicing data from directory", "", "slicing_data_directory",
         new ConfigOptionStrings{"cached_data"}},
        {"export_stl", coBool, "Export STL", "Export the objects as multiple STL.", "", "",
         new ConfigOptionBool(false)},
        {"slice", coInt, "Slice", "Slice the plates: 0-all plates, i-plate i, others-invalid",
         "slice", "option", new ConfigOptionInt(0)},
        {"help", coBool, "Help", "Show command help.", "help|h", "", new ConfigOptionBool(false)},
        {"uptodate", coBool, "UpToDate", "Update the configs values of 3mf to latest.", "uptodate",
         "", new ConfigOptionBool(false)},
        {"load_defaultfila", coBool, "Load default filaments",
         "Load first filament as default for those not loaded", "", "option",
         new ConfigOptionBool(false)},
        {"min_save", coBool, "Minimum save", "export 3mf with minimum size.", "", "option",
         new ConfigOptionBool(false)},
        {"min_save", coBool, "Minimum save", "export 3mf with minimum size.", "", "option",
         new ConfigOptionBool(false)},
        {"mtcpp", coInt, "mtcpp", "max triangle count per plate for slicing.", "mtcpp", "count",
         new ConfigOptionInt(1000000)},
        {"mstpp", coInt, "mstpp", "max slicing time per plate in seconds.", "mstpp", "time",
         new ConfigOptionInt(300)},
        {"no_check", coBool, "No check",
         "Do not run any validity checks, such as gcode path conflicts check.", "", "",
         new ConfigOptionBool(false)},
        {"normative_check", coBool, "Normative check", "Check the normative items.", "", "option",
         new ConfigOptionBool(true)},
        {"info", coBool, "Output Model Info", "Output the model's information.", "", "",
         new ConfigOptionBool(false)},
        {"export_settings", coString, "Export Settings", "Export settings to a file.", "",
         "settings.json", new ConfigOptionString("output.json")},
        {"pipe", coString, "Send progress to pipe", "Send progress to pipe.", "", "pipename",
         new ConfigOptionString("")},
    });
    return table;
}

const ConfigDefinition& cli_transform_table() {
    static const ConfigDefinition table = build_table({
        {"arrange", coInt, "Arrange Options", "Arrange options: 0-disable, 1-enable, others-auto",
         "", "option", new ConfigOptionInt(0)},
        {"repetitions", coInt, "Repetions count", "Repetions count of the whole model", "", "count",
         new ConfigOptionInt(1)},
        {"ensure_on_bed", coBool, "Ensure on bed",
         "Lift the object above the bed when it is partially below. Disabled by default", "", "",
         new ConfigOptionBool(false)},
        {"assemble", coBool, "Assemble",
         "Arrange the supplied models in a plate and merge them in a single model in order to "
         "perform actions once.",
         "", "", new ConfigOptionBool(false)},
        {"convert_unit", coBool, "Convert Unit", "Convert the units of model", "", "",
         new ConfigOptionBool(false)},
        {"orient", coInt, "Orient Options", "Orient options: 0-disable, 1-enable, others-auto", "",
         "", new ConfigOptionInt(0)},
        {"rotate", coFloat, "Rotate", "Rotation angle around the Z axis in degrees.", "", "",
         new ConfigOptionFloat(0)},
        {"rotate_x", coFloat, "Rotate around X", "Rotation angle around the X axis in degrees.", "",
         "", new ConfigOptionFloat(0)},
        {"rotate_y", coFloat, "Rotate around Y", "Rotation angle around the Y axis in degrees.", "",
         "", new ConfigOptionFloat(0)},
        {"scale", coFloat, "Scale", "Scale the model by a float factor", "", "factor",
         new ConfigOptionFloat(1)},
    });
    return table;
}

const ConfigDefinition& cli_misc_table() {
    static const ConfigDefinition table = [] {
        ConfigDefinition misc = build_table({
            {"load_settings", coStrings, "Load General Settings",
             "Load process/machine settings from the specified file", "",
             "\"setting1.json;setting2.json\"", new ConfigOptionStrings()},
            {"load_filaments", coStrings, "Load Filament Settings",
             "Load filament settings from the specified file list", "",
             "\"filament1.json;filament2.json;...\"", new ConfigOptionStrings()},
            {"skip_objects", coInts, "Skip Objects", "Skip some objects in this print", "",
             "\"3,5,10,77\"", new ConfigOptionInts()},
            {"clone_objects", coInts, "Clone Objects", "Clone objects in the load list", "",
             "\"1,3,1,10\"", new ConfigOptionInts()},
            {"uptodate_settings", coStrings,
             "load uptodate process/machine settings when using uptodate",
             "load uptodate process/machine settings from the specified file when using uptodate",
             "", "\"setting1.json;setting2.json\"", new ConfigOptionStrings()},
            {"uptodate_filaments", coStrings, "load uptodate filament settings when using uptodate",
             "load uptodate filament settings from the specified file when using uptodate", "",
             "\"filament1.json;filament2.json;...\"", new ConfigOptionStrings()},
            {"load_assemble_list", coString, "Load assemble list",
             "Load assemble object list from config file", "", "assemble_list.json",
             new ConfigOptionString("")},
            {"datadir", coString, "Data directory",
             "Load and store settings at the given directory. This is useful for maintaining "
             "different profiles or including configurations from a network storage.",
             "", "", nullptr},
            {"outputdir", coString, "Output directory", "Output directory for the exported files.",
             "", "dir", new ConfigOptionString("")},
            {"debug", coInt, "Debug level",
             "Sets debug logging level. 0:fatal, 1:error, 2:warning, 3:info, 4:debug, 5:trace\n",
             "", "level", new ConfigOptionInt(1)},
            {"enable_timelapse", coBool, "Enable timeplapse for print",
             "If enabled, this slicing will be considered using timelapse", "", "",
             new ConfigOptionBool(false)},
            {"load_custom_gcodes", coString, "Load custom gcode", "Load custom gcode from json", "",
             "custom_gcode_toolchange.json", new ConfigOptionString("")},
            {"load_filament_ids", coInts, "Load filament ids", "Load filament ids for each object",
             "", "\"1,2,3,1\"", new ConfigOptionInts()},
            {"allow_multicolor_oneplate", coBool, "Allow multiple color on one plate",
             "If enabled, the arrange will allow multiple color on one plate", "", "",
             new ConfigOptionBool(true)},
            {"allow_rotations", coBool, "Allow rotatations when arrange",
             "If enabled, the arrange will allow rotations when place object", "", "",
             new ConfigOptionBool(true)},
            {"avoid_extrusion_cali_region", coBool,
             "Avoid extrusion calibrate region when doing arrange",
             "If enabled, the arrange will avoid extrusion calibrate region when place object", "",
             "", new ConfigOptionBool(false)},
            {"skip_modified_gcodes", coBool, "Skip modified gcodes in 3mf",
             "Skip the modified gcodes in 3mf from Printer or filament Presets", "", "option",
             new ConfigOptionBool(false)},
            {"bildhaus_name", coString, "Bildhaus name", "Bildhaus name to generate this 3mf", "",
             "name", new ConfigOptionString("")},
            {"bildhaus_version", coString, "Bildhaus version",
             "Bildhaus version to generate this 3mf", "", "version", new ConfigOptionString("")},
        });
        misc.options.at("debug").min = 0;
        return misc;
    }();
    return table;
}

ConfigOptionDefinition copy_definition(const ConfigOptionDefinition& source) {
    ConfigOptionDefinition copy;
    copy.key = source.key;
    copy.type = source.type;
    copy.nullable = source.nullable;
    if (source.default_value)
        copy.default_value = source.default_value->clone();
    copy.widget_type = source.widget_type;
    copy.widget_flags = source.widget_flags;
    copy.label = source.label;
    copy.full_label = source.full_label;
    copy.technology = source.technology;
    copy.category = source.category;
    copy.tooltip = source.tooltip;
    copy.side_text = source.side_text;
    copy.cli = source.cli;
    copy.cli_argument = source.cli_argument;
    copy.ratio_over = source.ratio_over;
    copy.multiline = source.multiline;
    copy.full_width = source.full_width;
    copy.read_only = source.read_only;
    copy.height = source.height;
    copy.min = source.min;
    copy.max = source.max;
    copy.absolute_max = source.absolute_max;
    copy.mode = source.mode;
    copy.aliases = source.aliases;
    copy.shortcut_keys = source.shortcut_keys;
    copy.enum_values = source.enum_values;
    copy.enum_labels = source.enum_labels;
    copy.enum_keys_map = source.enum_keys_map;
    return copy;
}

const ConfigDefinition& combined_cli_option_table() {
    static const ConfigDefinition table = [] {
        ConfigDefinition combined;
        for (const ConfigDefinition* source :
             {static_cast<const ConfigDefinition*>(&print_config_def()), &cli_action_table(),
              &cli_transform_table(), &cli_misc_table()})
            for (const auto& [key, def] : source->options)
                combined.options.try_emplace(key, copy_definition(def));
        return combined;
    }();
    return table;
}

} // namespace Plyvex
