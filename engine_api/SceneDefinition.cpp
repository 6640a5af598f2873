// Loads printer definition files with their parents and extruder definitions.
#include "engine_api/SceneDefinition.hpp"

#include <stratum/VxScene.h>

#include "engine/config/loaders/ConfigFileCheck.hpp"
#include "engine/utils/Exception.hpp"
#include "engine_api/ParameterMetaJson.hpp"

#include <scrivo/KVLog.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace stratum {

namespace {

// A chain of parents deeper than this is taken for a loop.
constexpr size_t max_inheritance_depth = 32;
// Settings nest a few levels (category, setting, sub-setting).
constexpr int max_children_depth = 32;
// No printer needs more definition files than this in one load.
constexpr size_t max_definition_files = 1024;
// Printers have a handful of extruders; larger numbers would only allocate.
constexpr long long max_extruder_number = 64;

// Six significant digits in the shorter of fixed and exponent notation, as
// "%g" prints in the C locale, whatever the process locale.
std::string number_text(double value) {
    char buffer[32];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string string_of(const rapidjson::Value& value) {
    return std::string(value.GetString(), value.GetStringLength());
}

// The value text of "default_value"; false for a null, array or object.
bool default_text(const rapidjson::Value& value, std::string& text) {
    if (value.IsString())
        text = string_of(value);
    else if (value.IsBool())
        text = value.GetBool() ? "true" : "false";
    else if (value.IsNumber())
        text = number_text(value.GetDouble());
    else
        return false;
    return true;
}

void read_settings_tree(const rapidjson::Value& tree, SettingsMap& target, int depth) {
    if (!tree.IsObject())
        return;
    for (auto member = tree.MemberBegin(); member != tree.MemberEnd(); ++member) {
        const std::string name = string_of(member->name);
        const rapidjson::Value& setting = member->value;
        if (!setting.IsObject()) {
            scrivo::KVLog::Instance().error("JSON setting {} is not an object!", name);
            continue;
        }
        auto value = setting.FindMember("default_value");
        auto children = setting.FindMember("children");
        const bool has_value = value != setting.MemberEnd();
        std::string text;
        if (children == setting.MemberEnd()) {
            if (!has_value)
                scrivo::KVLog::Instance().warn("JSON setting {} has no default_value!", name);
            else if (!default_text(value->value, text))
                scrivo::KVLog::Instance().warn("Unrecognized data type in JSON setting {}", name);
            else
                target[name] = text;
            continue;
        }
        if (!has_value)
            scrivo::KVLog::Instance().error(
                "JSON setting {} has no default_value!,but have children", name);
        else if (value->value.IsArray())
            scrivo::KVLog::Instance().error(
                " data type is IsArray,but Unrecognized data type in JSON setting {}", name);
        else if (!default_text(value->value, text))
            scrivo::KVLog::Instance().error("Unrecognized data type in JSON setting {}", name);
        else
            target[name] = text;
        if (depth >= max_children_depth) {
            scrivo::KVLog::Instance().error("JSON setting {} nests deeper than {} levels", name,
                                            max_children_depth);
            continue;
        }
        read_settings_tree(children->value, target, depth + 1);
    }
}

// The leading decimal digits of an extruder train's name (0 without digits).
long long extruder_number(const rapidjson::Value& name) {
    return std::strtoll(string_of(name).c_str(), nullptr, 10);
}

void add_directory(SearchDirectories& directories, const std::string& directory) {
    if (!directory.empty() &&
        std::find(directories.begin(), directories.end(), directory) == directories.end())
        directories.push_back(directory);
}

void load_extruders(const rapidjson::Value& trains, const SearchDirectories& directories,
                    DefinitionLoad& load) {
    for (auto train = trains.MemberBegin(); train != trains.MemberEnd(); ++train) {
        const long long number = extruder_number(train->name);
        if (number < 0)
            continue;
        if (number > max_extruder_number) {
            scrivo::KVLog::Instance().error("extruder number {} above {} skipped",
                                            string_of(train->name), max_extruder_number);
            continue;
        }
        const size_t index = static_cast<size_t>(number);
        if (load.extruders.size() <= index)
            load.extruders.resize(index + 1);
        if (!train->value.IsString())
            continue;
        const std::string file = locateDefinitionFile(string_of(train->value), directories);
        scrivo::KVLog::Instance().error("start load extruders setting {}", file);
        // The extruder's own definition may add extruder maps: load it aside,
        // then write it into its map (later writes win). Its failures are
        // logged only, not taken for the printer's.
        SettingsMap loaded;
        std::string failure = std::move(load.failure);
        loadDefinitionFile(file, loaded, load);
        load.failure = std::move(failure);
        for (auto& [key, value] : loaded)
            load.extruders[index][key] = std::move(value);
    }
}

} // namespace

int loadSceneDefinition(const std::string& path, SettingsMap& settings,
                        std::vector<SettingsMap>& extruders) {
    DefinitionLoad load(extruders);
    const int result = loadDefinitionFile(path, settings, load);
    if (result != 0)
        scrivo::KVLog::Instance().error("Printer definition {} not loaded: {}", path, load.failure);
    return result;
}

namespace {

// Logs the failure, keeps the first one for the caller and gives its code.
int failed(DefinitionLoad& load, const std::string& path, const std::string& cause, int code) {
    scrivo::KVLog::Instance().error("Definition file {}: {}", path, cause);
    if (load.failure.empty())
        load.failure = path + ": " + cause;
    return code;
}

} // namespace

int loadDefinitionFile(const std::string& path, SettingsMap& target, DefinitionLoad& load) {
    scrivo::KVLog::Instance().error("try to open JSON file: {}", path);
    try {
        // Before opening: opening a FIFO for reading blocks until a writer comes.
        Plyvex::refuse_unreadable_config_file(path, Plyvex::config_file_max_bytes);
    } catch (const Plyvex::FileIOError& refused) {
        scrivo::KVLog::Instance().error("Couldn't open JSON file: {}", path);
        return failed(load, path, refused.what(), 1);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        scrivo::KVLog::Instance().error("Couldn't open JSON file: {}", path);
        return failed(load, path, "the file cannot be opened", 1);
    }
    std::error_code error;
    std::string identity = std::filesystem::weakly_canonical(path, error).string();
    if (error)
        identity = path;
    if (load.open_files.count(identity)) {
        scrivo::KVLog::Instance().error("Definition file {} inherits from itself.", path);
        return failed(load, path, "the definition inherits from itself", 1);
    }
    if (load.open_files.size() >= max_inheritance_depth) {
        scrivo::KVLog::Instance().error("Definition file {} nests deeper than {} definitions.",
                                        path, max_inheritance_depth);
        return failed(load, path, "the parents nest too deep", 1);
    }
    if (++load.files_loaded > max_definition_files) {
        scrivo::KVLog::Instance().error("Definition file {} is one more than {} files loaded.",
                                        path, max_definition_files);
        return failed(load, path, "too many definition files", 1);
    }
    rapidjson::Document document;
    std::string cause;
    if (!parse_json_stream(document, in, &cause))
        return failed(load, path, "not JSON " + cause, 2);
    in.close();

    // The file's own directory comes first.
    SearchDirectories directories;
    const std::string own = std::filesystem::path(path).parent_path().string();
    add_directory(directories, own.empty() ? std::string(".") : own);
    for (const std::string& directory : definitionSearchDirectories())
        add_directory(directories, directory);

    load.open_files.insert(identity);
    const int result = applyDefinitionDocument(document, directories, target, load);
    load.open_files.erase(identity);
    if (!load.missing_parent.empty()) {
        const std::string cause = "its parent definition " + load.missing_parent + " is not found";
        load.missing_parent.clear();
        return failed(load, path, cause, result);
    }
    return result;
}

int applyDefinitionDocument(const rapidjson::Value& document, const SearchDirectories& directories,
                            SettingsMap& target, DefinitionLoad& load) {
    if (!document.IsObject())
        return 0;
    auto inherits = document.FindMember("inherits");
    if (inherits != document.MemberEnd() && inherits->value.IsString()) {
        const std::string parent = locateDefinitionFile(string_of(inherits->value), directories);
        if (parent.empty()) {
            scrivo::KVLog::Instance().error("Inherited JSON file: {} not found.",
                                            string_of(inherits->value));
            load.missing_parent = string_of(inherits->value);
            return 1;
        }
        if (const int result = loadDefinitionFile(parent, target, load))
            return result;
    }

    auto metadata = document.FindMember("metadata");
    if (metadata != document.MemberEnd() && metadata->value.IsObject()) {
        auto trains = metadata->value.FindMember("machine_extruder_trains");
        if (trains != metadata->value.MemberEnd() && trains->value.IsObject())
            load_extruders(trains->value, directories, load);
    }

    for (const char* section : {"settings", "overrides"}) {
        auto tree = document.FindMember(section);
        if (tree != document.MemberEnd() && tree->value.IsObject())
            readDefinitionSettings(tree->value, target);
    }
    return 0;
}

void readDefinitionSettings(const rapidjson::Value& tree, SettingsMap& target) {
    read_settings_tree(tree, target, 0);
}

std::string locateDefinitionFile(const std::string& identifier,
                                 const SearchDirectories& directories) {
    // Identifiers name files inside the search directories, never paths.
    const bool plain = !identifier.empty() && identifier.find('/') == std::string::npos &&
                       identifier.find('\\') == std::string::npos &&
                       identifier.find("..") == std::string::npos &&
                       identifier.find('\0') == std::string::npos;
    if (plain)
        for (const std::string& directory : directories) {
            const std::string candidate = directory + "/" + identifier + ".def.json";
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error) && std::ifstream(candidate))
                return candidate;
        }
    scrivo::KVLog::Instance().error("Couldn't find definition file with ID: {}", identifier);
    return {};
}

SearchDirectories definitionSearchDirectories() {
    SearchDirectories directories;
    const char* search = std::getenv("MAVO_ENGINE_SEARCH_PATH");
    if (!search)
        return directories;
    const std::string text(search);
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find_first_of(":;", start), text.size());
        add_directory(directories, text.substr(start, end - start));
        start = end + 1;
    }
    return directories;
}

void VxScene::setSceneJsonFile(const std::string& fileName) {
    SettingsMap settings(sceneSettings->entries().begin(), sceneSettings->entries().end());
    std::vector<SettingsMap> extruders;
    if (loadSceneDefinition(fileName, settings, extruders) != 0) {
        scrivo::KVLog::Instance().error("setSceneJsonFile invalid json file: {}", fileName);
        return;
    }
    for (const auto& [key, value] : settings)
        sceneSettings->add(key, value);
    for (const SettingsMap& extruder : extruders) {
        auto added = std::make_shared<Settings>();
        for (const auto& [key, value] : extruder)
            added->add(key, value);
        extruderSettings.push_back(std::move(added));
    }
}

} // namespace stratum
