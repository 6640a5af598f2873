#pragma once
// The description of one print parameter as the host shows it (label,
// description, type, default, limits, flags, options), and the table of them
// by key.

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace stratum {

struct ParameterMeta {
    std::string name;
    std::string label;
    std::string description;
    std::string type;
    std::string default_value;
    std::string value;
    std::string enabled;
    std::string unit;
    std::string minimum_value;
    std::string maximum_value;
    std::string minimum_value_warning;
    std::string maximum_value_warning;
    std::string settable_globally;
    std::string settable_per_extruder;
    std::string settable_per_mesh;
    std::string settable_per_meshgroup;
    std::vector<std::pair<std::string, std::string>> options;
};

using ParameterMetaMap = std::unordered_map<std::string, std::shared_ptr<ParameterMeta>>;

class ParameterMetas {
public:
    ParameterMetas() = default;
    // A copy maps the same keys to the same (shared) records.
    ParameterMetas(const ParameterMetas&) = default;
    ParameterMetas& operator=(const ParameterMetas&) = default;

    // Adds the records of the sub files that "<directory>/base.json" lists in
    // its "subs" array; keys already held keep their records. Failures are
    // logged and leave what was read.
    void initializeBase(const std::string& directory);
    // Null, with a log line, when the key is unknown.
    ParameterMeta* find(const std::string& key) const;
    // A deep copy of this table when `path` holds valid JSON, else null.
    std::unique_ptr<ParameterMetas> createInherits(const std::string& path) const;

    ParameterMetaMap metas;

protected:
    void clear();
    // A new table with copied records.
    std::unique_ptr<ParameterMetas> copy() const;
};

// Adds one record per parameter of the built-in metadata (487 keys: the group
// key lists' parameters and "software_version"); keys already held keep theirs.
void parseMetasMap(ParameterMetaMap& metas);

enum class MetaGroup { machine = 0, extruder = 1, material = 2, process = 3 };

// The built-in key list of `group` (any other value gives the machine list),
// in order and with repetitions.
void getMetaKeys(MetaGroup group, std::vector<std::string>& keys);
// Writes {"keys": [...]} pretty-printed (four spaces, no final line break).
void saveKeysJson(const std::vector<std::string>& keys, const std::string& path);
// "tarn-" and the version of the built-in base description.
std::string engineVersion();
// Writes the option table's metadata ("fdm_machine_common.json") and the four
// preset key-list files into the working directory.
void exportParameterMeta();

// Why setting the scene parameter `key` to `value` would not take effect: the
// engine knows no parameter of that name, the text does not read as the
// parameter's type, or the value lies outside the parameter's limits (the
// text the slice's validation would fail with). Empty when the engine takes
// the value.
std::string parameterValueError(const std::string& key, const std::string& value);

} // namespace stratum
