#include "engine_api/SceneDefinition.hpp"

#include <stratum/VxScene.h>

#include "engine_api/ParameterMetaJson.hpp"

#include <scrivo/KVLog.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace stratum {

namespace {

// A chain of parents deeper than this is taken for a loop.
constexpr int max_definition_depth = 32;

std::string value_text(const rapidjson::Value& value) {
    if (value.IsString())
        return std::string(value.GetString(), value.GetStringLength());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Definition ids name files in the search path only: no folders, no "..".
std::string find_definition(const std::string& id) {
    if (id.empty() || id.find('/') != std::string::npos || id.find('\\') != std::string::npos ||
        id == "." || id == "..")
        return {};
    const char* search = std::getenv("MAVO_ENGINE_SEARCH_PATH");
    if (!search)
        return {};
    std::stringstream directories(search);
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        if (directory.empty())
            continue;
        const std::filesystem::path candidate =
            std::filesystem::path(directory) / (id + ".def.json");
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
    }
    return {};
}

// Settings may nest their children; each "default_value" is stored by key.
void read_settings_tree(const rapidjson::Value& settings, SettingsMap& out) {
    if (!settings.IsObject())
        return;
    for (auto member = settings.MemberBegin(); member != settings.MemberEnd(); ++member) {
        if (!member->value.IsObject() || !member->name.IsString())
            continue;
        auto value = member->value.FindMember("default_value");
        if (value != member->value.MemberEnd())
            out[member->name.GetString()] = value_text(value->value);
        auto children = member->value.FindMember("children");
        if (children != member->value.MemberEnd())
            read_settings_tree(children->value, out);
    }
}

bool read_definition(const std::string& path, SettingsMap& settings,
                     std::vector<SettingsMap>& extruders, int depth) {
    scrivo::KVLog::Instance().error("try to open JSON file: {}", path);
    std::ifstream in(path);
    if (!in) {
        scrivo::KVLog::Instance().error("Couldn't open JSON file: {}", path);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document document;
    if (!parse_json_text(document, text.str()) || !document.IsObject())
        return true;

    auto inherits = document.FindMember("inherits");
    if (inherits != document.MemberEnd() && inherits->value.IsString()) {
        const std::string parent = find_definition(inherits->value.GetString());
        if (parent.empty() || depth >= max_definition_depth)
            scrivo::KVLog::Instance().error("Inherited JSON file: {} not found.",
                                            inherits->value.GetString());
        else
            read_definition(parent, settings, extruders, depth + 1);
    }

    auto metadata = document.FindMember("metadata");
    if (metadata != document.MemberEnd() && metadata->value.IsObject()) {
        auto trains = metadata->value.FindMember("machine_extruder_trains");
        if (trains != metadata->value.MemberEnd() && trains->value.IsObject()) {
            for (auto train = trains->value.MemberBegin(); train != trains->value.MemberEnd();
                 ++train) {
                // Positions are small extruder numbers; others are skipped.
                const long position = std::strtol(train->name.GetString(), nullptr, 10);
                if (position < 0 || position > 255 || !train->value.IsString())
                    continue;
                if (extruders.size() < size_t(position) + 1)
                    extruders.resize(size_t(position) + 1);
                scrivo::KVLog::Instance().error("start load extruders setting {}",
                                                train->value.GetString());
                const std::string file = find_definition(train->value.GetString());
                if (!file.empty() && depth < max_definition_depth) {
                    std::vector<SettingsMap> nested;
                    read_definition(file, extruders.back(), nested, depth + 1);
                }
            }
        }
    }

    for (const char* section : {"settings", "overrides"}) {
        auto values = document.FindMember(section);
        if (values != document.MemberEnd())
            read_settings_tree(values->value, settings);
    }
    return true;
}

} // namespace

bool load_scene_definition(const std::string& path, SettingsMap& settings,
                           std::vector<SettingsMap>& extruders) {
    return read_definition(path, settings, extruders, 0);
}

void VxScene::setSceneJsonFile(const std::string& fileName) {
    SettingsMap settings(sceneSettings->entries().begin(), sceneSettings->entries().end());
    std::vector<SettingsMap> extruders;
    if (!load_scene_definition(fileName, settings, extruders)) {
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
