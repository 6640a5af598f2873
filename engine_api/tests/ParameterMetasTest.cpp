/*
 * Covers parameter metadata in three forms: the files exported by write_parameter_meta_files, the
 * built-in records and key lists, and tables loaded from a directory. For a directory,
 * initializeBase reads base.json and adds the records of the files named in its "subs", and
 * createInherits derives a further table from one more file. Exported and built-in lists are
 * related but not equal, so their counts and positions differ between the tests. Many checks pin
 * exact sizes and indexes, which move when a key is inserted into a list.
 */
#include <stratum/ParameterMeta.h>

#include "engine_api/ParameterMetaExport.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"

#include <scrivo/KVLog.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using stratum::ParameterMeta;
using stratum::ParameterMetas;
using testing_support::file_bytes;

using MetaOptions = std::vector<std::pair<std::string, std::string>>;

// Replaces earlier content. The temporary stream is closed at the end of the statement, so the
// file is complete on return, and binary mode keeps the bytes as given.
void write_text_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Compares whole lines, so extra text before or after the expected message makes the check fail.
bool log_holds(const scrivo::ScopedCapture& log, const std::string& text) {
    for (const auto& line : log.lines())
        if (line.text == text)
            return true;
    return false;
}

// Parsing throws on malformed JSON, and the conversion throws if "keys" is absent or holds
// something other than strings; either ends the calling test as a failure. Keys come back in file
// order, repeats included.
std::vector<std::string> exported_keys(const std::string& path) {
    return nlohmann::ordered_json::parse(file_bytes(path))["keys"].get<std::vector<std::string>>();
}

TEST(ApiParameterMetaExport, WritesTheOptionTableAndTheFourKeyListsAlikeTwice) {
    testing_support::ScratchDir scratch;
    const std::string dir = scratch.dir().string();
    stratum::write_parameter_meta_files(dir);
    // Index 0 is the option table and the others are key lists, so the checks on single options
    // below use first[0].
    const char* files[] = {"fdm_machine_common.json", "machine_keys.json", "profile_keys.json",
                           "material_keys.json", "extruder_keys.json"};
    std::vector<std::string> first;
    for (const char* file : files)
        first.push_back(file_bytes(scratch.path(file)));
    // The second run writes over existing files. Equal bytes show that nothing was appended and
    // that the key order does not vary between calls.
    stratum::write_parameter_meta_files(dir);
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_FALSE(first[k].empty()) << files[k];
        EXPECT_EQ(first[k], file_bytes(scratch.path(files[k]))) << files[k];
        EXPECT_EQ(first[k].back(), '\n') << files[k];
    }

    // Golden subset: one option with limits, members in the host's order.
    EXPECT_NE(first[0].find(R"(    "accel_to_decel_factor": {
        "default_value": "50%",
        "description": ")"),
              std::string::npos);
    // The ordered type keeps members in file order. The default json type sorts them by name, and
    // since the order expected below is alphabetical, it would pass whatever order the file had.
    const auto table = nlohmann::ordered_json::parse(first[0]);
    const auto& accel = table["accel_to_decel_factor"];
    std::vector<std::string> members;
    for (const auto& [name, value] : accel.items())
        members.push_back(name);
    EXPECT_EQ(members, (std::vector<std::string>{
                           "default_value", "description", "enabled", "label", "maximum_value",
                           "minimum_value", "settable_globally", "settable_per_extruder",
                           "settable_per_mesh", "settable_per_meshgroup", "type", "unit"}));
    EXPECT_EQ(accel["maximum_value"], "100");
    EXPECT_EQ(accel["minimum_value"], "1");
    EXPECT_EQ(accel["type"], "coPercent");
    // In the print-wide configuration and the process keys at once.
    EXPECT_EQ(accel["settable_globally"], "true");
    EXPECT_EQ(accel["settable_per_extruder"], "true");
    // Without limits neither member is written; choices come after the label.
    const auto& brim = table["brim_type"];
    EXPECT_FALSE(brim.contains("maximum_value"));
    EXPECT_FALSE(brim.contains("minimum_value"));
    EXPECT_EQ(brim["options"]["brim_ears"], "Mouse ear");
    // In the order seen above, default_value, description, enabled and label take positions 0 to
    // 3, which puts the choices at 4.
    EXPECT_EQ(std::next(brim.begin(), 4).key(), "options");
    EXPECT_EQ(table["layer_height"]["settable_per_mesh"], "true");
    // Fails only if the table has both keys; one alone, or neither, passes.
    EXPECT_FALSE(table.contains("material_flow_dependent_temperature") &&
                 table.contains("adaptive_bed_mesh_marginmaterial_flow_dependent_temperature"));

    const auto machine = exported_keys(scratch.path("machine_keys.json"));
    EXPECT_EQ(exported_keys(scratch.path("profile_keys.json")).size(), 259u);
    EXPECT_EQ(exported_keys(scratch.path("material_keys.json")).size(), 85u);
    // Index 96 is read below, so the test stops here unless there are at least 97 entries.
    ASSERT_GE(machine.size(), 97u);
    EXPECT_EQ(machine[77], "adaptive_bed_mesh_marginmaterial_flow_dependent_temperature");
    EXPECT_EQ(machine[79], "machine_max_acceleration_extruding");
    EXPECT_EQ(machine[96], "nozzle_diameter");
    const auto extruder = exported_keys(scratch.path("extruder_keys.json"));
    // With 36 extruder keys this is 96 + 36 - 14 = 118. The 96 entries before nozzle_diameter are
    // the fixed part, and the rest has to grow with the extruder list.
    EXPECT_EQ(machine.size(), 96u + extruder.size() - 14u);
    EXPECT_EQ(extruder.size(), 36u);
}

TEST(ApiParameterMetaExport, UnwritableDirectoryWritesNothingAndDoesNotFail) {
    testing_support::ScratchDir scratch;
    stratum::write_parameter_meta_files(scratch.path("missing"));
    // An empty scratch folder shows that the missing directory was not created and that no file
    // landed beside it.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.dir()));
}

TEST(ApiParameterMetas, BuiltInMetadataHoldsTheGroupParametersAndTheTellingRows) {
    stratum::ParameterMetaMap metas;
    stratum::parseMetasMap(metas);
    // The group lists' parameters (but one), nineteen more and the software version.
    EXPECT_EQ(metas.size(), 486u);
    // The machine key list does contain this key, at index 78, so code that looks up a record for
    // each listed key must cope with a miss.
    EXPECT_FALSE(metas.count("material_flow_dependent_temperature"));
    for (const char* key : {"printer_technology", "norvanta_flush_time", "extruder", "preset_name",
                            "tree_support_with_infill", "material_flow_temp_graph"})
        EXPECT_TRUE(metas.count(key)) << key;
    EXPECT_EQ(metas.at("software_version")->default_value, "V0.0.1.0");

    // One expected record, all as text. In `settable`, the "ftft" of layer_height reads: not
    // globally, per extruder, not per mesh, per mesh group. The exported table is not the same
    // here, as it gives "true" for settable_per_mesh of that option.
    struct Row {
        const char* key;
        const char* type;
        const char* default_value;
        const char* minimum;
        const char* maximum;
        const char* unit;
        const char* label;
        const char* settable; // globally, per extruder, per mesh, per mesh group
    };
    const Row rows[] = {
        {"layer_height", "coFloat", "0.2", "0", "", "mm", "Layer height", "ftft"},
        {"accel_to_decel_factor", "coPercent", "50%", "1", "100", "%", "accel_to_decel", "ttff"},
        {"brim_type", "coEnum", "auto_brim", "", "", "", "Brim type", "ftft"},
        {"curr_bed_type", "coEnum", "High Temp Plate", "", "", "", "Bed type", "tfff"},
        {"wall_filament", "coInt", "1", "1", "", "", "Walls", "fttf"},
    };
    for (const Row& row : rows) {
        // Adds the key to each failure message of this round, which would otherwise show just the
        // differing values.
        SCOPED_TRACE(row.key);
        const ParameterMeta& meta = *metas.at(row.key);
        EXPECT_EQ(meta.type, row.type);
        EXPECT_EQ(meta.default_value, row.default_value);
        EXPECT_EQ(meta.minimum_value, row.minimum);
        EXPECT_EQ(meta.maximum_value, row.maximum);
        EXPECT_EQ(meta.label, row.label);
        EXPECT_EQ(meta.enabled, "true");
        // An empty unit in a row means that the unit is not compared, not that the record has
        // none.
        if (*row.unit) {
            EXPECT_EQ(meta.unit, row.unit);
        }
        const std::string flags[] = {meta.settable_globally, meta.settable_per_extruder,
                                     meta.settable_per_mesh, meta.settable_per_meshgroup};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(flags[k], row.settable[k] == 't' ? "true" : "false") << k;
    }
    EXPECT_EQ(metas.at("brim_type")->options.size(), 6u);
    EXPECT_EQ(metas.at("curr_bed_type")->options,
              (MetaOptions{{"High Temp Plate", "Smooth PEI Plate / High Temp Plate"},
                           {"Textured PEI Plate", "Textured PEI Plate"},
                           {"Cool Plate", "Cool Plate"}}));
    // The host's list-valued units keep their Latin-1 superscripts.
    EXPECT_EQ(metas.at("acceleration_limit_mess")->unit, "[[kg,kg,mm/s,mm/s\xB2]]");
    EXPECT_EQ(metas.at("speed_limit_to_height")->unit, "[[mm,mm,mm/s,mm/s\xB2]]");
    EXPECT_EQ(metas.at("material_flow_temp_graph")->unit, "[[mm\xB3,.C]]");
    // This superscript is UTF-8 (C2 B2). The table thus mixes two encodings, and converting all
    // units alike would garble this one.
    EXPECT_EQ(metas.at("default_acceleration")->unit, "mm/s\xC2\xB2");

    // Keys already held keep their records.
    auto mine = std::make_shared<ParameterMeta>();
    stratum::ParameterMetaMap held{{"layer_height", mine}};
    stratum::parseMetasMap(held);
    // The same pointer shows that the built-in record did not take the place of the held one. The
    // size stays 486 because the held key is one of the built-in keys.
    EXPECT_EQ(held.at("layer_height"), mine);
    EXPECT_EQ(held.size(), 486u);
    EXPECT_EQ(stratum::engineVersion(), "tarn-1.6.0");
}

TEST(ApiParameterMetas, GroupKeyListsAndTheirFiles) {
    // The raw number is cast to MetaGroup, which allows a value outside the named groups; the
    // count is of entries, repeats included.
    struct Group {
        int value;
        size_t count;
        const char* first;
    };
    // The last row uses 7, which matches none of the four groups before it, and gets the same
    // count and first key as 0 instead of an empty list.
    const Group groups[] = {{0, 122, "printer_technology"},
                            {1, 36, "nozzle_diameter"},
                            {2, 88, "default_filament_colour"},
                            {3, 267, "layer_height"},
                            {7, 122, "printer_technology"}};
    for (const Group& group : groups) {
        // The entry shows that getMetaKeys replaces the content, unlike read_key_list. Appending
        // would give 123 keys for group 0, with "stale" in front.
        std::vector<std::string> keys{"stale"};
        stratum::getMetaKeys(static_cast<stratum::MetaGroup>(group.value), keys);
        ASSERT_EQ(keys.size(), group.count) << group.value;
        EXPECT_EQ(keys.front(), group.first);
    }
    std::vector<std::string> extruder;
    stratum::getMetaKeys(stratum::MetaGroup::extruder, extruder);
    // A key may occur twice, so a list is not a set, and its 36 entries are fewer distinct keys.
    EXPECT_EQ(std::count(extruder.begin(), extruder.end(), "retraction_length"), 2);
    // The host's lists: the printer's glued key in two, and its own additions.
    std::vector<std::string> machine, material, process;
    stratum::getMetaKeys(stratum::MetaGroup::machine, machine);
    stratum::getMetaKeys(stratum::MetaGroup::material, material);
    stratum::getMetaKeys(stratum::MetaGroup::process, process);
    // The exported list has these two names as one entry at 77, so nozzle_diameter is at 97 here
    // but at 96 there. The split accounts for one of the four entries by which this list exceeds
    // the exported 118.
    EXPECT_EQ(machine[77], "adaptive_bed_mesh_margin");
    EXPECT_EQ(machine[78], "material_flow_dependent_temperature");
    EXPECT_EQ(machine[97], "nozzle_diameter");
    EXPECT_EQ(machine.back(), "norvanta_flush_time");
    EXPECT_EQ(material[59], "enable_special_area_additional_cooling_fan");
    EXPECT_EQ(material.back(), "material_flow_temp_graph");
    EXPECT_EQ(process[244], "flush_multiplier");
    EXPECT_EQ(process[249], "flush_volumes_vector");
    EXPECT_EQ(process.back(), "has_scarf_joint_seam");

    testing_support::ScratchDir scratch;
    stratum::saveKeysJson({"a", "b\"c"}, scratch.path("two.json"));
    // The file is indented by four blanks and has no newline at its end, whereas the exported
    // files end with one.
    EXPECT_EQ(file_bytes(scratch.path("two.json")),
              "{\n    \"keys\": [\n        \"a\",\n        \"b\\\"c\"\n    ]\n}");
    stratum::saveKeysJson({}, scratch.path("none.json"));
    EXPECT_EQ(file_bytes(scratch.path("none.json")), "{\n    \"keys\": []\n}");
    stratum::saveKeysJson({"a"}, scratch.path("missing/keys.json")); // no folder: nothing
    EXPECT_FALSE(std::filesystem::exists(scratch.path("missing")));
}

TEST(ApiParameterMetas, LoadsADirectoryKeepingFirstRecordsAndLoggingFailures) {
    testing_support::ScratchDir scratch;
    const std::string dir = scratch.dir().string();
    {
        // Each case has a capture in a scope of its own, so a message from one case cannot satisfy
        // the check of another.
        scrivo::ScopedCapture log;
        ParameterMetas table;
        table.initializeBase(dir);
        EXPECT_TRUE(table.metas.empty());
        EXPECT_TRUE(log_holds(log, "ParameterMetas::initializeBase error. [" + dir +
                                       "] not contain base.json"));
    }
    // Wrong shapes are refused with the message, not asserted on: subs of another type, and
    // a base that is no object.
    for (const char* base : {R"({"subs": "a.json"})", "[]", "7", R"("subs")"}) {
        SCOPED_TRACE(base);
        write_text_file(scratch.path("base.json"), base);
        scrivo::ScopedCapture log;
        ParameterMetas table;
        table.initializeBase(dir);
        EXPECT_TRUE(table.metas.empty());
        EXPECT_TRUE(log_holds(log, "ParameterMetas::initializeBase base.json no subs."));
    }
    {
        // A FIFO in place of base.json is refused before it is opened (which would block).
        std::filesystem::remove(scratch.path("base.json"));
        // mkfifo fails on an existing path, so the base.json left by the loop has to be removed
        // first.
        ASSERT_EQ(mkfifo(scratch.path("base.json").c_str(), 0600), 0);
        scrivo::ScopedCapture log;
        ParameterMetas table;
        table.initializeBase(dir);
        EXPECT_TRUE(table.metas.empty());
        EXPECT_TRUE(log.contains("Not a regular file: " + scratch.path("base.json")));
        // If the FIFO stayed, the next write to base.json would block, since opening a FIFO for
        // writing waits for a reader.
        std::filesystem::remove(scratch.path("base.json"));
    }
    // Files are loaded in the order of "subs". The broken one stands in the middle to show that
    // b.json is still read after the failure.
    write_text_file(
        scratch.path("base.json"),
        R"({"name": "t", "version": "1", "subs": ["a.json", "broken.json", "b.json"]})");
    write_text_file(scratch.path("a.json"), R"({
        "layer_height": {"label": "first", "enabled": false},
        "tool": {"type": "extruder", "options": {"5": "Five", "6": "Six"}},
        "subs": ["b.json"]})");
    write_text_file(scratch.path("broken.json"), "{");
    write_text_file(scratch.path("b.json"), R"({"layer_height": {"label": "second"},
                                              "wall_loops": {"label": "Walls"}})");
    scrivo::ScopedCapture log;
    ParameterMetas table;
    table.initializeBase(dir);
    // The four are layer_height, tool, subs and wall_loops; the name and version in base.json do
    // not become records.
    EXPECT_EQ(table.metas.size(), 4u);
    EXPECT_EQ(table.find("layer_height")->label, "first");
    EXPECT_EQ(table.find("layer_height")->enabled, "false");
    EXPECT_EQ(table.find("tool")->options, (MetaOptions{{"5", "Five"},
                                                        {"6", "Six"},
                                                        {"-1", "Not overridden"},
                                                        {"0", "Extruder 1"},
                                                        {"1", "Extruder 2"}}));
    EXPECT_NE(table.find("subs"), nullptr); // a member like any other, not followed
    EXPECT_TRUE(log_holds(log, "processSub dumplicate key [layer_height]"));
    EXPECT_TRUE(log_holds(log, "ParameterMetas::initializeBase parse sub. [broken.json] error."));
    // An unknown key gives null and a log line, not an exception, so callers have to test the
    // pointer.
    EXPECT_EQ(table.find("infill_density"), nullptr);
    EXPECT_TRUE(log_holds(log, "ParameterMetas::find key error [infill_density]."));

    EXPECT_EQ(table.createInherits(scratch.path("broken.json")), nullptr);
    EXPECT_TRUE(log_holds(log, "ParameterMetas::createInherits error. [" +
                                   scratch.path("broken.json") + "] not valid."));
    const auto inherited = table.createInherits(scratch.path("b.json"));
    ASSERT_NE(inherited, nullptr);
    // Both keys of b.json exist in the parent already, so the child has the parent's four keys and
    // no more.
    ASSERT_EQ(inherited->metas.size(), 4u);
    // The child owns separate records, whereas a copied ParameterMetas shares them, so the label
    // changed below must not reach the parent.
    EXPECT_NE(inherited->find("layer_height"), table.find("layer_height"));
    inherited->find("layer_height")->label = "changed";
    EXPECT_EQ(table.find("layer_height")->label, "first");
}

} // namespace
