/*
 * Checks loading of printer definitions in JSON: small files are written into scratch folders,
 * loaded, and the resulting settings, result code and log compared. A load gives back one flat map
 * of settings as text, plus a vector of such maps for the extruders a printer lists. Most cases go
 * through the whole-scene entry point, while some call the lower-level loader with its own load
 * state to see what a failure leaves behind. The expected codes are 0 for success, 1 for a file or
 * parent that cannot be used and 2 for content that does not parse. Log captures are opened before
 * the load they observe.
 */
#include "engine_api/SceneDefinition.hpp"
#include "engine_api/tests/DefinitionSearchPath.hpp"
#include "testing/ScratchDir.hpp"

#include <scrivo/KVLog.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

using stratum::SettingsMap;

// The stream is a temporary, so it is flushed and closed by the end of the statement and the
// loader can read the file straight away. Binary mode keeps the bytes as given, which the byte
// order mark case relies on.
void write_definition(const testing_support::ScratchDir& scratch, const std::string& name,
                      const std::string& text) {
    std::ofstream(scratch.path(name), std::ios::binary) << text;
}

struct LoadedDefinition {
    // Starts at a value that no case expects, so it cannot pass for success or for one of the
    // failure codes.
    int result = -1;
    SettingsMap settings;
    std::vector<SettingsMap> extruders;
};

LoadedDefinition load_definition(const std::string& path) {
    LoadedDefinition out;
    // The loader fills both containers in place; what it put there is returned on failure as well,
    // next to the code.
    out.result = stratum::loadSceneDefinition(path, out.settings, out.extruders);
    return out;
}

TEST(ApiDefinitionLoader, InheritsOverridesAndPrintsNumbersAsTheCLocaleDoes) {
    testing_support::ScratchDir scratch;
    // The parent covers the value types: text, integers, a fraction, a boolean, a list and a
    // setting without a value. The settings under "machine" are nested as children, yet are
    // expected beside it in the same flat map.
    write_definition(scratch, "base.def.json", R"({"settings": {
        "layer_height": {"default_value": "0.1"},
        "machine": {"default_value": "category", "children": {
            "speed": {"default_value": 1000000}, "big": {"default_value": 123456789},
            "width": {"default_value": 0.4}, "walls": {"default_value": 250},
            "brim": {"default_value": true}, "list": {"default_value": [1]},
            "bare": {"label": "no value"}}}}})");
    // Two precedences are at work: the child's layer_height of 0.2 replaces the parent's 0.1, and
    // "overrides" is applied after "settings", so infill ends as "b" and not "a".
    write_definition(scratch, "printer.def.json", R"({"inherits": "base",
        "settings": {"layer_height": {"default_value": "0.2"}, "infill": {"default_value": "a"}},
        "overrides": {"infill": {"default_value": "b"}}})");
    scrivo::ScopedCapture log;
    // Found through the file's own directory, without a search path.
    const LoadedDefinition loaded = load_definition(scratch.path("printer.def.json"));
    EXPECT_EQ(loaded.result, 0);
    // Numbers are printed with six significant digits: 123456789 becomes 1.23457e+08 and 1000000
    // becomes 1e+06, while 250 stays plain. Comparing the whole map also proves that "list" and
    // "bare" leave no entry.
    EXPECT_EQ(loaded.settings, (SettingsMap{{"layer_height", "0.2"},
                                            {"machine", "category"},
                                            {"speed", "1e+06"},
                                            {"big", "1.23457e+08"},
                                            {"width", "0.4"},
                                            {"walls", "250"},
                                            {"brim", "true"},
                                            {"infill", "b"}}));
    EXPECT_TRUE(log.contains("Unrecognized data type in JSON setting list"));
    EXPECT_TRUE(log.contains("JSON setting bare has no default_value!"));
}

TEST(ApiDefinitionLoader, EveryFailureReachesTheCallerNamingTheFileAndTheCause) {
    testing_support::ScratchDir scratch;
    write_definition(scratch, "syntax.def.json", R"({"settings": )");
    write_definition(scratch, "orphan.def.json",
                     R"({"inherits": "nowhere", "settings": {"a": {"default_value": "1"}}})");
    // Fails one level further down: child finds orphan, and orphan does not find nowhere.
    write_definition(scratch, "child.def.json", R"({"inherits": "orphan"})");
    // A UTF-8 byte order mark before an otherwise valid empty object, so the mark alone is what
    // gets the file refused.
    write_definition(scratch, "marked.def.json", "\xEF\xBB\xBF{}");
    write_definition(scratch, "self.def.json",
                     R"({"inherits": "self", "settings": {"a": {"default_value": "1"}}})");
    std::filesystem::create_directory(scratch.path("folder.def.json"));
    ASSERT_EQ(mkfifo(scratch.path("fifo.def.json").c_str(), 0600), 0);

    // One row per failure: the path to load, the code expected and a piece of the logged cause.
    struct Case {
        std::string path;
        int result;
        std::string cause; // in the error naming the file
    };
    const Case cases[] = {
        {scratch.path("missing.def.json"), 1, "the file cannot be opened"},
        {scratch.path("syntax.def.json"), 2, "not JSON (offset "},
        {scratch.path("orphan.def.json"), 1, "its parent definition nowhere is not found"},
        // The first failure is named, down the chain of parents.
        {scratch.path("child.def.json"), 1,
         scratch.path("orphan.def.json") + ": its parent definition nowhere is not found"},
        {scratch.path("marked.def.json"), 2, "byte order mark"},
        {scratch.path("self.def.json"), 1, "inherits from itself"},
        {scratch.path("folder.def.json"), 1, "is a directory"},
        // Refused before opening, which would block until a writer comes.
        {scratch.path("fifo.def.json"), 1, "Not a regular file"},
        {"/dev/zero", 1, "Not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A capture per case, so that a message logged for an earlier row cannot satisfy this one.
        scrivo::ScopedCapture log;
        const LoadedDefinition loaded = load_definition(c.path);
        EXPECT_EQ(loaded.result, c.result);
        // The message starts with the file the caller asked for, even when the cause lies in a
        // parent: for child.def.json the cause then names orphan.def.json.
        EXPECT_TRUE(log.contains("Printer definition " + c.path + " not loaded: "));
        EXPECT_TRUE(log.contains(c.cause));
    }

    scrivo::ScopedCapture log;
    // An empty object is a valid definition: it loads with 0 and adds neither settings nor
    // extruders.
    write_definition(scratch, "empty.def.json", "{}");
    const LoadedDefinition loaded = load_definition(scratch.path("empty.def.json"));
    EXPECT_EQ(loaded.result, 0);
    EXPECT_TRUE(loaded.settings.empty() && loaded.extruders.empty());

    std::vector<SettingsMap> extruders;
    // The load state is built on the extruder list and reused by the direct calls below, so
    // anything a failed call left in it would carry over to the next.
    stratum::DefinitionLoad load(extruders);
    SettingsMap target;
    EXPECT_EQ(stratum::loadDefinitionFile(scratch.path("orphan.def.json"), target, load), 1);
    EXPECT_TRUE(log.contains("Inherited JSON file: nowhere not found."));
    EXPECT_TRUE(target.empty()); // a missing parent stops before the settings
    // A cycle over two files, ping to pong and back, which comparing a file with its direct parent
    // alone would miss.
    write_definition(scratch, "ping.def.json",
                     R"({"inherits": "pong", "settings": {"a": {"default_value": "ping"}}})");
    write_definition(scratch, "pong.def.json",
                     R"({"inherits": "ping", "settings": {"a": {"default_value": "pong"}}})");
    EXPECT_EQ(stratum::loadDefinitionFile(scratch.path("ping.def.json"), target, load), 1);
    // The files being loaded are taken off the list on the failing path too; a leftover entry
    // could make a later load of the same file look like a cycle.
    EXPECT_TRUE(load.open_files.empty());
    // Identifiers are file names inside the search directories, never paths.
    write_definition(scratch, "escape.def.json", R"({"inherits": "../escape"})");
    EXPECT_EQ(stratum::loadDefinitionFile(scratch.path("escape.def.json"), target, load), 1);
    EXPECT_TRUE(log.contains("Couldn't find definition file with ID: ../escape"));
    // The identifier "empty" maps to empty.def.json in the given folder, whereas one with a slash
    // yields an empty path.
    EXPECT_EQ(stratum::locateDefinitionFile("sub/empty", {scratch.dir().string()}), "");
    EXPECT_EQ(stratum::locateDefinitionFile("empty", {scratch.dir().string()}),
              scratch.path("empty.def.json"));
}

TEST(ApiDefinitionLoader, ExtruderTrainsFillMapsByNumber) {
    testing_support::ScratchDir scratch;
    // The extruder lives in a second folder, away from the printer file, so it can be found
    // through the search path alone.
    testing_support::ScratchDir defs("defs");
    write_definition(defs, "extruder_b.def.json",
                     R"({"overrides": {"nozzle_diameter": {"default_value": 0.6}}})");
    // The keys are extruder numbers as text. 2147483648 is one more than a 32-bit int holds, and
    // 65 would need a list of 66 maps.
    write_definition(scratch, "printer.def.json", R"({"metadata": {"machine_extruder_trains": {
        "1": "extruder_b", "-1": "extruder_b", "2147483648": "extruder_b",
        "65": "extruder_b", "abc": "extruder_b"}}})");
    // ';' and ':' both separate; the folder holding the extruder is the last entry.
    const testing_support::DefinitionSearchPath search("/nonexistent-a;/nonexistent-b:" +
                                                       defs.dir().string());
    const auto directories = stratum::definitionSearchDirectories();
    // The folders keep the order in which they are written, including those that do not exist.
    EXPECT_EQ(directories, (stratum::SearchDirectories{"/nonexistent-a", "/nonexistent-b",
                                                       defs.dir().string()}));
    scrivo::ScopedCapture log;
    const LoadedDefinition loaded = load_definition(scratch.path("printer.def.json"));
    // Negative and too large numbers are skipped; "abc" reads as extruder 0.
    ASSERT_EQ(loaded.extruders.size(), 2u);
    // Index 0 comes from "abc" and index 1 from "1", both filled from the same extruder file.
    EXPECT_EQ(loaded.extruders[0], (SettingsMap{{"nozzle_diameter", "0.6"}}));
    EXPECT_EQ(loaded.extruders[1], (SettingsMap{{"nozzle_diameter", "0.6"}}));
    EXPECT_TRUE(log.contains("start load extruders setting " + defs.path("extruder_b.def.json")));
}

TEST(ApiDefinitionLoader, ExtrudersListingThemselvesStop) {
    testing_support::ScratchDir scratch;
    // The file names itself as four of its own extruders, so following the entries without a stop
    // would recurse endlessly.
    write_definition(scratch, "loop.def.json", R"({"metadata": {"machine_extruder_trains": {
        "0": "loop", "1": "loop", "2": "loop", "3": "loop"}},
        "settings": {"x": {"default_value": "1"}}})");
    const LoadedDefinition loaded = load_definition(scratch.path("loop.def.json"));
    // The list still grows to hold number 3; the assertion also guards the indexing below.
    ASSERT_EQ(loaded.extruders.size(), 4u);
    EXPECT_EQ(loaded.settings.at("x"), "1");
    // The map for number 3 exists but stays empty, although the file it refers to sets x.
    EXPECT_TRUE(loaded.extruders[3].empty());
}

} // namespace
