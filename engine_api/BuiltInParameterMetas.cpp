// Builds the built-in parameter metadata texts from the option table.
#include "engine_api/BuiltInParameterMetas.hpp"

#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine_api/BuiltInKeyLists.hpp"
#include "engine_api/ParameterDescription.hpp"
#include "engine_api/ParameterMetaJson.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <set>

namespace stratum {

// A raw string: its line breaks and indentation are part of the text.
const char* const builtin_base_description = R"({
    "name": "FDM Printer Base Description",
    "version": "1.6.0",
    "subs": [
        "fdm_filament_common.json",
        "fdm_machine_common.json",
        "fdm_process_common.json"
    ]
})";

const char* const builtin_empty_descriptions = "{\n}";

// Has the same member names, alphabetical order and string-valued flags as the entries that
// generate_parameter_table() writes.
const char* const builtin_software_version = R"({
    "software_version": {
        "default_value": "V0.0.1.0",
        "description": "",
        "enabled": "true",
        "label": "software version",
        "settable_globally": "false",
        "settable_per_extruder": "false",
        "settable_per_mesh": "false",
        "settable_per_meshgroup": "false",
        "type": "coString",
        "unit": ""
    }
})";

namespace {

// Parameters the host describes beyond those of its group key lists.
const char* const described_beyond_groups[] = {
    "zkl_calib_mark_logo",
    "brim_ears",
    "compatible_machine_expression_group",
    "compatible_process_expression_group",
    "curr_bed_type",
    "different_settings_to_system",
    "extruder",
    "filament_ids",
    "filament_settings_id",
    "first_layer_print_sequence",
    "first_layer_sequence_choice",
    "inherits_group",
    "preset_name",
    "preset_names",
    "print_compatible_printers",
    "print_settings_id",
    "printer_settings_id",
    "start_end_points",
    "tree_support_with_infill",
};

// A group key that the host reads from the printer's temperature graph instead.
const char* const not_described = "material_flow_dependent_temperature";

// Merges the extra keys above with the four group lists, which are parsed back from their JSON
// texts. The set drops repetitions and sorts the keys, and that order becomes the order of the
// parameter table.
std::set<std::string> described_keys() {
    std::set<std::string> keys(std::begin(described_beyond_groups),
                               std::end(described_beyond_groups));
    // Pointers suffice here: the lists are function-local statics, so nothing is copied and
    // nothing expires.
    for (const std::string* list : {&builtin_machine_keys(), &builtin_extruder_keys(),
                                    &builtin_material_keys(), &builtin_process_keys()}) {
        rapidjson::Document document;
        document.Parse(list->data(), list->size());
        std::vector<std::string> group;
        read_key_list(document, group);
        keys.insert(group.begin(), group.end());
    }
    // Erased after the merge because both the machine and the material list bring it in.
    keys.erase(not_described);
    return keys;
}

// The host's list-valued units were written in Latin-1: its superscripts are
// single bytes there.
std::string host_unit(const std::string& unit) {
    // Only a unit that begins with "[[" is converted; any other is returned as it came,
    // superscripts included.
    if (unit.rfind("[[", 0) != 0)
        return unit;
    std::string out;
    out.reserve(unit.size());
    for (size_t k = 0; k < unit.size(); ++k) {
        // In UTF-8 the superscripts two and three are the byte pairs C2 B2 and C2 B3, and in
        // Latin-1 the second byte alone. The length test keeps a C2 at the very end from reading
        // past the text.
        if (unit[k] == '\xC2' && k + 1 < unit.size() &&
            (unit[k + 1] == '\xB2' || unit[k + 1] == '\xB3')) {
            // Steps over the C2 and keeps the byte after it, so the four bytes m, m, C2, B2 become
            // the three bytes m, m, B2.
            out += unit[++k];
            continue;
        }
        out += unit[k];
    }
    return out;
}

// The host offers three plates, the high-temperature one first and by default.
void host_bed_choices(ParameterDescription& described) {
    // Must equal the first member of one of the pairs below, since those are the values and the
    // second members are the labels.
    described.default_value = "High Temp Plate";
    described.options = {{"High Temp Plate", "Smooth PEI Plate / High Temp Plate"},
                         {"Textured PEI Plate", "Textured PEI Plate"},
                         {"Cool Plate", "Cool Plate"}};
}

using TextWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Passes the length explicitly, so a value is written whole even if it contains a zero byte.
void write_member(TextWriter& writer, const char* name, const std::string& value) {
    writer.Key(name);
    writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

// The table holds its flags as JSON strings, not as JSON booleans.
const char* flag(bool set) {
    return set ? "true" : "false";
}

// Writes one object with a member per described key, in the set's sorted order. Each entry joins
// three sources: the option definition for texts and limits, the scopes for the settable flags,
// and the key itself where there is no label.
std::string generate_parameter_table() {
    const Plyvex::PrintConfigDefinition& table = Plyvex::print_config_def();
    const OptionScopes scopes;
    rapidjson::StringBuffer buffer;
    TextWriter writer(buffer);
    writer.StartObject();
    for (const std::string& key : described_keys()) {
        // Null for a key that the option table lacks. Such a key still gets an entry: type
        // coString, its own name as the label, and whatever ParameterDescription starts with for
        // the rest.
        const Plyvex::ConfigOptionDefinition* definition = table.get(key);
        ParameterDescription described;
        if (definition)
            described = describe_option(*definition);
        else
            described.type = "coString";
        // Has to follow describe_option(), whose default value and options it replaces.
        if (key == "curr_bed_type")
            host_bed_choices(described);
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        // Fields in alphabetical order.
        writer.StartObject();
        write_member(writer, "default_value", described.default_value);
        write_member(writer, "description", described.description);
        write_member(writer, "enabled", "true");
        write_member(writer, "label", described.label.empty() ? key : described.label);
        // The limits and the options are left out altogether when empty, so a reader must treat
        // them as optional; the other members are written for every key.
        if (!described.maximum_value.empty())
            write_member(writer, "maximum_value", described.maximum_value);
        if (!described.minimum_value.empty())
            write_member(writer, "minimum_value", described.minimum_value);
        if (!described.options.empty()) {
            writer.Key("options");
            writer.StartObject();
            for (const auto& [value, label] : described.options) {
                writer.Key(value.data(), static_cast<rapidjson::SizeType>(value.size()));
                writer.String(label.data(), static_cast<rapidjson::SizeType>(label.size()));
            }
            writer.EndObject();
        }
        // The scope names don't match the member names: print gives globally, process per
        // extruder, region per mesh and object per mesh group.
        write_member(writer, "settable_globally", flag(scopes.in_print(key)));
        write_member(writer, "settable_per_extruder", flag(scopes.in_process(key)));
        write_member(writer, "settable_per_mesh", flag(scopes.in_region(key)));
        write_member(writer, "settable_per_meshgroup", flag(scopes.in_object(key)));
        write_member(writer, "type", described.type);
        // A converted unit is no longer valid UTF-8. It passes because this writer uses
        // rapidjson's default flags, which copy bytes without checking the encoding; a validating
        // writer would stop at it.
        write_member(writer, "unit", host_unit(described.unit));
        writer.EndObject();
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace

// The first call also builds the four key lists, through described_keys().
const std::string& builtin_parameter_table() {
    static const std::string text = generate_parameter_table();
    return text;
}

} // namespace stratum
