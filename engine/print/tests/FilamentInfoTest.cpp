/*
 * Checks the loaders of two JSON tables, filament temperature groups and nozzle hardness, and the
 * lookups that use them. A file that is missing, does not parse or has the wrong shape yields the
 * complete built-in table, never a mix of both. The fixture writes the test files, and the last
 * test also reads the logged warnings.
 */
#include "engine/print/FilamentInfo.hpp"
#include "engine/config/options/Enumerations.hpp"
#include "engine/print/Print.hpp"

#include "engine/utils/TextFiles.hpp"
#include "testing/ScratchDir.hpp"

#include <scrivo/KVLog.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

struct PrintDrvInfoFile : ::testing::Test {
    // Each test writes its own file: ctest runs the cases of this suite at once.
    const testing_support::ScratchDir scratch;
    // Built from scratch, which therefore has to be declared first.
    const std::filesystem::path path = scratch.path("info_test.json");

    // Each call replaces the previous content of the one test file. The stream is a temporary and
    // closes at the end of its statement, so the text is on disk before the path is returned.
    std::string write(const std::string& text) {
        std::ofstream(path) << text;
        return path.string();
    }
};

TEST_F(PrintDrvInfoFile, FilamentGroups) {
    using T = FilamentTempType;
    // Unreadable, not JSON, or of the wrong shape: the built-in groups.
    EXPECT_EQ(load_filament_groups("/nonexistent/filament_info.json"), default_filament_groups());
    // After the broken text come a missing list, a string in place of a list, and a number inside
    // a list.
    for (const char* text :
         {"{not json", R"({"high_temp_filament": ["ABS"], "low_temp_filament": ["PLA"]})",
          R"({"high_temp_filament": "ABS", "low_temp_filament": [],
              "high_low_compatible_filament": []})",
          R"({"high_temp_filament": [1], "low_temp_filament": [],
              "high_low_compatible_filament": []})"})
        EXPECT_EQ(load_filament_groups(write(text)), default_filament_groups()) << text;
    const FilamentGroups defaults = default_filament_groups();
    EXPECT_EQ(classify_filament(defaults, "PLA"), T::LowTemp);
    EXPECT_EQ(classify_filament(defaults, "PETG"), T::HighLowCompatible);
    EXPECT_EQ(classify_filament(defaults, "ABS"), T::HighTemp);
    // Names are matched with their case.
    EXPECT_EQ(classify_filament(defaults, "pla"), T::Unclassified);

    // PETG and X are each listed twice to show which group wins: compatible goes before high, and
    // high before low. The unknown key is ignored, and PLA becomes unclassified because a valid
    // file replaces the built-in groups.
    const FilamentGroups listed = load_filament_groups(write(
        R"({"high_temp_filament": ["PETG", "X"], "low_temp_filament": ["X"],
            "high_low_compatible_filament": ["PETG"], "other": 3})"));
    EXPECT_EQ(classify_filament(listed, "PETG"), T::HighLowCompatible);
    EXPECT_EQ(classify_filament(listed, "X"), T::HighTemp);
    EXPECT_EQ(classify_filament(listed, "PLA"), T::Unclassified);

    // The shipped table says what the built-in one says.
    EXPECT_EQ(Print::get_filament_temp_type("PLA"), int32_t(T::LowTemp));
    EXPECT_EQ(Print::get_filament_temp_type("ABS"), int32_t(T::HighTemp));
}

TEST_F(PrintDrvInfoFile, NozzleHardness) {
    EXPECT_EQ(load_nozzle_hardness("/nonexistent/nozzle_info.json"), default_nozzle_hardness());
    EXPECT_EQ(load_nozzle_hardness(write(R"({"other": {}})")), default_nozzle_hardness());
    EXPECT_EQ(load_nozzle_hardness(write(R"({"nozzle_hrc": {"brass": "soft"}})")),
              default_nozzle_hardness());
    // An empty table is valid and stays empty; only a missing or malformed one brings in the
    // defaults.
    EXPECT_TRUE(load_nozzle_hardness(write(R"({"nozzle_hrc": {}})")).empty());
    // Fractions are cut off, not rounded: 7.9 becomes 7.
    EXPECT_EQ(load_nozzle_hardness(write(R"({"nozzle_hrc": {"brass": 7.9, "tungsten": 70}})")),
              (NozzleHardness{{"brass", 7}, {"tungsten", 70}}));

    EXPECT_EQ(Print::get_hrc_by_nozzle_type(ntHardenedSteel), 55);
    EXPECT_EQ(Print::get_hrc_by_nozzle_type(ntBrass), 2);
    EXPECT_EQ(Print::get_hrc_by_nozzle_type(ntUndefine), 0);
    // A number that is no nozzle type gives 0, the same as an undefined nozzle.
    EXPECT_EQ(Print::get_hrc_by_nozzle_type(17), 0);
}

// The folder compiled in holds the shipped tables, which say what the
// built-in ones say; a missing file is one warning naming it, never a parse
// error.
TEST_F(PrintDrvInfoFile, ShippedTablesAndMissingFiles) {
    const std::filesystem::path info = std::filesystem::path(resources_dir()) / "info";
    {
        // Lives only in this block, so its lines stay apart from those of the second capture
        // below.
        const scrivo::ScopedCapture capture;
        EXPECT_EQ(load_filament_groups((info / "filament_info.json").string()),
                  default_filament_groups());
        EXPECT_EQ(load_nozzle_hardness((info / "nozzle_info.json").string()),
                  default_nozzle_hardness());
        EXPECT_TRUE(capture.lines().empty()) << capture.lines().front().text;
    }
    const std::string missing = scratch.path("info/filament_info.json");
    const scrivo::ScopedCapture capture;
    EXPECT_EQ(load_filament_groups(missing), default_filament_groups());
    const std::vector<scrivo::ScopedCapture::Line> lines = capture.lines();
    // Must stop the test if it fails, since the checks below read lines[0].
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, scrivo::Level::warn);
    EXPECT_NE(lines[0].text.find("\"" + missing + "\" is missing"), std::string::npos)
        << lines[0].text;
    EXPECT_NE(lines[0].text.find("PLYVEX_RESOURCES_DIR"), std::string::npos) << lines[0].text;
    EXPECT_EQ(lines[0].text.find("parse"), std::string::npos) << lines[0].text;
}

} // namespace
} // namespace Plyvex
