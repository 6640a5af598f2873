// Exports the option table as the host's parameter metadata files.
#include "engine_api/ParameterMetaExport.hpp"

#include <stratum/ParameterMeta.h>

#include "engine/config/tables/PresetOptionKeys.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine_api/BuiltInKeyLists.hpp"
#include "engine_api/ParameterDescription.hpp"

#include <nlohmann/json.hpp>

#include <fstream>

namespace stratum {

namespace {

// The metadata carries its switches as the strings "true" and "false", not as JSON booleans.
const char* flag(bool set) {
    return set ? "true" : "false";
}

// ordered_json keeps members in the order they are first assigned, so the order of the statements
// below is the order in the file.
nlohmann::ordered_json export_description(const std::string& key,
                                          const Plyvex::ConfigOptionDefinition& definition,
                                          const OptionScopes& scopes) {
    const ParameterDescription described = describe_option(definition);
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["default_value"] = described.default_value;
    out["description"] = described.description;
    out["enabled"] = "true";
    out["label"] = described.label;
    if (!described.options.empty()) {
        nlohmann::ordered_json options = nlohmann::ordered_json::object();
        // The enumeration value becomes the member name, so if a value occurred twice the later
        // label would replace the earlier one.
        for (const auto& [value, label] : described.options)
            options[value] = label;
        out["options"] = std::move(options);
    }
    // A limit the table does not set is left out altogether rather than written as an empty
    // string.
    if (!described.maximum_value.empty())
        out["maximum_value"] = described.maximum_value;
    if (!described.minimum_value.empty())
        out["minimum_value"] = described.minimum_value;
    // The scopes map onto the host's names as follows: print to globally, process preset to
    // per_extruder, object to per_mesh, region to per_meshgroup. The four are independent, so one
    // option can be settable in several.
    out["settable_globally"] = flag(scopes.in_print(key));
    out["settable_per_extruder"] = flag(scopes.in_process(key));
    out["settable_per_mesh"] = flag(scopes.in_object(key));
    out["settable_per_meshgroup"] = flag(scopes.in_region(key));
    out["type"] = described.type;
    out["unit"] = described.unit;
    return out;
}

void write_json(const std::string& path, const nlohmann::ordered_json& root) {
    std::ofstream out(path, std::ios::trunc);
    // Returning quietly here is what lets the caller go on to the remaining files.
    if (!out)
        return;
    // Table texts are kept byte for byte, whatever their encoding.
    out << root.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::ignore) << '\n';
}

// Produces an object with the single member "keys", the shape read_key_list takes in.
void write_key_file(const std::string& path, const std::vector<std::string>& keys) {
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    root["keys"] = keys;
    write_json(path, root);
}

} // namespace

// The directory must already exist, since opening a file stream does not create one.
void write_parameter_meta_files(const std::string& directory) {
    const Plyvex::PrintConfigDefinition& table = Plyvex::print_config_def();
    const OptionScopes scopes;
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    for (const auto& [key, definition] : table.options) {
        // Only options marked SLA are dropped; those with any other technology value are exported.
        if (definition.technology == Plyvex::OptionTechnology::SLA)
            continue;
        root[key] = export_description(key, definition, scopes);
    }
    write_json(directory + "/fdm_machine_common.json", root);

    write_key_file(directory + "/machine_keys.json", Plyvex::full_printer_option_keys());
    write_key_file(directory + "/profile_keys.json", Plyvex::object_option_keys());
    write_key_file(directory + "/material_keys.json", Plyvex::filament_option_keys());
    write_key_file(directory + "/extruder_keys.json", extruder_option_keys_with_retraction());
}

// The files land in the process's current working directory.
void exportParameterMeta() {
    write_parameter_meta_files(".");
}

} // namespace stratum
