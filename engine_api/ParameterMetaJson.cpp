/*
 * Turns JSON text into rapidjson documents and those documents into parameter records and key
 * lists. Files, streams and strings all end up in parse_bounded, which limits the nesting depth,
 * while refuse_json gives parse failures one common outcome. The readers then work on the parsed
 * values and tolerate missing members and unexpected types instead of failing. Strings are copied
 * out with their lengths, so the records and lists do not depend on the document afterwards.
 */
#include "engine_api/ParameterMetaJson.hpp"

#include "engine/config/loaders/ConfigFileCheck.hpp"
#include "engine/utils/Exception.hpp"

#include <scrivo/KVLog.h>

#include <rapidjson/error/en.h>
#include <rapidjson/istreamwrapper.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <fstream>

namespace stratum {

namespace {

// Iterative parsing keeps deeply nested hostile input off the call stack, and
// the nesting limit keeps its memory small: no metadata or definition file
// nests anywhere near this deep.
constexpr unsigned parse_flags = rapidjson::kParseIterativeFlag;
constexpr unsigned max_nesting = 512;

// Hands the reader's events to the document, refusing to nest deeper than
// `max_nesting`.
struct BoundedNesting {
    // The document is borrowed and receives the events that pass; `depth` counts the objects and
    // arrays currently open. A handler serves one parse, so the count starts at 0 each time.
    rapidjson::Document& document;
    unsigned depth = 0;

    using Ch = char;
    bool Null() { return document.Null(); }
    bool Bool(bool b) { return document.Bool(b); }
    bool Int(int i) { return document.Int(i); }
    bool Uint(unsigned i) { return document.Uint(i); }
    bool Int64(int64_t i) { return document.Int64(i); }
    bool Uint64(uint64_t i) { return document.Uint64(i); }
    bool Double(double d) { return document.Double(d); }
    // The reader calls this only when told to deliver numbers as strings, which parse_flags does
    // not ask for, but its handler interface requires the method to exist.
    bool RawNumber(const Ch* text, rapidjson::SizeType length, bool copy) {
        return document.RawNumber(text, length, copy);
    }
    bool String(const Ch* text, rapidjson::SizeType length, bool copy) {
        return document.String(text, length, copy);
    }
    bool Key(const Ch* text, rapidjson::SizeType length, bool copy) {
        return document.Key(text, length, copy);
    }
    // The depth is raised before the test, so the 512th open container is accepted and the 513th
    // refused. The short circuit keeps a refused container from reaching the document, and the
    // false result makes the reader stop with a termination error. The raised count is not taken
    // back, as nothing is parsed after that.
    bool StartObject() { return ++depth <= max_nesting && document.StartObject(); }
    bool EndObject(rapidjson::SizeType members) {
        --depth;
        return document.EndObject(members);
    }
    bool StartArray() { return ++depth <= max_nesting && document.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) {
        --depth;
        return document.EndArray(elements);
    }
};

// What a failed parse leaves: logged, and handed to the caller when it asks.
bool refuse_json(rapidjson::Document& document, const std::string& cause, std::string* error) {
    scrivo::KVLog::Instance().error("Error parsing JSON {}", cause);
    if (error)
        *error = cause;
    // Populate replaces the document's value only after a successful parse. Without this a reused
    // document would still show its former content after a failure.
    document.SetNull();
    // The constant result lets callers report and return in one statement.
    return false;
}

// The array also holds a terminating NUL, which is why the comparisons give the length 3
// explicitly or rely on the text as a C string.
constexpr char byte_order_mark[] = "\xEF\xBB\xBF";
constexpr const char* byte_order_mark_cause =
    "(offset 0): the text starts with a UTF-8 byte order mark, which JSON does not allow";

template <class Stream>
bool parse_bounded(rapidjson::Document& document, Stream& stream, std::string* error) {
    // Kept outside the lambda because Populate returns the document, not the outcome of the parse.
    // Empty input is an error, and so is further text after the root value, because the flags do
    // not tell the reader to stop there.
    rapidjson::ParseResult result;
    auto generate = [&stream, &result](rapidjson::Document& target) {
        BoundedNesting handler{target};
        rapidjson::Reader reader;
        result = reader.Parse<parse_flags>(stream, handler);
        return !result.IsError();
    };
    document.Populate(generate);
    if (!result.IsError())
        return true;
    // The cause reads like "(offset 12): Invalid value.", with the offset counted from the start
    // of the stream handed to the parser.
    return refuse_json(document,
                       "(offset " + std::to_string(result.Offset()) +
                           "): " + rapidjson::GetParseError_En(result.Code()),
                       error);
}

// A missing member or one that is not a string leaves `target` as it was, so the record's defaults
// survive. `object` must be a JSON object, since FindMember asserts on other values;
// read_parameter_meta checks that first.
void copy_text(const rapidjson::Value& object, const char* name, std::string& target) {
    auto member = object.FindMember(name);
    if (member != object.MemberEnd() && member->value.IsString())
        target.assign(member->value.GetString(), member->value.GetStringLength());
}

std::string text_of(const rapidjson::Value& value) {
    return value.IsString() ? std::string(value.GetString(), value.GetStringLength())
                            : std::string();
}

} // namespace

bool read_json_file(rapidjson::Document& document, const std::string& path, std::string* error) {
    scrivo::KVLog::Instance().info("try to open JSON file: {}", path);
    try {
        // Before opening: opening a FIFO for reading blocks until a writer comes.
        Plyvex::refuse_unreadable_config_file(path, Plyvex::config_file_max_bytes);
    } catch (const Plyvex::FileIOError& refused) {
        // The path was refused before anything was opened. On this return and on the failed open
        // below, `document` is left unchanged, unlike after a parse error, which sets it to null.
        scrivo::KVLog::Instance().error("Couldn't open JSON file: {}", refused.what());
        if (error)
            *error = refused.what();
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        scrivo::KVLog::Instance().error("Couldn't open JSON file: {}", path);
        if (error)
            *error = "the file cannot be opened";
        return false;
    }
    return parse_json_stream(document, in, error);
}

bool parse_json_stream(rapidjson::Document& document, std::istream& in, std::string* error) {
    // No JSON text starts with this byte: a text that does is refused at offset 0 either way.
    if (in.peek() == 0xEF) {
        // The peek above consumed nothing, so texts with another first byte reach the parser whole
        // and their error offsets are right. gcount guards against a stream that ends within the
        // mark: after only two bytes the general "invalid value" cause is given.
        char head[3] = {};
        in.read(head, 3);
        if (in.gcount() == 3 && std::memcmp(head, byte_order_mark, 3) == 0)
            return refuse_json(document, byte_order_mark_cause, error);
        return refuse_json(document,
                           std::string("(offset 0): ") +
                               rapidjson::GetParseError_En(rapidjson::kParseErrorValueInvalid),
                           error);
    }
    rapidjson::IStreamWrapper stream(in);
    return parse_bounded(document, stream, error);
}

bool parse_json_text(rapidjson::Document& document, const std::string& text, std::string* error) {
    // A text shorter than three bytes compares unequal and goes on to the parser.
    if (text.compare(0, 3, byte_order_mark) == 0)
        return refuse_json(document, byte_order_mark_cause, error);
    // The stream only borrows the text, but the parse copies strings into the document, so `text`
    // need not outlive the call.
    rapidjson::MemoryStream stream(text.data(), text.size());
    return parse_bounded(document, stream, error);
}

void processSub(const rapidjson::Value& descriptions, ParameterMetas& table) {
    if (!descriptions.IsObject())
        return;
    for (auto member = descriptions.MemberBegin(); member != descriptions.MemberEnd(); ++member) {
        std::string name = text_of(member->name);
        // This catches names from earlier calls as well as a name repeated within the same object,
        // so the order in which sources are added decides which description counts.
        if (table.metas.count(name)) {
            scrivo::KVLog::Instance().error("processSub dumplicate key [{}]", name);
            continue;
        }
        // The record is added even when the description is not an object; it then carries its name
        // and the defaults.
        auto meta = std::make_shared<ParameterMeta>();
        meta->name = name;
        read_parameter_meta(member->value, *meta);
        table.metas.emplace(std::move(name), std::move(meta));
    }
}

void read_parameter_meta(const rapidjson::Value& description, ParameterMeta& meta) {
    if (!description.IsObject())
        return;
    copy_text(description, "label", meta.label);
    copy_text(description, "description", meta.description);
    copy_text(description, "unit", meta.unit);
    copy_text(description, "type", meta.type);
    copy_text(description, "default_value", meta.default_value);
    copy_text(description, "minimum_value", meta.minimum_value);
    copy_text(description, "maximum_value", meta.maximum_value);
    copy_text(description, "minimum_value_warning", meta.minimum_value_warning);
    copy_text(description, "maximum_value_warning", meta.maximum_value_warning);
    copy_text(description, "settable_globally", meta.settable_globally);
    copy_text(description, "settable_per_extruder", meta.settable_per_extruder);
    copy_text(description, "settable_per_mesh", meta.settable_per_mesh);
    copy_text(description, "settable_per_meshgroup", meta.settable_per_meshgroup);
    copy_text(description, "value", meta.value);

    // Accepts both a JSON boolean and a string, storing true as "true". Any other type leaves the
    // default in place.
    auto enabled = description.FindMember("enabled");
    if (enabled != description.MemberEnd()) {
        if (enabled->value.IsBool())
            meta.enabled = enabled->value.GetBool() ? "true" : "false";
        else if (enabled->value.IsString())
            meta.enabled = text_of(enabled->value);
    }

    // Choices keep the order of the file and are appended to what the record already has. A label
    // that is not a string becomes empty, but its value is still listed.
    auto options = description.FindMember("options");
    if (options != description.MemberEnd() && options->value.IsObject())
        for (auto option = options->value.MemberBegin(); option != options->value.MemberEnd();
             ++option)
            meta.options.emplace_back(text_of(option->name), text_of(option->value));

    // Depends on the type copied above. Values count from 0 while labels count from 1, so "0" is
    // shown as "Extruder 1"; "-1" stands for no override. These entries follow any choices the
    // description itself lists.
    if (meta.type == "optional_extruder" || meta.type == "extruder") {
        meta.options.emplace_back("-1", "Not overridden");
        meta.options.emplace_back("0", "Extruder 1");
        meta.options.emplace_back("1", "Extruder 2");
    }
}

void read_key_list(const rapidjson::Value& root, std::vector<std::string>& keys) {
    if (!root.IsObject())
        return;
    for (auto member = root.MemberBegin(); member != root.MemberEnd(); ++member) {
        // The first member named "keys" settles the matter: if it is not an array nothing is
        // added, and a later "keys" is not looked at.
        if (text_of(member->name) != "keys")
            continue;
        if (member->value.IsArray()) {
            keys.reserve(keys.size() + member->value.Size());
            // An element that is not a string is kept as an empty key, so the number of keys added
            // equals the array's length.
            for (const auto& element : member->value.GetArray())
                keys.push_back(text_of(element));
        }
        return;
    }
}

// The writer escapes quotes, backslashes and control characters in the keys. The keys a and b give
// {"keys":["a","b"]}, and an empty list gives {"keys":[]}.
std::string write_key_list(const std::vector<std::string>& keys) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("keys");
    writer.StartArray();
    for (const std::string& key : keys)
        writer.String(key.data(), static_cast<rapidjson::SizeType>(key.size()));
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace stratum
