/*
 * Answers two lookups for Print: the temperature group of a filament type and the hardness of a
 * nozzle type. Both take the same path: build the file's path, read it through one shared JSON
 * reader, convert the document into a map, then search that map. The reader reports failure as a
 * discarded value, and a loader that meets a wrong shape returns the complete built-in table, so
 * file entries and defaults do not mix. The maps live in function-local statics, so editing a file
 * has no effect on a process that already holds its entries.
 */
#include "engine/print/FilamentInfo.hpp"

#include "engine/config/options/Enumerations.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/TextFiles.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace Plyvex {

namespace {

// Keys a groups file has to contain. The built-in table and classify_filament spell the same names
// out again, so a renamed group must change in all three places.
const char* const group_names[] = {"high_temp_filament", "low_temp_filament",
                                   "high_low_compatible_filament"};

// Empty without a resources folder: a relative path would depend on the
// working directory of whoever runs the engine.
std::string info_path(const char* file) {
    if (resources_dir().empty())
        return {};
    return (std::filesystem::path(resources_dir()) / "info" / file).string();
}

// The parsed file, or a discarded value when it is missing or cannot be
// parsed (a warning under `caller` says which).
nlohmann::json read_json(const std::string& path, const char* caller) {
    std::error_code error;
    // The error_code overload does not throw for a path that cannot be inspected; such a path
    // counts as missing.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
        scrivo::KVLog::Instance().warn(
            "{}: the resource file \"{}\" is missing, the built-in table is used (the "
            "environment's PLYVEX_RESOURCES_DIR names the folder that holds info/)",
            caller, path.empty() ? std::string("info/ of no resources folder") : path);
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    std::ifstream in(path, std::ios::binary);
    try {
        // Whether the stream opened is not tested separately: a stream that failed to open parses
        // as empty input, which raises parse_error and ends in the second warning.
        return nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        LogLine(scrivo::Level::warn)
            << caller << ": parse " << path
            << " got a nlohmann::detail::parse_error, reason = " << e.what();
    }
    // A discarded value is no object, so the is_object() tests in both loaders turn it into the
    // defaults.
    return nlohmann::json(nlohmann::json::value_t::discarded);
}

// Maps the enum to the keys of the hardness table; these spellings have to match the members under
// "nozzle_hrc".
const char* nozzle_type_name(int32_t type) {
    switch (type) {
    case ntUndefine:
        return "undefine";
    case ntHardenedSteel:
        return "hardened_steel";
    case ntStainlessSteel:
        return "stainless_steel";
    case ntBrass:
        return "brass";
    default:
        return "";
    }
}

} // namespace

FilamentGroups default_filament_groups() {
    return {{"high_temp_filament",
             {"ABS", "ASA", "PC", "PA", "PA-CF", "PA6-CF", "PET-CF", "PPS", "PPS-CF", "PPA-GF",
              "PPA-CF"}},
            {"low_temp_filament", {"PLA", "TPU", "PLA-CF", "PLA-AERO", "PVA"}},
            {"high_low_compatible_filament", {"HIPS", "PETG"}}};
}

NozzleHardness default_nozzle_hardness() {
    return {{"hardened_steel", 55}, {"stainless_steel", 20}, {"brass", 2}, {"undefine", 0}};
}

FilamentGroups load_filament_groups(const std::string& path) {
    const nlohmann::json doc = read_json(path, "Plyvex::Print::get_filament_temp_type");
    if (!doc.is_object())
        return default_filament_groups();
    FilamentGroups groups;
    for (const char* name : group_names) {
        const auto it = doc.find(name);
        if (it == doc.end() || !it->is_array())
            return default_filament_groups();
        // The subscript creates the entry even for an empty array, so an empty group is accepted
        // and a file that loads has all three keys.
        std::set<std::string>& types = groups[name];
        for (const nlohmann::json& type : *it) {
            // One entry that is no text discards the groups gathered so far, including those
            // already complete.
            if (!type.is_string())
                return default_filament_groups();
            types.insert(type.get<std::string>());
        }
    }
    return groups;
}

NozzleHardness load_nozzle_hardness(const std::string& path) {
    const nlohmann::json doc = read_json(path, "Plyvex::Print::get_hrc_by_nozzle_type");
    const auto it = doc.is_object() ? doc.find("nozzle_hrc") : doc.end();
    // is_object() is tested first, so the iterators are compared and followed only for a real
    // object.
    if (!doc.is_object() || it == doc.end() || !it->is_object())
        return default_nozzle_hardness();
    NozzleHardness hardness;
    for (const auto& [name, value] : it->items()) {
        if (!value.is_number())
            return default_nozzle_hardness();
        // Truncation goes toward zero: 55.9 becomes 55 and -0.5 becomes 0.
        hardness[name] = int32_t(std::trunc(value.get<double>()));
    }
    return hardness;
}

FilamentTempType classify_filament(const FilamentGroups& groups, const std::string& type) {
    auto in = [&](const char* group) {
        // Looks up with find because the map is const; a group that is absent simply does not
        // match.
        const auto it = groups.find(group);
        return it != groups.end() && it->second.count(type) > 0;
    };
    if (in("high_low_compatible_filament"))
        return FilamentTempType::HighLowCompatible;
    if (in("high_temp_filament"))
        return FilamentTempType::HighTemp;
    if (in("low_temp_filament"))
        return FilamentTempType::LowTemp;
    return FilamentTempType::Unclassified;
}

int32_t Print::get_filament_temp_type(const std::string& filament_type) {
    // Read once per process; the first callers may come from several threads.
    static const FilamentGroups groups = load_filament_groups(info_path("filament_info.json"));
    // Callers get the enum's number. With the built-in groups "PETG" gives 2 and "PLA" gives 1,
    // while a type in no group, such as "pla" in lower case, gives 3.
    return int32_t(classify_filament(groups, filament_type));
}

int32_t Print::get_hrc_by_nozzle_type(int32_t nozzle_type) {
    static std::mutex mutex;
    static NozzleHardness table;
    // The lock covers the search as well as the loading, because another thread could otherwise
    // replace the map while it is being read.
    std::scoped_lock lock(mutex);
    // An empty table (a file listing no nozzle) is read again on the next call.
    if (table.empty())
        table = load_nozzle_hardness(info_path("nozzle_info.json"));
    const auto it = table.find(nozzle_type_name(nozzle_type));
    // A type without an entry yields 0, the same number the built-in table gives an undefined
    // nozzle.
    return it == table.end() ? 0 : it->second;
}

} // namespace Plyvex
