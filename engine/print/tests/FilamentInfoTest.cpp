#include "engine/print/FilamentInfo.hpp"
#include "engine/config/options/Enumerations.hpp"
#include "engine/print/Print.hpp"

#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace Plyvex {
namespace {

struct PrintDrvInfoFile : ::testing::Test {
    // Each test writes its own file: ctest runs the cases of this suite at once.
    const testing_support::ScratchDir scratch;
    const std::filesystem::path path = scratch.path("info_test.json");

    std::string write(const std::string& text) {
        std::ofstream(path) << text;
        return path.string();
    }
};

TEST_F(PrintDrvInfoFile, FilamentGroups) {
    using T = FilamentTempType;
    // Unreadable, not JSON, or of the wrong shape: the built-in groups.
    EXPECT_EQ(load_filament_groups("/nonexistent/filament_info.json"), default_filament_groups());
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
    EXPECT_EQ(classify_filament(defaults, "pla"), T::Unclassified);

    const FilamentGroups listed = load_filament_groups(write(
        R"({"high_temp_filament": ["PETG", "X"], "low_temp_filament": ["X"],
            "high_low_compatible_filament": ["PETG"], "other": 3})"));
    EXPECT_EQ(classify_filament(listed, "PETG"), T::HighLowCompatible);
    EXPECT_EQ(classify_filament(listed, "X"), T::HighTemp);
    EXPECT_EQ(classify_filament(listed, "PLA"), T::Unclassified);

    // No information folder beside the tests: the print uses the defaults.
    EXPECT_EQ(Print::get_filament_temp_type("PLA"), int32_t(T::LowTemp));
    EXPECT_EQ(Print::get_filament_temp_type("ABS"), int32_t(T::HighTemp));
}

TEST_F(PrintDrvInfoFile, NozzleHardness) {
    EXPECT_EQ(load_nozzle_hardness("/nonexistent/nozzle_info.json"), default_nozzle_hardness());
    EXPECT_EQ(load_nozzle_hardness(write(R"({"other": {}})")), default_nozzle_hardness());
    EXPECT_EQ(load_nozzle_hardness(write(R"({"nozzle_hrc": {"brass": "soft"}})")),
              default_nozzle_hardness());
    EXPECT_TRUE(load_nozzle_hardness(write(R"({"nozzle_hrc": {}})")).empty());
    EXPECT_EQ(load_nozzle_hardness(write(R"({"nozzle_hrc": {"brass": 7.9, "tungsten": 70}})")),
              (NozzleHardness{{"brass", 7}, {"tungsten", 70}}));

    EXPECT_EQ(Print::get_hrc_by_nozzle_type(ntHardenedSteel), 55);
    EXPECT_EQ(Print::get_hrc_by_nozzle_type(ntBrass), 2);
    EXPECT_EQ(Print::get_hrc_by_nozzle_type(ntUndefine), 0);
    EXPECT_EQ(Print::get_hrc_by_nozzle_type(17), 0);
}

} // namespace
} // namespace Plyvex
