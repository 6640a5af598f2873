#include "engine/config/tables/PrintConfigDefinition.hpp"

#include "engine/config/Exception.hpp"
#include "engine/config/tables/PrintOptionRows.hpp"

#include <limits>
#include <vector>

namespace Plyvex {

namespace {

// The default of a filament override: one nil item, "no override", so that the printer's
// own retraction settings apply until a filament profile sets its own.
const ConfigOption* no_override(ConfigOptionTypeCode type) {
    switch (type) {
    case coFloats:
        return new ConfigOptionFloatsNullable(
            std::vector<double>{std::numeric_limits<double>::quiet_NaN()});
    case coPercents:
        return new ConfigOptionPercentsNullable(
            std::vector<double>{std::numeric_limits<double>::quiet_NaN()});
    case coBools:
        return new ConfigOptionBoolsNullable(std::vector<uint8_t>{nil_bool});
    case coEnums:
        return new ConfigOptionEnumsGenericNullable(std::vector<int32_t>{nil_int});
    default:
        return nullptr;
    }
}

// The per-filament overrides of the per-extruder retraction options: nullable copies of
// those definitions that override nothing by default, without limits. The two speed overrides
// carry a full label that their bases lack, and their bases' limits: a speed beyond them
// would be written as an absurd feed rate.
void add_filament_override_options(ConfigDefinition& table) {
    struct Override {
        const char* base_key;
        OptionMode mode;
        const char* full_label = nullptr; // nullptr: the base's
        bool base_limits = false;
    };
    constexpr Override overrides[] = {
        {"retraction_length", OptionMode::Simple},
        {"z_hop", OptionMode::Simple},
        {"z_hop_types", OptionMode::Advanced},
        {"retract_lift_above", OptionMode::Advanced},
        {"retract_lift_below", OptionMode::Advanced},
        {"retract_lift_enforce", OptionMode::Advanced},
        {"retraction_speed", OptionMode::Advanced, "Retraction Speed", true},
        {"deretraction_speed", OptionMode::Advanced, "Deretraction Speed", true},
        {"retract_restart_extra", OptionMode::Advanced},
        {"retraction_minimum_travel", OptionMode::Advanced},
        {"wipe_distance", OptionMode::Advanced},
        {"retract_when_changing_layer", OptionMode::Advanced},
        {"wipe", OptionMode::Advanced},
        {"retract_before_wipe", OptionMode::Advanced},
    };
    for (const Override& entry : overrides) {
        const ConfigOptionDefinition* base = table.get(entry.base_key);
        if (base == nullptr)
            throw ConfigurationError(std::string("Filament override without base option ") +
                                     entry.base_key);
        ConfigOptionDefinition* def =
            table.add_nullable(std::string("filament_") + entry.base_key, base->type);
        def->label = base->label;
        def->full_label = entry.full_label != nullptr ? entry.full_label : base->full_label;
        def->tooltip = base->tooltip;
        def->side_text = base->side_text;
        if (entry.base_limits) {
            def->min = base->min;
            def->max = base->max;
        }
        def->enum_keys_map = base->enum_keys_map;
        def->enum_labels = base->enum_labels;
        def->enum_values = base->enum_values;
        def->mode = static_cast<int32_t>(entry.mode);
        def->set_default_value(no_override(base->type));
    }
}

void add_rows(ConfigDefinition& table, std::span<const PrintOptionRow> rows) {
    for (const PrintOptionRow& row : rows)
        add_option_row(table, row);
}

} // namespace

PrintConfigDefinition::PrintConfigDefinition() {
    init_common_options();
    assign_technology(OptionTechnology::Any);
    init_fff_options();
    init_extruder_keys();
    assign_technology(OptionTechnology::FFF);
    init_sla_options();
    assign_technology(OptionTechnology::SLA);
}

void PrintConfigDefinition::assign_technology(OptionTechnology technology) {
    for (auto& entry : options)
        if (entry.second.technology == OptionTechnology::Unassigned)
            entry.second.technology = technology;
}

void PrintConfigDefinition::init_common_options() {
    add_rows(*this, common_option_rows());
}

void PrintConfigDefinition::init_fff_options() {
    add_rows(*this, fff_bed_shell_and_bridge_rows());
    add_rows(*this, fff_wall_extruder_and_filament_rows());
    add_rows(*this, fff_motion_and_gcode_rows());
    add_rows(*this, fff_machine_limit_and_cooling_rows());
    add_rows(*this, fff_retraction_seam_and_support_rows());
    add_rows(*this, fff_support_tower_and_wall_generator_rows());
    add_plate_temperature_options(*this);
    add_overhang_speed_options(*this);
    add_machine_axis_limit_options(*this);
    add_filament_override_options(*this);
}

void PrintConfigDefinition::init_sla_options() {
    add_rows(*this, sla_option_rows());
    add_resin_axis_correction_options(*this);
}

void PrintConfigDefinition::init_extruder_keys() {
    per_extruder_keys_ = {"nozzle_diameter",
                          "min_layer_height",
                          "max_layer_height",
                          "extruder_offset",
                          "retraction_length",
                          "z_hop",
                          "z_hop_types",
                          "retract_lift_above",
                          "retract_lift_below",
                          "retract_lift_enforce",
                          "retraction_speed",
                          "deretraction_speed",
                          "retract_before_wipe",
                          "retract_restart_extra",
                          "retraction_minimum_travel",
                          "wipe",
                          "wipe_distance",
                          "retract_when_changing_layer",
                          "retract_length_toolchange",
                          "retract_restart_extra_toolchange",
                          "extruder_colour",
                          "default_filament_profile"};
    per_extruder_retract_keys_ = {"deretraction_speed",
                                  "retract_before_wipe",
                                  "retract_lift_above",
                                  "retract_lift_below",
                                  "retract_lift_enforce",
                                  "retract_restart_extra",
                                  "retract_when_changing_layer",
                                  "retraction_length",
                                  "retraction_minimum_travel",
                                  "retraction_speed",
                                  "wipe",
                                  "wipe_distance",
                                  "z_hop",
                                  "z_hop_types"};
}

const PrintConfigDefinition& print_config_def() {
    static const PrintConfigDefinition table;
    return table;
}

} // namespace Plyvex
