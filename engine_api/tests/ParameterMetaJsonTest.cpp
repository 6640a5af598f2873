/*
 * Tests how JSON descriptions become parameter records and how key lists travel to and from JSON.
 * Text or a file is parsed into a rapidjson document, processSub turns its members into records
 * held by shared pointer, and read_key_list and write_key_list handle plain lists of names.
 * Parsing reports failure by returning false, with the cause in the log or in an optional string,
 * so tests that look for messages open a ScopedCapture first. The last test needs no JSON and
 * inspects the table filled by parseMetasMap.
 */
#include "engine_api/ParameterMetaJson.hpp"
#include "testing/ScratchDir.hpp"

#include <scrivo/KVLog.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

using stratum::ParameterMeta;
using stratum::ParameterMetas;

using OptionList = std::vector<std::pair<std::string, std::string>>;

TEST(ApiParameterMetaJson, DescriptionFieldsAndExtruderOptionOrder) {
    rapidjson::Document document;
    ASSERT_TRUE(stratum::parse_json_text(document, R"({
        "extruder_choice": {"type": "extruder", "label": "Extruder",
                            "options": {"2": "Extruder 3"}, "enabled": false},
        "layer_height": {"type": "float", "default_value": "0.2", "unit": "mm",
                         "enabled": "wall_loops > 1", "minimum_value": 7,
                         "settable_per_mesh": "true"},
        "not_an_object": 5
    })"));
    ParameterMetas table;
    stratum::processSub(document, table);
    ASSERT_EQ(table.metas.size(), 3u);

    const ParameterMeta& extruder = *table.metas.at("extruder_choice");
    EXPECT_EQ(extruder.name, "extruder_choice");
    // A JSON boolean becomes the word "false", because the field is text; it can also hold an
    // expression such as "wall_loops > 1", which is stored unevaluated.
    EXPECT_EQ(extruder.enabled, "false");
    // The type "extruder" adds three fixed choices behind the described ones: "2" stays first,
    // then come -1, 0 and 1. The list is ordered, so this sequence is part of the result.
    EXPECT_EQ(extruder.options, (OptionList{{"2", "Extruder 3"},
                                            {"-1", "Not overridden"},
                                            {"0", "Extruder 1"},
                                            {"1", "Extruder 2"}}));

    const ParameterMeta& layer = *table.metas.at("layer_height");
    EXPECT_EQ(layer.default_value, "0.2");
    EXPECT_EQ(layer.unit, "mm");
    EXPECT_EQ(layer.enabled, "wall_loops > 1");
    EXPECT_EQ(layer.settable_per_mesh, "true");
    EXPECT_EQ(layer.minimum_value, ""); // not a string
    // A member that is no object still gets a record, named after its key, which is why the table
    // counts three.
    EXPECT_EQ(table.metas.at("not_an_object")->name, "not_an_object");

    // Copies share the records.
    ParameterMetas copy(table);
    // This compares pointers, so an edit made through the copy also shows in the source table.
    EXPECT_EQ(copy.metas.at("layer_height"), table.metas.at("layer_height"));
}

TEST(ApiParameterMetaJson, DuplicateKeyKeepsTheFirstDescription) {
    scrivo::ScopedCapture log;
    ParameterMetas table;
    rapidjson::Document first, second;
    ASSERT_TRUE(stratum::parse_json_text(first, R"({"layer_height": {"label": "first"}})"));
    ASSERT_TRUE(stratum::parse_json_text(second, R"({"layer_height": {"label": "second"}})"));
    // The order of these two calls decides: the record from `first` is in place when `second`
    // arrives, which then leaves only a log line.
    stratum::processSub(first, table);
    stratum::processSub(second, table);
    EXPECT_EQ(table.metas.at("layer_height")->label, "first");
    EXPECT_TRUE(log.contains("processSub dumplicate key [layer_height]"));
}

TEST(ApiParameterMetaJson, KeyListsReadTheFirstKeysMemberAndWriteEscaped) {
    rapidjson::Document document;
    ASSERT_TRUE(stratum::parse_json_text(document,
                                         R"({"other": ["x"], "keys": ["a", "b"], "keys": ["c"]})"));
    // The list starts with an entry to show that reading appends and does not clear.
    std::vector<std::string> keys{"kept"};
    stratum::read_key_list(document, keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"kept", "a", "b"}));

    EXPECT_EQ(stratum::write_key_list({}), R"({"keys":[]})");
    // A key holding a NUL is written whole, and reads back whole.
    const std::string with_nul("cut\0tail", 8);
    // The string above needs its explicit length of 8, since a plain literal would end at the NUL
    // and give just "cut". Quote and NUL are escaped on writing, while the UTF-8 bytes C3 A9 go
    // out unchanged.
    const std::string written = stratum::write_key_list({"a\"b", with_nul, "\xc3\xa9"});
    EXPECT_EQ(written, "{\"keys\":[\"a\\\"b\",\"cut\\u0000tail\",\"\xc3\xa9\"]}");
    ASSERT_TRUE(stratum::parse_json_text(document, written));
    // Needed because read_key_list appends; the keys of the first read would otherwise still lead
    // the list.
    keys.clear();
    stratum::read_key_list(document, keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"a\"b", with_nul, "\xc3\xa9"}));
}

TEST(ApiParameterMetaJson, FileReaderReportsOpenAndParseErrors) {
    scrivo::ScopedCapture log;
    rapidjson::Document document;
    EXPECT_FALSE(stratum::read_json_file(document, "/nonexistent/description.json"));
    EXPECT_TRUE(log.contains("Couldn't open JSON file: /nonexistent/description.json"));

    const testing_support::ScratchDir scratch;
    const auto path = scratch.dir() / "api_parameter_meta_brace.json";
    std::ofstream(path) << "{";
    EXPECT_FALSE(stratum::read_json_file(document, path.string()));
    // The file is a single brace, so the parser stops at offset 1, where a member name has to
    // follow.
    EXPECT_TRUE(log.contains("Error parsing JSON (offset 1): Missing a name for object member."));
    std::filesystem::remove(path);

    // A byte order mark is no JSON: refused from a file and from memory alike, and the
    // cause is handed back.
    const std::string marked = "\xEF\xBB\xBF{\"a\": 1}";
    std::ofstream(path, std::ios::binary) << marked;
    std::string file_error, text_error;
    EXPECT_FALSE(stratum::read_json_file(document, path.string(), &file_error));
    EXPECT_FALSE(stratum::parse_json_text(document, marked, &text_error));
    // The text parser knows no path, so equal messages mean that the file reader adds none to a
    // parse error.
    EXPECT_EQ(file_error, text_error);
    EXPECT_NE(file_error.find("byte order mark"), std::string::npos);
    // Dropping the three mark bytes leaves JSON that parses, which shows that the mark alone was
    // the cause.
    EXPECT_TRUE(stratum::parse_json_text(document, marked.substr(3)));
    std::filesystem::remove(path);

    // A FIFO or a device would block the reader or never end: refused before opening.
    const auto fifo = scratch.dir() / "api_parameter_meta_fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& special : {fifo.string(), std::string("/dev/zero")}) {
        std::string error;
        EXPECT_FALSE(stratum::read_json_file(document, special, &error));
        EXPECT_NE(error.find("Not a regular file: " + special), std::string::npos) << error;
    }

    // Nesting a few hundred levels deep parses; hostile depths are refused
    // (logged, empty result) before they cost memory.
    const std::string nested = std::string(500, '[') + std::string(500, ']');
    EXPECT_TRUE(stratum::parse_json_text(document, nested));
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(stratum::parse_json_text(document, deep));
    // The document still held the 500 nested arrays of the parse before, so a refused parse has to
    // empty it and not leave the old value.
    EXPECT_TRUE(document.IsNull());
    // RapidJSON uses this message when the handler receiving the parse events returns false, so
    // the depth limit is enforced there, at some level between 500 and 100000.
    EXPECT_TRUE(log.contains("Terminate parsing due to Handler error."));
}

// The built-in table describes each option as the host shows it: type name,
// default text, unit, the limits it has and its choices.
TEST(ApiParameterMetaJson, BuiltInTableDescribesTypesUnitsLimitsAndChoices) {
    stratum::ParameterMetaMap metas;
    stratum::parseMetasMap(metas);
    const ParameterMeta& layer = *metas.at("layer_height");
    EXPECT_EQ(layer.type, "coFloat");
    EXPECT_EQ(layer.default_value, "0.2");
    EXPECT_EQ(layer.unit, "mm");
    EXPECT_EQ(layer.minimum_value, "0");
    EXPECT_EQ(layer.maximum_value, ""); // no upper limit
    EXPECT_EQ(layer.enabled, "true");
    const ParameterMeta& density = *metas.at("sparse_infill_density");
    EXPECT_EQ(density.type, "coPercent");
    EXPECT_EQ(density.unit, "%");
    EXPECT_EQ(density.minimum_value, "0");
    EXPECT_EQ(density.maximum_value, "100");
    const ParameterMeta& brim = *metas.at("brim_type");
    EXPECT_EQ(brim.type, "coEnum");
    // This must be an ASSERT, since front() on an empty vector is undefined.
    ASSERT_FALSE(brim.options.empty());
    EXPECT_EQ(brim.options.front(), (std::pair<std::string, std::string>{"auto_brim", "Auto"}));
    EXPECT_EQ(metas.at("nozzle_diameter")->type, "coFloats");
}

} // namespace
