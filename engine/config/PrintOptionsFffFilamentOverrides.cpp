// Per-filament overrides of the per-extruder retraction settings, and the last
// fused-filament option.

#include "engine/config/PrintConfigDefinition.hpp"

#include "engine/config/Exception.hpp"
#include "engine/config/PrintOptionTableHelpers.hpp"

namespace Plyvex {

namespace {

// The nullable counterpart of a per-extruder default: a nil item means "no override".
const ConfigOption* nullable_copy(const ConfigOption& base) {
    // type() decides which concrete class the cast may assume. The values are copied as they are,
    // so the override's default starts with the base's real entries and not with nil.
    switch (base.type()) {
    case coFloats:
        return new ConfigOptionFloatsNullable(static_cast<const ConfigOptionFloats&>(base).values);
    case coPercents:
        return new ConfigOptionPercentsNullable(
            static_cast<const ConfigOptionPercents&>(base).values);
    case coBools:
        return new ConfigOptionBoolsNullable(static_cast<const ConfigOptionBools&>(base).values);
    case coEnums:
        return new ConfigOptionEnumsGenericNullable(
            static_cast<const ConfigOptionEnumsGeneric&>(base).values);
    default:
        // Only the four list types above have a counterpart here. An override for a base option of
        // another type needs its own case first, or its default would be null.
        return nullptr;
    }
}

} // namespace

// Needs every base option in the table already, so it runs after the other fused-filament groups.
// The copies are made once: a base definition changed later does not pass the change on.
void PrintConfigDefinition::init_fff_filament_overrides() {
    for (const char* base_key :
         {"retraction_length", "z_hop", "z_hop_types", "retract_lift_above", "retract_lift_below",
          "retract_lift_enforce", "retraction_speed", "deretraction_speed", "retract_restart_extra",
          "retraction_minimum_travel", "wipe_distance", "retract_when_changing_layer", "wipe",
          "retract_before_wipe"}) {
        const auto base_it = options.find(base_key);
        if (base_it == options.end())
            throw ConfigurationError(std::string("Filament override without base option ") +
                                     base_key);
        // This reference is still read after add_nullable has added another definition, so the
        // options container must keep references valid on insertion, as node-based maps do.
        const ConfigOptionDefinition& base = base_it->second;
        ConfigOptionDefinition* def = add_nullable(std::string("filament_") + base_key, base.type);
        def->label = base.label;
        def->full_label = base.full_label;
        def->tooltip = base.tooltip;
        def->side_text = base.side_text;
        def->enum_keys_map = base.enum_keys_map;
        def->enum_labels = base.enum_labels;
        def->enum_values = base.enum_values;
        const std::string key = base_key;
        // The comparison binds tighter than the conditional: filament_retraction_length and
        // filament_z_hop get 0, the other twelve get 1. The mode is not taken from the base
        // option.
        def->mode = key == "retraction_length" || key == "z_hop" ? 0 : 1;
        if (base.default_value)
            def->set_default_value(nullable_copy(*base.default_value));
    }

    ConfigOptionDefinition* def = add("detect_narrow_internal_solid_infill", coBool);
    def->label = "Detect narrow internal solid infill";
    def->tooltip = "This option will auto detect narrow internal solid infill area. If enabled, "
                   "concentric pattern will be used for the area to speed printing up. Otherwise, "
                   "rectilinear pattern is used defaultly.";
    def->category = "Strength";
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(true));
}

} // namespace Plyvex
