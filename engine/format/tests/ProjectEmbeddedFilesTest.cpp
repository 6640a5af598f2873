/*
 * Extracts auxiliary files, embedded presets and project settings from small archives and checks
 * both the results and what is left on disk. Each test hands archive entries one at a time to an
 * importer's extraction methods, which write files below the model's folder, append preset records
 * or fill a configuration. Problems are read from the importer's error list, because the
 * extraction calls are made for their effects. The fixture's scratch folder holds the backup
 * folder and also the places where nothing may appear.
 */
#include "engine/format/tests/SideFileArchive.hpp"
#include "engine/model/Model.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace Plyvex {
namespace {

using project_test::joined_errors;
using project_test::SideEntry;
using project_test::SideFileArchive;

// A file that cannot be opened reads as an empty string, so a test that needs to tell a missing
// file from an empty one has to ask the file system.
std::string embedded_test_read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every regular file below the folder, as paths relative to it.
std::vector<std::string> embedded_test_files(const std::filesystem::path& folder) {
    // Symbolic links are left out and linked folders are not entered, so links that a test planted
    // itself do not show up in the result.
    std::vector<std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        if (!item.is_symlink() && item.is_regular_file())
            files.push_back(std::filesystem::relative(item.path(), folder).string());
    // Directory iteration has no fixed order, so the list is sorted to be comparable with an
    // expected one.
    std::sort(files.begin(), files.end());
    return files;
}

class ProjectEmbeddedFiles : public ::testing::Test {
protected:
    // This sets the path without creating the folder. The presets test relies on that when it
    // checks that no backup folder has appeared.
    void SetUp() override { model.backup_path = scratch.path("backup"); }

    // Declared before the model so that the model is destroyed first, while its folder still
    // exists.
    testing_support::ScratchDir scratch;
    Model model;
};

TEST_F(ProjectEmbeddedFiles, AuxiliaryFilesKeepTheirSubFolders) {
    _ZNS_3MF_Importer importer;
    SideFileArchive archive({{"Auxiliaries/Pictures/sub/photo.png", "png-bytes"},
                             {"Auxiliaries/readme.txt", "hello"},
                             {"Auxiliaries/empty.txt", ""}});
    for (uint32_t i = 0; i < 3; ++i)
        importer._extract_auxiliary_file_from_archive(archive.archive(), archive.entry(i), model);
    EXPECT_EQ(joined_errors(importer), "");
    const std::filesystem::path folder = model.get_auxiliary_folder();
    EXPECT_EQ(embedded_test_read(folder / "Pictures/sub/photo.png"), "png-bytes");
    EXPECT_EQ(embedded_test_read(folder / "readme.txt"), "hello");
    // An entry of zero bytes creates no file, and the empty error text above shows that this is
    // not reported as a problem.
    EXPECT_FALSE(std::filesystem::exists(folder / "empty.txt"));
}

TEST_F(ProjectEmbeddedFiles, HostileNamesAreRefusedAndNothingLandsOutside) {
    // Asking for the folder also creates it, which has to happen before the links can be placed
    // inside it.
    const std::filesystem::path folder = model.get_auxiliary_folder();
    const std::filesystem::path outside = scratch.dir() / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "victim.txt") << "original";
    std::filesystem::create_symlink(outside, folder / "linked_dir");
    std::filesystem::create_symlink(outside / "victim.txt", folder / "linked_file.txt");
    // The length is given because a string built from the literal alone would end at the zero
    // byte. It is 12 characters for the folder, then a, the zero byte and the five of b.txt, 19 in
    // all.
    const std::string nul_name("Auxiliaries/a\0b.txt", 19);
    // The names cover parent steps, an empty path component, backslashes, a drive prefix, a single
    // dot, and links to a folder and to a file planted in the target folder. The last two differ
    // between stored and decoded name.
    const std::vector<SideEntry> entries = {
        {"Auxiliaries/../x", "bad"},
        {"Auxiliaries/../../outside/victim.txt", "bad"},
        {"Auxiliaries//etc/x", "bad"},
        {"Auxiliaries/a\\..\\b", "bad"},
        {"Auxiliaries/C:x", "bad"},
        {"Auxiliaries/./x", "bad"},
        {"Auxiliaries/linked_dir/victim.txt", "bad"},
        {"Auxiliaries/linked_file.txt", "bad"},
        // Routed by the stored name, which is harmless; the decoded name is not.
        {"Auxiliaries/harmless.txt", "bad", "Auxiliaries/../../outside/victim.txt"},
        {"Auxiliaries/harmless2.txt", "bad", nul_name},
    };
    SideFileArchive archive(entries);
    for (uint32_t i = 0; i < entries.size(); ++i) {
        // With an importer of its own, every entry has to produce the error itself and cannot pass
        // on one left by an earlier entry.
        _ZNS_3MF_Importer importer;
        importer._extract_auxiliary_file_from_archive(archive.archive(), archive.entry(i), model);
        EXPECT_NE(joined_errors(importer).find("Error while extract auxiliary file to file"),
                  std::string::npos)
            << entries[i].name << " / " << entries[i].unicode_path;
    }
    // Several entries aim at this file, some by parent steps and some through a link. Its
    // unchanged text shows that none of them was written.
    EXPECT_EQ(embedded_test_read(outside / "victim.txt"), "original");
    EXPECT_EQ(embedded_test_files(outside), std::vector<std::string>{"victim.txt"});
    // The lock file belongs to the backup folder itself. No refused entry leaves even an empty or
    // partial file next to it.
    EXPECT_EQ(embedded_test_files(scratch.dir() / "backup"),
              (std::vector<std::string>{"lock.txt"}));
    EXPECT_FALSE(std::filesystem::exists(scratch.dir() / "x"));
}

TEST_F(ProjectEmbeddedFiles, PresetsReadAsIniOrJsonWithNamesAndVersions) {
    _ZNS_3MF_Importer importer;
    // This is the version given to a preset that states none. The Red PLA preset gets minor
    // version 2 from it, while Draft keeps its own 2.0.1.
    importer.file_version = "1.2.3";
    SideFileArchive archive({
        {"Metadata/print_setting_1.config", "print_settings_id = Fine\nlayer_height = 0.12\n"},
        {"Metadata/process_settings_1.config",
         R"({"print_settings_id": "Draft", "layer_height": "0.3", "version": "2.0.1"})"},
        {"Metadata/filament_settings_1.config", R"({"filament_settings_id": ["Red PLA"]})"},
        {"Metadata/machine_settings_1.config", R"({"layer_height": "0.2"})"},
        {"Metadata/filament_settings_2.config", R"({"filament_settings_id": []})"},
    });
    std::vector<std::unique_ptr<PresetRecord>> presets;
    // The last argument chooses the format: false reads the entry as INI text, true as JSON.
    importer._extract_project_embedded_presets_from_archive(archive.archive(), archive.entry(0),
                                                            presets, model, ptProcess, false);
    importer._extract_project_embedded_presets_from_archive(archive.archive(), archive.entry(1),
                                                            presets, model, ptProcess, true);
    importer._extract_project_embedded_presets_from_archive(archive.archive(), archive.entry(2),
                                                            presets, model, ptFilament, true);
    // This preset has no settings id to take a name from and yields no record. The empty list of
    // ids in the next call has the same effect.
    importer._extract_project_embedded_presets_from_archive(archive.archive(), archive.entry(3),
                                                            presets, model, ptMachine, true);
    importer._extract_project_embedded_presets_from_archive(archive.archive(), archive.entry(4),
                                                            presets, model, ptFilament, true);
    // The entry is a good filament preset, but 9 is not a preset type, so nothing is added. Six
    // calls therefore leave three records.
    importer._extract_project_embedded_presets_from_archive(archive.archive(), archive.entry(2),
                                                            presets, model, 9, true);
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0]->name, "Fine");
    EXPECT_EQ(presets[0]->config.serialize_option("layer_height"), "0.12");
    EXPECT_EQ(presets[1]->name, "Draft");
    EXPECT_EQ(presets[1]->config.serialize_option("layer_height"), "0.3");
    EXPECT_EQ(presets[2]->name, "Red PLA");
    EXPECT_EQ(presets[2]->type, ptFilament);
    for (const auto& preset : presets) {
        EXPECT_TRUE(preset->project_embedded);
        EXPECT_FALSE(preset->is_default);
        // The flags are the same for INI and JSON and for process and filament presets.
        EXPECT_EQ(preset->flags, (std::array<bool, 6>{true, false, true, false, true, true}));
        ASSERT_TRUE(preset->version.has_value()) << preset->name;
    }
    EXPECT_EQ(presets[1]->version->major, 2);
    EXPECT_EQ(presets[1]->version->patch, 1);
    EXPECT_EQ(presets[2]->version->minor, 2);
    EXPECT_EQ(presets[2]->file, "Metadata/filament_settings_1.config");
    // Presets are read through anonymous files: nothing is written to disk.
    EXPECT_FALSE(std::filesystem::exists(scratch.dir() / "backup"));
}

TEST_F(ProjectEmbeddedFiles, LoadsRunningAtOnceKeepTheirOwnPresets) {
    constexpr int loads = 8;
    // Sized before the threads start, so each thread appends to its own element and the vector
    // never moves. That is why no lock is needed.
    std::vector<std::string> names(loads);
    std::vector<std::thread> threads;
    const std::string shared_backup = scratch.path("shared");
    std::filesystem::create_directories(shared_backup);
    for (int t = 0; t < loads; ++t) {
        // The loop counter is captured by value because it changes while the threads are running.
        threads.emplace_back([&names, &shared_backup, t] {
            Model own;
            _ZNS_3MF_Importer importer;
            // Every load uses the same folder for its temporary copies.
            importer.backup_path = shared_backup;
            // All loads use the same entry names with different contents. A temporary file named
            // after the entry would be overwritten by another load, and a wrong load number would
            // show up in the names.
            std::vector<SideEntry> entries;
            for (int k = 0; k < 20; ++k)
                entries.push_back({"Metadata/filament_settings_" + std::to_string(k) + ".config",
                                   R"({"filament_settings_id": ["load )" + std::to_string(t) +
                                       " preset " + std::to_string(k) + R"("]})"});
            SideFileArchive archive(entries);
            std::vector<std::unique_ptr<PresetRecord>> presets;
            for (uint32_t k = 0; k < entries.size(); ++k)
                importer._extract_project_embedded_presets_from_archive(
                    archive.archive(), archive.entry(k), presets, own, ptFilament, true);
            for (const auto& preset : presets)
                names[size_t(t)] += preset->name + ";";
        });
    }
    // Joining comes before the names are read and before the captured locals go out of scope.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < loads; ++t) {
        std::string expected;
        for (int k = 0; k < 20; ++k)
            expected += "load " + std::to_string(t) + " preset " + std::to_string(k) + ";";
        EXPECT_EQ(names[size_t(t)], expected);
    }
    EXPECT_TRUE(std::filesystem::is_empty(shared_backup));
}

TEST_F(ProjectEmbeddedFiles, ProjectSettingsLoadIntoTheConfiguration) {
    _ZNS_3MF_Importer importer;
    // Both entries have the same name and are told apart by index, the first being valid JSON and
    // the second not.
    SideFileArchive archive({{"Metadata/project_settings.config",
                              R"({"name": "project_settings", "layer_height": "0.16"})"},
                             {"Metadata/project_settings.config", "{ not json"}});
    DynamicPrintConfig config;
    SubstitutionLog substitutions;
    importer._extract_project_config_from_archive(archive.archive(), archive.entry(0), config,
                                                  substitutions, model);
    EXPECT_EQ(joined_errors(importer), "");
    EXPECT_EQ(config.serialize_option("layer_height"), "0.16");
    importer._extract_project_config_from_archive(archive.archive(), archive.entry(1), config,
                                                  substitutions, model);
    // Searching backwards from position 0 can match only at the start of the text, so the load
    // error has to be the first message.
    EXPECT_EQ(joined_errors(importer).rfind("Error load config from json:", 0), 0u)
        << joined_errors(importer);
}

} // namespace
} // namespace Plyvex
