/*
 * Pins the values of fixed lookup tables, a regular expression for G-code lines and a tower depth
 * function, each compared with literal expectations.
 */
#include "engine/config/tables/EngineConstantTables.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

TEST(EngineConstantTables, G92ZeroPatternMatchesWholeZeroingLines) {
    // Case and blanks are free and a comment may follow, but E has to be the only axis and its
    // value a single 0 with optional zero decimals. So E00, E-0 and a further X0 do not match,
    // while a zeroing line after another line does.
    const struct {
        const char* text;
        bool found;
    } cases[] = {
        {"G92 E0", true},      {"g92e0", true},          {"  G92 E0.000 ; reset", true},
        {"G92 E.0", true},     {"G92 E0.", true},        {"G92 E0;", true},
        {"\tG92\tE0\t", true}, {"G1 X10\nG92 E0", true}, {"G92 E0 X0", false},
        {"G92 E0.5", false},   {"G92 E00", false},       {"G92 E-0", false},
        {"G92 X0 E0", false},  {"; G92 E0", false},      {"G92 E", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(boost::regex_search(std::string(c.text), g92_e0_pattern()), c.found) << c.text;
}

TEST(EngineConstantTables, LookupTablesAndTheTowerDepthFunction) {
    EXPECT_EQ(overhang_speed_keys().at(5), "bridge_speed");
    EXPECT_EQ(overhang_speed_keys().count(0) + overhang_speed_keys().count(6), 0u);

    // The depth is flat up to 100 and from 250 on, and linear between: 175 is halfway, so it gives
    // 30, halfway between 20 and 40.
    for (auto [height, depth] : {std::pair{0.0f, 20.0f},
                                 {100.0f, 20.0f},
                                 {175.0f, 30.0f},
                                 {250.0f, 40.0f},
                                 {1000.0f, 40.0f}})
        EXPECT_FLOAT_EQ(wipe_tower_min_depth(height), depth) << height;

    // The comparison is exact, so the expected value carries the rounding of the double product
    // just above 0.75.
    EXPECT_EQ(cos_30_degrees_squared(), 0.7500000000000001);

    // Value 0 has no name in this table, so lookups by value need a check first.
    EXPECT_EQ(font_descriptor_type_names().by_value.count(0), 0u);
    EXPECT_EQ(font_descriptor_type_names().by_name.at("file_name"), 4);
    EXPECT_EQ(font_descriptor_type_names().by_value.at(4), "file_name");
    EXPECT_EQ(horizontal_alignment_names().by_name.at("center"), 1);
    EXPECT_EQ(vertical_alignment_names().by_value.at(2), "bottom");
}

} // namespace
} // namespace Plyvex
