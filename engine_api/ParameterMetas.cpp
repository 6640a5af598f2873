// The parameter metadata table: loading it from a directory or the built-in
// copy, looking records up and listing the keys of each parameter group.
#include <stratum/ParameterMeta.h>

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/OptionRanges.hpp"
#include "engine/config/options/ConfigOptionDefinition.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine_api/BuiltInKeyLists.hpp"
#include "engine_api/BuiltInParameterMetas.hpp"
#include "engine_api/ParameterMetaJson.hpp"

#include <scrivo/KVLog.h>

#include <rapidjson/document.h>
#include <rapidjson/ostreamwrapper.h>
#include <rapidjson/prettywriter.h>

#include <cstring>
#include <fstream>

namespace stratum {

namespace {

// Adds the descriptions of one built-in text; a parse error is logged.
void add_builtin(const char* text, size_t length, ParameterMetas& table, const char* what) {
    rapidjson::Document document;
    // The iterative parser keeps nesting off the call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    if (document.HasParseError()) {
        // `what` is the log's format string, so it needs one placeholder for the error code.
        scrivo::KVLog::Instance().error(what, static_cast<int>(document.GetParseError()));
        return;
    }
    processSub(document, table);
}

// Any group other than the three named here, the machine group included, gets the machine keys.
const std::string& builtin_keys_of(MetaGroup group) {
    switch (group) {
    case MetaGroup::extruder:
        return builtin_extruder_keys();
    case MetaGroup::material:
        return builtin_material_keys();
    case MetaGroup::process:
        return builtin_process_keys();
    default:
        return builtin_machine_keys();
    }
}

} // namespace

// Reads base.json for its "subs" array and adds the descriptions of each file named there, in
// array order. Records already in the table stay, and since the first description of a name wins,
// earlier files take precedence over later ones.
void ParameterMetas::initializeBase(const std::string& directory) {
    rapidjson::Document base;
    if (!read_json_file(base, directory + "/base.json")) {
        scrivo::KVLog::Instance().error(
            "ParameterMetas::initializeBase error. [{}] not contain base.json", directory);
        return;
    }
    // Members are looked up only in an object: rapidjson asserts on any other value.
    const rapidjson::Value* subs = nullptr;
    if (base.IsObject()) {
        auto member = base.FindMember("subs");
        // The pointer refers into `base`, which therefore has to live until the loop below is
        // done.
        if (member != base.MemberEnd())
            subs = &member->value;
    }
    if (!subs || !subs->IsArray()) {
        scrivo::KVLog::Instance().error("ParameterMetas::initializeBase base.json no subs.");
        return;
    }
    for (const auto& sub : subs->GetArray()) {
        // An entry that is not a string gives an empty name. The path is then the directory
        // itself, which read_json_file refuses as it is not a regular file.
        const std::string name =
            sub.IsString() ? std::string(sub.GetString(), sub.GetStringLength()) : std::string();
        rapidjson::Document document;
        if (!read_json_file(document, directory + "/" + name)) {
            scrivo::KVLog::Instance().error("ParameterMetas::initializeBase parse sub. [{}] error.",
                                            name);
            // One unreadable file does not stop the loading; the remaining ones are still added.
            continue;
        }
        processSub(document, *this);
    }
}

// Returns a pointer the table keeps ownership of, so it must not be deleted and is good only while
// the record exists. An unknown key is logged as an error and gives null. The method is const, yet
// the record it hands out can be changed.
ParameterMeta* ParameterMetas::find(const std::string& key) const {
    auto found = metas.find(key);
    if (found == metas.end()) {
        scrivo::KVLog::Instance().error("ParameterMetas::find key error [{}].", key);
        return nullptr;
    }
    return found->second.get();
}

std::unique_ptr<ParameterMetas> ParameterMetas::createInherits(const std::string& path) const {
    rapidjson::Document document;
    if (!read_json_file(document, path)) {
        scrivo::KVLog::Instance().error("ParameterMetas::createInherits error. [{}] not valid.",
                                        path);
        return nullptr;
    }
    return copy();
}

void ParameterMetas::clear() {
    metas.clear();
}

std::unique_ptr<ParameterMetas> ParameterMetas::copy() const {
    auto out = std::make_unique<ParameterMetas>();
    out->metas.reserve(metas.size());
    // Each record is cloned. Copying the map alone would share the records, and a change made
    // through the copy would show up in the original.
    for (const auto& [key, meta] : metas)
        out->metas.emplace(key, std::make_shared<ParameterMeta>(*meta));
    return out;
}

// Adds the built-in descriptions to the caller's map, keeping the records it already holds. Both
// early returns come before the swap, so the map is unchanged when the base text does not pass the
// checks.
void parseMetasMap(ParameterMetaMap& metas) {
    rapidjson::Document base;
    base.Parse(builtin_base_description);
    if (base.HasParseError()) {
        scrivo::KVLog::Instance().error("ParameterMetas::parseMetasMap parse base error. [{}].",
                                        static_cast<int>(base.GetParseError()));
        return;
    }
    auto subs = base.FindMember("subs");
    if (subs == base.MemberEnd() || !subs->value.IsArray()) {
        scrivo::KVLog::Instance().error("parseMetasMap base.json no subs.");
        return;
    }
    ParameterMetas table;
    // processSub works on a ParameterMetas, so the caller's records are moved into a temporary one
    // without copying and swapped back at the end.
    table.metas.swap(metas);
    const std::string& parameters = builtin_parameter_table();
    // The order matters: a name described in two of these texts keeps the description from the
    // earlier one.
    const std::pair<const char*, size_t> texts[] = {
        {builtin_empty_descriptions, std::strlen(builtin_empty_descriptions)},
        {parameters.data(), parameters.size()},
        {builtin_software_version, std::strlen(builtin_software_version)}};
    for (const auto& [text, length] : texts)
        add_builtin(text, length, table, "parseMetasMap parse sub. [{}] error.");
    table.metas.swap(metas);
}

void getMetaKeys(MetaGroup group, std::vector<std::string>& keys) {
    // Clearing first means that a parse error leaves an empty list, never the keys of a previous
    // call.
    keys.clear();
    rapidjson::Document document;
    const std::string& text = builtin_keys_of(group);
    document.Parse(text.data(), text.size());
    if (document.HasParseError()) {
        scrivo::KVLog::Instance().error("getMetaKeys parse sub. [{}] error.",
                                        static_cast<int>(document.GetParseError()));
        return;
    }
    read_key_list(document, keys);
}

void saveKeysJson(const std::vector<std::string>& keys, const std::string& path) {
    rapidjson::Document document;
    document.Parse(write_key_list(keys).c_str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A path that cannot be opened is skipped without a log line or a result for the caller.
    if (!out)
        return;
    rapidjson::OStreamWrapper stream(out);
    rapidjson::PrettyWriter<rapidjson::OStreamWrapper> writer(stream);
    writer.SetIndent(' ', 4);
    document.Accept(writer);
}

std::string engineVersion() {
    rapidjson::Document base;
    base.Parse(builtin_base_description);
    // Relies on the built-in base text being an object with a string member "version"; a version
    // of 1.2 would give "tarn-1.2".
    auto version = base.FindMember("version");
    return "tarn-" + std::string(version->value.GetString(), version->value.GetStringLength());
}

// Checks in three steps: the key must be in the option table, the text must parse as that option's
// type, and the value must lie within its range. The first failure is returned as a message, and
// an empty string means the value passed all three.
std::string parameterValueError(const std::string& key, const std::string& value) {
    const Plyvex::ConfigOptionDefinition* definition = Plyvex::print_config_def().get(key);
    if (!definition)
        return "unknown setting \"" + key + "\"";
    std::unique_ptr<Plyvex::ConfigOption> option =
        Plyvex::create_option_from_text(value, definition);
    if (!option)
        return "the value \"" + value + "\" of " + key + " cannot be read";
    // The range check takes a whole configuration, so the option is put alone into a fresh one;
    // any error found can then only concern this key. The configuration takes over ownership,
    // leaving `option` empty.
    Plyvex::DynamicPrintConfig alone;
    alone.put_owned_option(key, std::move(option));
    if (const auto error = Plyvex::first_option_out_of_range(alone))
        return error->message;
    return {};
}

} // namespace stratum
