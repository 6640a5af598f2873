#pragma once
// Printer definition files (JSON): "inherits" names a parent definition by
// identifier, "metadata"/"machine_extruder_trains" the extruder definitions by
// extruder number, and "settings" and "overrides" hold trees of settings whose
// default values become plain key/value texts.

#include <rapidjson/document.h>

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace stratum {

using SettingsMap = std::unordered_map<std::string, std::string>;
// Directories tried in order; no duplicates.
using SearchDirectories = std::vector<std::string>;

// What one load shares across its definition files: the extruder maps and the
// files being loaded, so that a definition inheriting from itself stops.
struct DefinitionLoad {
    explicit DefinitionLoad(std::vector<SettingsMap>& extruder_maps) : extruders(extruder_maps) {}

    std::vector<SettingsMap>& extruders;
    std::set<std::string> open_files;
    // Files opened so far: extruder definitions that list extruders again
    // could otherwise multiply without end.
    size_t files_loaded = 0;
    // The first failure of the definition or its parents: the file and the cause.
    std::string failure;
    // The identifier of a parent that applyDefinitionDocument did not find, until
    // the file naming it records the failure.
    std::string missing_parent;
};

// Reads the definition at `path` into `settings` and the extruder maps. 0 on
// success, else the code of loadDefinitionFile, with an error logged that
// names the file and the cause. A broken extruder definition is logged only:
// its map stays empty or partly filled.
int loadSceneDefinition(const std::string& path, SettingsMap& settings,
                        std::vector<SettingsMap>& extruders);
// 0 on success, 1 when the file (or a parent definition) is not a regular file
// of at most the configuration files' size, cannot be opened, or the
// inheritance loops or runs too deep, 2 when it is not JSON (a syntax error or a
// byte order mark).
int loadDefinitionFile(const std::string& path, SettingsMap& target, DefinitionLoad& load);
// Loads the parent first, then the extruders, "settings" and "overrides".
int applyDefinitionDocument(const rapidjson::Value& document, const SearchDirectories& directories,
                            SettingsMap& target, DefinitionLoad& load);
// Writes every setting of the tree (parents before their children).
void readDefinitionSettings(const rapidjson::Value& tree, SettingsMap& target);
// "<directory>/<identifier>.def.json" of the first directory holding it; empty
// (logged) when none does or the identifier names anything but a plain file name.
std::string locateDefinitionFile(const std::string& identifier,
                                 const SearchDirectories& directories);
// The directories of MAVO_ENGINE_SEARCH_PATH, split at ':' and ';'.
SearchDirectories definitionSearchDirectories();

} // namespace stratum
