#include "engine/model/FilamentTable.hpp"
#include "engine/config/Exception.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

TEST(FilamentTableTest, RefillsOneRecordPerExtruderAndRepeatsTheFirst) {
    DynamicPrintConfig config;
    config.set_from_text("filament_type", "PLA;PETG");
    config.set_from_text("nozzle_temperature", "220,250");

    collect_filament_temperatures(config, 2);
    EXPECT_EQ(
        filament_table(),
        (FilamentTable{{0, {"PLA", 35, 220.}}, {1, {"PLA", 35, 220.}}, {2, {"PETG", 35, 250.}}}));

    collect_filament_temperatures(config, 3); // shorter lists repeat their first item
    EXPECT_EQ(filament_table().at(3), (FilamentRecord{"PLA", 35, 220.}));

    collect_filament_temperatures(DynamicPrintConfig(), 1); // absent options
    EXPECT_EQ(filament_table(), (FilamentTable{{0, {"", 35, 0.}}, {1, {"", 35, 0.}}}));

    config.set_from_text("nozzle_temperature", "");
    // An empty list has nothing to repeat: refused, the last table kept.
    EXPECT_THROW(collect_filament_temperatures(config, 1), ConfigurationError);
    EXPECT_EQ(filament_table().at(1), (FilamentRecord{"", 35, 0.}));

    collect_filament_temperatures(config, 0);
    EXPECT_TRUE(filament_table().empty());
}

} // namespace
} // namespace Plyvex
