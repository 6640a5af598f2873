// Families of print options that differ only in a few fields: one shape row per family
// and a loop over its members.

#include "engine/config/SpeedSettingLimit.hpp"
#include "engine/config/tables/PrintOptionRows.hpp"

#include <iterator>
#include <string>

namespace Plyvex {

namespace {

constexpr int32_t no_min = std::numeric_limits<int32_t>::min();
constexpr int32_t no_max = std::numeric_limits<int32_t>::max();

} // namespace

void add_plate_temperature_options(ConfigDefinition& table) {
    constexpr PrintOptionRow other_layers{
        .type = coInts,
        .side_text = "°C",
        .min = 0,
        .max = 300,
        .mode = OptionMode::Simple,
        .label = "Other layers",
        .full_label = "Bed temperature",
        .tooltip = "0 means the filament cannot be printed on this plate.",
    };
    constexpr PrintOptionRow initial_layer{
        .type = coInts,
        .side_text = "°C",
        .mode = OptionMode::Simple,
        .label = "Initial layer",
        .full_label = "Initial layer bed temperature",
        .tooltip =
            "First-layer bed temperature; 0 means the filament cannot be printed on this plate.",
    };
    // The limits of the initial layer differ between the plates.
    struct Plate {
        const char* name;
        const char* temperature;
        int32_t initial_min;
        int32_t initial_max;
    };
    constexpr Plate plates[] = {
        {"cool_plate", "35", 0, 120},
        {"eng_plate", "45", 0, 300},
        {"hot_plate", "45", no_min, 300},
        {"textured_plate", "45", 0, 300},
    };
    for (const Plate& plate : plates) {
        const std::string key = std::string(plate.name) + "_temp";
        const std::string initial_key = key + "_initial_layer";
        PrintOptionRow row = other_layers;
        row.key = key.c_str();
        row.default_text = plate.temperature;
        add_option_row(table, row);
        row = initial_layer;
        row.key = initial_key.c_str();
        row.default_text = plate.temperature;
        row.min = plate.initial_min;
        row.max = plate.initial_max;
        add_option_row(table, row);
    }
}

void add_overhang_speed_options(ConfigDefinition& table) {
    constexpr PrintOptionRow shape{
        .type = coFloatOrPercent,
        .default_text = "0",
        .side_text = "mm/s or %",
        .min = 0,
        .max = fastest_speed_setting,
        .mode = OptionMode::Advanced,
        .category = "Speed",
        .tooltip = "Speed for overhang degrees in the range of the label.",
        .ratio_over = "outer_wall_speed",
    };
    // Overhang degree ranges, in quarters.
    constexpr const char* ranges[] = {"(10%, 25%)", "[25%, 50%)", "[50%, 75%)", "[75%, 100%)"};
    for (int quarter = 1; quarter <= 4; ++quarter) {
        const std::string key = "overhang_" + std::to_string(quarter) + "_4_speed";
        PrintOptionRow row = shape;
        row.key = key.c_str();
        row.label = ranges[quarter - 1];
        add_option_row(table, row);
    }
}

void add_machine_axis_limit_options(ConfigDefinition& table) {
    struct Limit {
        const char* prefix;
        const char* full_label;
        const char* tooltip;
        const char* side_text;
        int32_t max;
    };
    constexpr Limit limits[] = {
        {"machine_max_speed_", "Maximum speed ", "Maximum speed of ", "mm/s",
         fastest_speed_setting},
        {"machine_max_acceleration_", "Maximum acceleration ", "Maximum acceleration of the ",
         "mm/s²", no_max},
        {"machine_max_jerk_", "Maximum jerk ", "Maximum jerk of the ", "mm/s",
         fastest_speed_setting},
    };
    // Defaults of each axis, for normal and for silent mode, in the order of `limits`.
    struct Axis {
        const char* name;
        const char* upper_name;
        const char* defaults[3];
    };
    constexpr Axis axes[] = {
        {"x", "X", {"500,200", "1000,1000", "10,10"}},
        {"y", "Y", {"500,200", "1000,1000", "10,10"}},
        {"z", "Z", {"12,12", "500,200", "0.2,0.4"}},
        {"e", "E", {"120,120", "5000,5000", "2.5,2.5"}},
    };
    constexpr PrintOptionRow shape{
        .type = coFloats,
        .min = 0,
        .mode = OptionMode::Simple,
        .category = "Machine limits",
    };
    for (const Axis& axis : axes) {
        for (size_t i = 0; i < std::size(limits); ++i) {
            const Limit& limit = limits[i];
            const std::string key = limit.prefix + std::string(axis.name);
            const std::string full_label = limit.full_label + std::string(axis.upper_name);
            const std::string tooltip = limit.tooltip + std::string(axis.upper_name) + " axis";
            PrintOptionRow row = shape;
            row.key = key.c_str();
            row.default_text = axis.defaults[i];
            row.side_text = limit.side_text;
            row.max = limit.max;
            row.full_label = full_label.c_str();
            row.tooltip = tooltip.c_str();
            add_option_row(table, row);
        }
    }
}

void add_resin_axis_correction_options(ConfigDefinition& table) {
    constexpr PrintOptionRow printer{
        .type = coFloat,
        .default_text = "1",
        .min = 0,
        .mode = OptionMode::Advanced,
        .label = " ",
        .full_label = " ",
        .tooltip = " ",
    };
    PrintOptionRow material = printer;
    material.label = "";
    for (const char* axis : {"x", "y", "z"}) {
        const std::string printer_key = std::string("relative_correction_") + axis;
        const std::string material_key = std::string("material_correction_") + axis;
        PrintOptionRow row = printer;
        row.key = printer_key.c_str();
        add_option_row(table, row);
        row = material;
        row.key = material_key.c_str();
        add_option_row(table, row);
    }
}

} // namespace Plyvex
