/*
 * Loads JSON preset files from disk into a configuration and checks the stored options, the
 * metadata returned beside them, the logged text and the failure reason. The fixture writes the
 * text to a file, captures the log around the load and keeps all results in members. A load
 * returns 0 on success, even when single entries were skipped, and -1 with a reason on failure.
 */
#include "ConfigFileFixture.hpp"
#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/loaders/ConfigFileCheck.hpp"
#include "testing/CapturedLog.hpp"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

namespace Plyvex {
namespace {

// GoogleTest makes a new fixture for each test, so config starts empty. Within one test, config,
// log, key_values and reason carry over from one load to the next.
class JsonFileTest : public ConfigFileTest {
protected:
    int32_t load(const nlohmann::json& content) { return load_text(content.dump()); }
    int32_t load_text(const std::string& text) {
        const std::string file = write("preset.json", text);
        testing_support::start_log_capture();
        // The false argument sends inherits to key_values instead of storing it as an option.
        const int32_t result = config.load_from_json(file, log, false, key_values, reason);
        // The capture has to be taken after each load that started one, so output holds the log of
        // the latest load only.
        output = testing_support::take_log_capture();
        return result;
    }
    std::string text(const std::string& key) const {
        const ConfigOption* option = config.get_option(key);
        // The marker tells a missing option from one whose text is empty.
        return option == nullptr ? "<absent>" : option->serialize();
    }

    DynamicPrintConfig config;
    SubstitutionLog log;
    std::map<std::string, std::string> key_values;
    std::string reason;
    std::string output;
};

TEST_F(JsonFileTest, MetadataStringsNumbersAndArrays) {
    // Values have to be strings or arrays of strings. The bare number 3 and the array mixing "1"
    // with 2 are skipped and logged, yet the load succeeds. The key Name arrives in the metadata
    // as name.
    ASSERT_EQ(load({{"Name", "my preset"},
                    {"inherits", "base"},
                    {"version", "1.2"},
                    {"wall_loops", 3},
                    {"top_shell_layers", "7"},
                    {"filament_type", {"PLA", "PE\"TG"}},
                    {"nozzle_diameter", {"0.4", "0.6"}},
                    {"retraction_length", {"1", 2}}}),
              0)
        << reason;
    EXPECT_EQ(key_values, (std::map<std::string, std::string>{
                              {"inherits", "base"}, {"name", "my preset"}, {"version", "1.2"}}));
    EXPECT_EQ(text("wall_loops"), "<absent>");
    EXPECT_EQ(text("top_shell_layers"), "7");
    // Compared as typed values, so the quote inside the second item is checked without the
    // escaping of the text form.
    EXPECT_EQ(config.option<ConfigOptionStrings>("filament_type")->values,
              (std::vector<std::string>{"PLA", "PE\"TG"}));
    EXPECT_EQ(text("nozzle_diameter"), "0.4,0.6");
    EXPECT_EQ(text("retraction_length"), "<absent>");
    const std::string prefix = "Plyvex::ConfigBase::load_from_json: parse ";
    EXPECT_NE(output.find(prefix), std::string::npos);
    EXPECT_NE(output.find("error, invalid json type for wall_loops"), std::string::npos);
    EXPECT_NE(output.find("error, invalid json array for retraction_length"), std::string::npos);
}

TEST_F(JsonFileTest, InheritsCanBeAnOption) {
    const std::string file = write("p.json", R"({"inherits": "base", "name": "n"})");
    testing_support::start_log_capture();
    // With true, inherits becomes an option and is no longer listed in key_values.
    EXPECT_EQ(config.load_from_json(file, log, true, key_values, reason), 0);
    testing_support::take_log_capture();
    EXPECT_EQ(text("inherits"), "base");
    EXPECT_EQ(key_values.count("inherits"), 0u);
}

TEST_F(JsonFileTest, ProjectRepairsChangedKeys) {
    ASSERT_EQ(load({{"name", "project_settings"},
                    {"support_type", "hybrid(auto)"},
                    {"different_settings_to_system", {"", "", ""}}}),
              0)
        << reason;
    // The old support type named both a type and a style. The style part is kept in support_style,
    // and that key joins the first entry of changed settings so that it counts as changed too.
    EXPECT_EQ(text("support_style"), "tree_hybrid");
    EXPECT_EQ(config.option<ConfigOptionStrings>("different_settings_to_system")->values.front(),
              "support_type;support_style");

    // Starts over with an empty configuration, so options from the first load cannot satisfy the
    // checks below.
    config = DynamicPrintConfig();
    ASSERT_EQ(load({{"name", "project_settings"},
                    {"wall_infill_order", "infill/inner wall/outer wall"},
                    {"different_settings_to_system", {"wall_sequence;sparse_infill_density", ""}}}),
              0)
        << reason;
    // The old order started with infill, which is now a setting of its own. In the list of changed
    // keys wall_sequence goes and is_infill_first is added at the end.
    EXPECT_EQ(text("is_infill_first"), "1");
    EXPECT_EQ(config.option<ConfigOptionStrings>("different_settings_to_system")->values.front(),
              "sparse_infill_density;is_infill_first");
}

TEST_F(JsonFileTest, AnArrayThatFailsLeavesTheOptionAsItWas) {
    config.set_from_text("nozzle_diameter", "0.4");
    config.set_from_text("cool_plate_temp", "35");
    // The first item reads well and the second does not, so the stored list must not be touched
    // until the whole array has been read.
    EXPECT_EQ(load({{"nozzle_diameter", {"0.5", "abc"}}}), -1);
    EXPECT_EQ(text("nozzle_diameter"), "0.4");
    EXPECT_EQ(load({{"cool_plate_temp", {"2147483647"}}}), -1);
    EXPECT_NE(reason.find("reserved for nil"), std::string::npos) << reason;
    EXPECT_EQ(text("cool_plate_temp"), "35");
}

TEST_F(JsonFileTest, RefusesWhatIsNotAPresetFile) {
    const std::string fifo = path("fifo.json");
    // Nothing writes to this pipe, so a plain blocking open for reading would hang here instead of
    // failing. /dev/zero in turn never reaches an end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = write("huge.json", "{}");
    // One byte above the limit is the smallest size that has to be refused.
    std::filesystem::resize_file(huge, config_file_max_bytes + 1);
    for (const std::string& file : {fifo, std::string("/dev/zero"), huge}) {
        SCOPED_TRACE(file);
        // Cleared so that a reason from the previous file cannot satisfy the check.
        reason.clear();
        testing_support::start_log_capture();
        EXPECT_EQ(config.load_from_json(file, log, false, key_values, reason), -1);
        testing_support::take_log_capture();
        EXPECT_NE(reason.find(file), std::string::npos) << reason;
    }
    // This reads the reason left by the last pass of the loop, so the huge file has to stay last
    // in the list.
    EXPECT_NE(reason.find("16 MiB"), std::string::npos) << reason;
}

// The nesting limit counts open arrays and objects, not brackets inside strings.
TEST_F(JsonFileTest, NestingIsCountedOutsideStrings) {
    const auto nested = [](int arrays) {
        // The enclosing object counts as one level: 63 arrays make 64 and load, 64 arrays make 65
        // and fail. The escaped quote in the name must not end the string, or the brackets after
        // it would be counted.
        return R"({"name": "a \" [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", "x": )" +
               std::string(size_t(arrays), '[') + std::string(size_t(arrays), ']') + "}";
    };
    EXPECT_EQ(load_text(nested(63)), 0) << reason;
    reason.clear();
    EXPECT_EQ(load_text(nested(64)), -1);
    EXPECT_NE(reason.find("nesting deeper than 64 levels"), std::string::npos) << reason;
}

TEST_F(JsonFileTest, FailuresGiveReasons) {
    // The prefix tells how far a load got. Text that does not parse, including comments and too
    // deep nesting, gives JsonParseError, while well-formed JSON with unusable content gives
    // std::exception.
    const struct {
        const char* name;
        std::string text;
        std::string prefix;
    } cases[] = {
        {"not json", "layer_height = 0.2", "JsonParseError: "},
        {"empty", "", "JsonParseError: "},
        {"comment", "{/* c */}", "JsonParseError: "},
        {"too deep", std::string(100, '[') + std::string(100, ']'), "JsonParseError: "},
        {"bad value", R"({"layer_height": "thick"})", "std::exception: "},
        {"metadata not a string", R"({"version": 3})", "std::exception: "},
        {"top level array", R"(["layer_height"])", "std::exception: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reason.clear();
        EXPECT_EQ(load_text(c.text), -1);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(reason.rfind(c.prefix, 0), 0u) << reason;
    }
    testing_support::start_log_capture();
    // Calls the loader directly because load_text would first create the file.
    EXPECT_EQ(config.load_from_json(path("missing.json"), log, false, key_values, reason), -1);
    testing_support::take_log_capture();
    EXPECT_EQ(reason.rfind("JsonParseError: ", 0), 0u);
}

} // namespace
} // namespace Plyvex
