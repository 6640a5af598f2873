/*
 * Loads a flat JSON object into the config. parse_file checks, reads and parses the file;
 * load_from_json then walks the members, storing metadata in key_values and setting the others as
 * option text, with arrays joined by array_text first. Settings implied by old option values are
 * only noted during the walk and applied after it, when a project file also gets its list of
 * differing settings repaired. Exceptions derived from std::exception end as a log line, a reason
 * and a return of -1.
 */
#include "engine/config/ConfigBase.hpp"

#include "engine/config/Exception.hpp"
#include "engine/config/loaders/ConfigFileCheck.hpp"
#include "engine/config/options/Enumerations.hpp"
#include "engine/config/options/StringEscape.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/NumericLocaleGuard.hpp"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/format.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace Plyvex {

namespace {

constexpr const char* json_loader = "Plyvex::ConfigBase::load_from_json";
// Presets are flat objects; anything much deeper is not one.
constexpr int json_max_depth = 64;

// Compared with the lower-cased member name, so entries here must be lower case. Members that
// match go to key_values instead of the options, except "inherits" when the caller asks for it as
// an option.
const std::array<const char*, 10> metadata_names = {
    "version",    "is_custom_defined", "name", "url",           "type",
    "setting_id", "filament_id",       "from", "instantiation", "inherits"};

// Has its own type so that load_from_json can report it with the parse errors. The message spells
// out the limit and must be changed together with json_max_depth.
class JsonTooDeep : public std::runtime_error {
public:
    JsonTooDeep() : std::runtime_error("nesting deeper than 64 levels") {}
};

// Refuses text with more than json_max_depth open arrays and objects, in one pass before the
// parse. (A depth callback would switch the library to its callback parser, which rescans an
// array after each of its objects: quadratic in the input.)
void refuse_deep_nesting(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Brackets inside strings do not count towards the depth.
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{') {
            // The 64th open level passes and the 65th throws. Whether brackets match is left to
            // the parser.
            if (++depth > json_max_depth)
                throw JsonTooDeep();
        } else if (c == ']' || c == '}')
            --depth;
    }
}

nlohmann::json parse_file(const std::string& path) {
    refuse_unreadable_config_file(path, config_file_max_bytes);
    std::ifstream file(path, std::ios::binary);
    // Only badbit throws; a short read, which sets eofbit and failbit, is handled through gcount
    // below.
    file.exceptions(std::ios::badbit);
    // One buffer of the file's size: a growing one would churn the allocator on every load.
    // A missing file reads as empty, which the parser reports.
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    std::string bytes(ec ? 0 : size_t(size), '\0');
    file.read(bytes.data(), std::streamsize(bytes.size()));
    // Cuts the buffer to what was really read, in case the file shrank after its size was taken;
    // leftover zero bytes would be a syntax error.
    bytes.resize(size_t(file.gcount()));
    refuse_deep_nesting(bytes);
    // No callback, exceptions on, and comments in the JSON treated as errors.
    return nlohmann::json::parse(bytes, nullptr, true, false);
}

void set_or_throw(ConfigBase& config, const std::string& key, const std::string& text,
                  SubstitutionLog& log) {
    if (!config.try_set_from_text(key, text, log, false))
        throw BadOptionValueException(
            (boost::format("Invalid value provided for parameter %1%: %2%") % key % text).str());
}

// The option text of an array member; false when an item is not a string.
bool array_text(const nlohmann::json& items, const ConfigOptionDefinition* def, std::string& text) {
    // String vectors become quoted, escaped items joined by ";", other arrays plain items joined
    // by ",": ["a","b"] gives "a";"b" for coStrings, and ["0.4","0.6"] gives 0.4,0.6 for coFloats.
    // A key without a definition takes the comma form.
    const bool strings = def != nullptr && def->type == coStrings;
    text.clear();
    bool first = true;
    for (const auto& item : items) {
        // Leaves the items read so far in text, so the caller must not use it after false.
        if (!item.is_string())
            return false;
        if (!first)
            text += strings ? ";" : ",";
        first = false;
        const auto& value = item.get_ref<const std::string&>();
        text += strings ? "\"" + escape_c_string(value) + "\"" : value;
    }
    // An empty array also succeeds, with empty text.
    return true;
}

// Repairs the list of settings that differ from the system preset after keys changed.
void record_changed_keys(ConfigBase& config, const std::vector<std::string>& changed,
                         bool wall_order_changed) {
    auto* differing = config.option<ConfigOptionStrings>("different_settings_to_system", true);
    if (differing == nullptr)
        return;
    std::vector<std::string>& items = differing->values;
    // An empty list is given one item per filament id plus two, so three filaments give five
    // items. Even with no filaments there are two, which keeps items.front() below valid.
    if (items.empty()) {
        const auto* filaments = config.option<ConfigOptionStrings>("filament_settings_id");
        items.resize((filaments ? filaments->values.size() : 0) + 2);
    }
    std::vector<std::string> first_keys;
    for (size_t i = 0; i < items.size(); ++i) {
        std::string& item = items[i];
        if (item.empty())
            continue;
        // Unless wall_order_changed is set, the key is taken out together with the separator after
        // it: "a;wall_sequence;b" becomes "a;b".
        if (!wall_order_changed) {
            const size_t at = item.find("wall_sequence");
            if (at != std::string::npos) {
                size_t length = std::string("wall_sequence").size();
                if (at + length < item.size() && item[at + length] == ';')
                    ++length;
                item.erase(at, length);
            }
        }
        // Only the first item receives the changed keys, so only its keys are needed to detect
        // duplicates. They are split after the removal above, so a removed key does not count as
        // present.
        if (i == 0 && !item.empty())
            boost::algorithm::split(first_keys, item, [](char c) { return c == ';'; });
    }
    std::string& first = items.front();
    for (const std::string& key : changed) {
        if (std::find(first_keys.begin(), first_keys.end(), key) != first_keys.end())
            continue;
        if (!first.empty())
            first += ";";
        first += key;
        // Remembering the added key keeps one that occurs twice in changed from being appended
        // twice. With "layer_height" in the first item, support_type and support_style give
        // "layer_height;support_type;support_style".
        first_keys.push_back(key);
    }
}

} // namespace

// Returns 0 on success and -1 on failure. Options and key_values entries stored before a failure
// stay in place, so a failed load can leave the config partly changed.
int32_t ConfigBase::load_from_json(const std::string& path, SubstitutionLog& log,
                                   bool load_inherits_to_config,
                                   std::map<std::string, std::string>& key_values,
                                   std::string& reason) {
    const NumericLocaleGuard numeric_locale;
    const auto fail = [&](const char* kind, const char* prefix, const std::string& what) {
        LogLine() << json_loader << ": parse " << path << " got a " << kind
                  << ", reason = " << what;
        reason = prefix + what;
        return -1;
    };
    try {
        const nlohmann::json root = parse_file(path);
        if (def() == nullptr) {
            LogLine() << json_loader << ": no config defs!";
            return -1;
        }
        if (!root.is_object())
            throw ConfigurationError("the top level is not an object");

        std::vector<std::string> changed;
        bool project = false;
        bool set_support_style = false;
        bool set_infill_first = false;
        bool wall_order_changed = false;
        for (const auto& [name, value] : root.items()) {
            // Lower case serves only the metadata test; options are set under the name as written
            // in the file.
            const std::string lower = boost::algorithm::to_lower_copy(name);
            const bool metadata = std::find(metadata_names.begin(), metadata_names.end(), lower) !=
                                      metadata_names.end() &&
                                  !(lower == "inherits" && load_inherits_to_config);
            if (metadata) {
                // A metadata value that is not a string throws here and fails the whole load.
                const std::string text = value.get<std::string>();
                // emplace keeps an entry the caller already had under this name.
                key_values.emplace(lower, text);
                if (lower == "name" && text == "project_settings")
                    project = true;
            } else if (value.is_string()) {
                const auto& text = value.get_ref<const std::string&>();
                set_or_throw(*this, name, text, log);
                // Tests the file's own text, because legacy translation turns "hybrid(auto)" into
                // "tree(auto)" and the hybrid style would be lost. It is kept through
                // support_style instead.
                if (name == "support_type" && text == "hybrid(auto)") {
                    set_support_style = true;
                    changed.insert(changed.end(), {"support_type", "support_style"});
                } else if (name == "wall_infill_order") {
                    // These are the three texts that wall_sequence_of maps to something other than
                    // "inner wall/outer wall".
                    wall_order_changed = text == "outer wall/inner wall/infill" ||
                                         text == "infill/outer wall/inner wall" ||
                                         text == "inner-outer-inner wall/infill";
                    // wall_sequence has no place for the infill position, so it is carried over as
                    // is_infill_first. "infill/outer wall/inner wall" sets both flags,
                    // "infill/inner wall/outer wall" only this one.
                    if (text == "infill/outer wall/inner wall" ||
                        text == "infill/inner wall/outer wall") {
                        set_infill_first = true;
                        changed.push_back("is_infill_first");
                    }
                }
            } else if (value.is_array()) {
                std::string key = name;
                std::string ignored;
                // Translated before the lookup because array_text needs the definition's type to
                // choose quotes and separators. The value passed is empty, so only the key result
                // is used.
                translate_legacy(key, ignored);
                // Translation signals a dropped key by emptying it; the name from the file is what
                // gets logged.
                if (key.empty()) {
                    log.unrecognized_keys.push_back(name);
                    continue;
                }
                const ConfigOptionDefinition* definition = def()->get_or_alias(key);
                // Replaces an alias with the key the option is defined under.
                if (definition != nullptr)
                    key = definition->key;
                std::string text;
                // An array with a non-string item is logged and skipped, and the load can still
                // return 0. The same holds for bare numbers, booleans, nulls and objects in the
                // last branch.
                if (!array_text(value, definition, text)) {
                    LogLine() << json_loader << ": parse " << path
                              << " error, invalid json array for " << name;
                    continue;
                }
                set_or_throw(*this, key, text, log);
            } else {
                LogLine() << json_loader << ": parse " << path << " error, invalid json type for "
                          << name;
            }
        }

        // Waits until all members are set, so the implied values replace what the file gave for
        // the same keys, and the lists that record_changed_keys reads are already loaded.
        if (!changed.empty()) {
            if (set_support_style)
                get_option("support_style", true)->setInt(smsTreeHybrid);
            if (set_infill_first)
                option<ConfigOptionBool>("is_infill_first", true)->value = true;
            if (project)
                record_changed_keys(*this, changed, wall_order_changed);
        }
        return 0;
    } catch (const std::ios_base::failure& e) {
        // The specific handlers must stay ahead of std::exception, which is a base of all of them
        // and would otherwise take their cases.
        return fail("ifstream error", "ifstreamError: ", e.what());
    } catch (const nlohmann::json::parse_error& e) {
        return fail("nlohmann::detail::parse_error", "JsonParseError: ", e.what());
    } catch (const JsonTooDeep& e) {
        return fail("nlohmann::detail::parse_error", "JsonParseError: ", e.what());
    } catch (const std::exception& e) {
        // Rejected option values, wrong JSON types and a top level that is not an object end up
        // here.
        return fail("generic exception", "std::exception: ", e.what());
    }
}

// Passes true for load_inherits_to_config, so "inherits" is set as an option. The return code is
// not passed on and reason is not cleared on success, so a caller that tests reason must start
// with it empty. Unrecognized keys stay in the local log and are lost.
std::vector<ValueSubstitution>
ConfigBase::load_from_json(const std::string& path, SubstitutionRule rule,
                           std::map<std::string, std::string>& key_values, std::string& reason) {
    SubstitutionLog log;
    log.rule = rule;
    load_from_json(path, log, true, key_values, reason);
    return std::move(log.substitutions);
}

} // namespace Plyvex
