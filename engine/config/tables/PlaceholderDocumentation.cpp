#include "engine/config/tables/PlaceholderDocumentation.hpp"

namespace Plyvex {

namespace {

std::string role_tooltip(const char* first_line) {
    return std::string(first_line) +
           "\nPossible Values:\n[\"Perimeter\", \"ExternalPerimeter\", \"OverhangPerimeter\", "
           "\"InternalInfill\", \"SolidInfill\", \"TopSolidInfill\", \"BottomSurface\", "
           "\"BridgeInfill\", \"GapFill\", \"Ironing\", \"Skirt\", \"Brim\", \"SupportMaterial\", "
           "\"SupportMaterialInterface\", \"SupportTransition\", \"WipeTower\", \"Mixed\"]";
}

struct PlaceholderRow {
    const char* key;
    ConfigOptionTypeCode type;
    const char* label;
    std::string tooltip;
};

} // namespace

const ConfigDefinition& placeholder_doc_table() {
    static const ConfigDefinition table = [] {
        const PlaceholderRow rows[] = {
            {"layer_num", coInt, "Layer number",
             "Index of the current layer. One-based (i.e. first layer is number 1)."},
            {"layer_z", coFloat, "Layer z",
             "Height of the current layer above the print bed, measured to the top of the layer."},
            {"max_layer_z", coFloat, "Maximal layer z",
             "Height of the last layer above the print bed."},
            {"filament_extruder_id", coInt, "Filament extruder ID",
             "The current extruder ID. The same as current_extruder."},
            {"previous_extruder", coInt, "Previous extruder",
             "Index of the extruder that is being unloaded. The index is zero based (first "
             "extruder has index 0)."},
            {"next_extruder", coInt, "Next extruder",
             "Index of the extruder that is being loaded. The index is zero based (first extruder "
             "has index 0)."},
            {"relative_e_axis", coBool, "Relative e-axis",
             "Indicates if relative positioning is being used"},
            {"toolchange_count", coInt, "Toolchange count",
             "The number of toolchanges throught the print"},
            {"fan_speed", coNone, "", ""},
            {"old_retract_length", coFloat, "Old retract length",
             "The retraction length of the previous filament"},
            {"new_retract_length", coFloat, "New retract length",
             "The retraction lenght of the new filament"},
            {"old_retract_length_toolchange", coFloat, "Old retract length toolchange",
             "The toolchange retraction length of the previous filament"},
            {"new_retract_length_toolchange", coFloat, "New retract length toolchange",
             "The toolchange retraction length of the new filament"},
            {"old_filament_temp", coInt, "Old filament temp", "The old filament temp"},
            {"new_filament_temp", coInt, "New filament temp", "The new filament temp"},
            {"x_after_toolchange", coFloat, "X after toolchange", "The x pos after toolchange"},
            {"y_after_toolchange", coFloat, "Y after toolchange", "The y pos after toolchange"},
            {"z_after_toolchange", coFloat, "Z after toolchange", "The z pos after toolchange"},
            {"first_flush_volume", coFloat, "First flush volume", "The first flush volume"},
            {"second_flush_volume", coFloat, "Second flush volume", "The second flush volume"},
            {"old_filament_e_feedrate", coInt, "Old filament e feedrate",
             "The old filament extruder feedrate"},
            {"new_filament_e_feedrate", coInt, "New filament e feedrate",
             "The new filament extruder feedrate"},
            {"travel_point_1_x", coFloat, "Travel point 1 x", "The travel point 1 x"},
            {"travel_point_1_y", coFloat, "Travel point 1 y", "The travel point 1 y"},
            {"travel_point_2_x", coFloat, "Travel point 2 x", "The travel point 2 x"},
            {"travel_point_2_y", coFloat, "Travel point 2 y", "The travel point 2 y"},
            {"travel_point_3_x", coFloat, "Travel point 3 x", "The travel point 3 x"},
            {"travel_point_3_y", coFloat, "Travel point 3 y", "The travel point 3 y"},
            {"flush_length_1", coFloat, "Flush Length 1", "The first flush length"},
            {"flush_length_2", coFloat, "Flush Length 2", "The second flush length"},
            {"flush_length_3", coFloat, "Flush Length 3", "The third flush length"},
            {"flush_length_4", coFloat, "Flush Length 4", "The fourth flush length"},
            {"extrusion_role", coString, "Extrusion role",
             role_tooltip("The new extrusion role/type that is going to be used")},
            {"last_extrusion_role", coString, "Last extrusion role",
             role_tooltip("The previously used extrusion role/type")},
        };
        ConfigDefinition t;
        for (const PlaceholderRow& row : rows) {
            ConfigOptionDefinition* def = t.add(row.key, row.type);
            def->label = row.label;
            def->tooltip = row.tooltip;
        }
        return t;
    }();
    return table;
}

const std::map<std::string, std::vector<std::string>>& gcode_template_placeholders() {
    static const std::map<std::string, std::vector<std::string>> table = [] {
        const std::vector<std::string> layer = {"layer_num", "layer_z", "max_layer_z"};
        std::vector<std::string> with_extruder = layer;
        with_extruder.push_back("filament_extruder_id");
        std::vector<std::string> filament_change = layer;
        filament_change.insert(filament_change.end(), {"next_extruder",
                                                       "previous_extruder",
                                                       "fan_speed",
                                                       "first_flush_volume",
                                                       "flush_length_1",
                                                       "flush_length_2",
                                                       "flush_length_3",
                                                       "flush_length_4",
                                                       "new_filament_e_feedrate",
                                                       "new_filament_temp",
                                                       "new_retract_length",
                                                       "new_retract_length_toolchange",
                                                       "old_filament_e_feedrate",
                                                       "old_filament_temp",
                                                       "old_retract_length",
                                                       "old_retract_length_toolchange",
                                                       "relative_e_axis",
                                                       "second_flush_volume",
                                                       "toolchange_count",
                                                       "toolchange_z",
                                                       "travel_point_1_x",
                                                       "travel_point_1_y",
                                                       "travel_point_2_x",
                                                       "travel_point_2_y",
                                                       "travel_point_3_x",
                                                       "travel_point_3_y",
                                                       "x_after_toolchange",
                                                       "y_after_toolchange",
                                                       "z_after_toolchange"});
        const std::pair<const char*, std::vector<std::string>> pairs[] = {
            {"machine_start_gcode", {}},
            {"machine_end_gcode", with_extruder},
            {"before_layer_change_gcode", layer},
            {"layer_change_gcode", layer},
            {"timelapse_gcode", layer},
            {"change_filament_gcode", filament_change},
            {"change_extrusion_role_gcode",
             {"layer_num", "layer_z", "extrusion_role", "last_extrusion_role"}},
            {"printing_by_object_gcode", {}},
            {"machine_pause_gcode", {}},
            {"template_custom_gcode", {}},
            {"filament_start_gcode", {"filament_extruder_id"}},
            {"filament_end_gcode", with_extruder},
        };
        std::map<std::string, std::vector<std::string>> map;
        for (const auto& [key, names] : pairs)
            map.emplace(key, names);
        return map;
    }();
    return table;
}

} // namespace Plyvex
