/*
 * Passes argument lists straight to slicecli::parse_options, without a program name in front. One
 * test reads the fields of the Options it returns; the other expects a std::runtime_error for each
 * wrong list and looks for a phrase in its text.
 */
#include "tools/slicecli/Options.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(SliceCliOptions, ModelOutputAndSettings) {
    const slicecli::Options options =
        slicecli::parse_options({"part.stl", "--set", "layer_height=0.3", "-o", "out.gcode",
                                 "--set", "a=b=c", "--analyse"});
    EXPECT_EQ(options.input, "part.stl");
    EXPECT_EQ(options.output, "out.gcode");
    EXPECT_TRUE(options.analyse);
    ASSERT_EQ(options.settings.size(), 2u);
    // The split is at the first '=' only, so "a=b=c" gives key "a" and value "b=c". Index 1 also
    // shows that settings keep their command-line order.
    EXPECT_EQ(options.settings[1], (std::pair<std::string, std::string>{"a", "b=c"}));
    EXPECT_FLOAT_EQ(slicecli::parse_options({"--cube", "12.5", "-o", "c.gcode"}).cube, 12.5f);
    EXPECT_TRUE(slicecli::parse_options({"--help"}).help);
    EXPECT_EQ(slicecli::parse_options({"--cube", "5", "-o", "c", "--threads", "8"}).threads, 8);
    // Zero stands for no --threads given; a user cannot ask for it, as "--threads 0" is refused
    // below.
    EXPECT_EQ(slicecli::parse_options({"--cube", "5", "-o", "c"}).threads, 0);
    EXPECT_TRUE(slicecli::parse_options({"--cube", "5", "-o", "c", "--timings"}).timings);
    EXPECT_TRUE(slicecli::parse_options({"p.3mf", "-o", "c", "--centre"}).centre);
    EXPECT_TRUE(slicecli::parse_options({"p.3mf", "-o", "c", "--center"}).centre);
    EXPECT_FALSE(slicecli::parse_options({"p.3mf", "-o", "c"}).centre);

    // Listing needs neither a model nor an output; the pattern is optional.
    const slicecli::Options all = slicecli::parse_options({"--list-settings"});
    EXPECT_TRUE(all.list_settings);
    EXPECT_EQ(all.settings_pattern, "");
    EXPECT_EQ(slicecli::parse_options({"--list-settings", "speed"}).settings_pattern, "speed");
    // An argument that is itself an option is not taken as the pattern.
    EXPECT_EQ(slicecli::parse_options({"--list-settings", "--quiet"}).settings_pattern, "");
}

TEST(SliceCliOptions, WrongUseSaysWhatIsWrong) {
    // Two cases catch careless number checks: "nan" compares false with everything, so a size <= 0
    // test would let it through, and "2x" starts with a valid count.
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--cube", "20"}, "give the output file with -o"},
        {{"--cube", "0", "-o", "x"}, "--cube needs a size"},
        {{"--cube", "nan", "-o", "x"}, "--cube needs a size"},
        {{"-o", "x"}, "give one model file or --cube SIZE"},
        {{"a.stl", "--cube", "5", "-o", "x"}, "give one model file or --cube SIZE"},
        {{"a.stl", "b.stl", "-o", "x"}, "more than one model"},
        {{"--bogus", "-o", "x", "--cube", "5"}, "unknown option --bogus"},
        {{"--set", "nokey", "-o", "x", "--cube", "5"}, "--set needs KEY=VALUE"},
        {{"--cube", "5", "-o"}, "-o needs a value"},
        {{"--cube", "5", "-o", "x", "--threads", "0"}, "--threads needs a count"},
        {{"--cube", "5", "-o", "x", "--threads", "2x"}, "--threads needs a count"},
    };
    for (const auto& c : cases) {
        try {
            slicecli::parse_options(c.arguments);
            // Reached only if nothing was thrown; the failure is not fatal, so the later cases
            // still run.
            ADD_FAILURE() << "accepted: " << c.says;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

} // namespace
