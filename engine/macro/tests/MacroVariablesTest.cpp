// Variables: reading every option type, indices, relative values along "ratio_over",
// line widths, assignments to output variables and the bracketed legacy forms.

#include "MacroFixture.hpp"

#include "engine/config/options/ConfigDefinition.hpp"
#include "engine/config/options/ConfigOptionEnum.hpp"
#include "engine/config/options/Enumerations.hpp"

namespace Plyvex {
namespace {

class MacroVariables : public MacroFixture {
protected:
    MacroVariables() {
        DynamicConfig& own = parser.own_variables();
        put(own, "percents", std::make_unique<ConfigOptionPercents>(std::vector<double>{50}));
        put(own, "points",
            std::make_unique<ConfigOptionPoints>(
                std::vector<Eigen::Vector2d>{{10, 20}, {0.25, -1}}));
        put(own, "bools",
            std::make_unique<ConfigOptionBools>(std::initializer_list<bool>{false, true}));
        put(own, "shield", std::make_unique<ConfigOptionEnum<DraftShield>>(dsLimited));
        put(own, "point", std::make_unique<ConfigOptionPoint>(Eigen::Vector2d(10, 20)));
        put(own, "percent", std::make_unique<ConfigOptionPercent>(30));
        put(own, "point3", std::make_unique<ConfigOptionPoint3>());
        put(own, "fops",
            std::make_unique<ConfigOptionFloatsOrPercents>(
                std::vector<FloatOrPercent>{{1, false}}));
        put(own, "absolute", std::make_unique<ConfigOptionFloatOrPercent>(0.3, false));
        put(own, "quoted", std::make_unique<ConfigOptionString>("say \"hi\"\\"));
        put(own, "idx", std::make_unique<ConfigOptionInt>(1));
        put(own, "negative", std::make_unique<ConfigOptionInt>(-1));
        // Read-only, even though the outputs hold the same key.
        put(own, "shadowed", std::make_unique<ConfigOptionInt>(1));
        put(outputs, "shadowed", std::make_unique<ConfigOptionInt>(2));
        put(outputs, "out_i", std::make_unique<ConfigOptionInt>(0));
        put(outputs, "out_f", std::make_unique<ConfigOptionFloat>(0));
        put(outputs, "out_s", std::make_unique<ConfigOptionString>());
        put(outputs, "out_b", std::make_unique<ConfigOptionBool>(false));
        put(outputs, "out_fop", std::make_unique<ConfigOptionFloatOrPercent>(1, false));
        put(outputs, "out_floats",
            std::make_unique<ConfigOptionFloats>(std::vector<double>{0, 0, 0}));
        put(outputs, "out_ints", std::make_unique<ConfigOptionInts>(std::vector<int32_t>{0}));
        put(outputs, "out_texts",
            std::make_unique<ConfigOptionStrings>(std::vector<std::string>{""}));
        put(outputs, "out_bools",
            std::make_unique<ConfigOptionBools>(std::initializer_list<bool>{false}));
        put(outputs, "out_points",
            std::make_unique<ConfigOptionPoints>(std::vector<Eigen::Vector2d>{{0, 0}}));
        put(outputs, "out_empty", std::make_unique<ConfigOptionInts>());
    }
};

TEST_F(MacroVariables, EveryOptionTypeReadsAsItsValue) {
    const Case cases[] = {
        {"{floats[1]}", "2.5"},
        {"{ints[1] + 1}", "21"},
        {"{texts[1] + 1}", "b1"},
        {"{percents[0]}", "50"},
        {"{points[0]}|{points[1]}", "[10, 20]|[0.25, -1]"},
        {"{bools[1]}", "true"},
        {"{i}{f}{s}{yes}", "70.5abctrue"},
        {"{percent}", "30"},
        {"{point}", "10,20"},
        {"{shield}", "limited"},
        {"{absolute}", "0.3"},
        {"{out_i}", "0"},
        // An index past the end reads element 0.
        {"{floats[5]}", "1.5"},
        {"{floats[1 + 1]}", "3.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand(c.tmpl), c.expected) << c.tmpl;
}

TEST_F(MacroVariables, BadReferencesFailAtTheName) {
    const Case cases[] = {
        {"{nothing}", "Not a variable name"},
        {"{floats[1.0]}", "Non-integer index is not allowed to address a vector variable."},
        {"{floats[-1]}", "Referencing a vector variable with a negative index"},
        {"{i[0]}", "Cannot index a scalar variable"},
        {"{floats}", "Referencing a vector variable when scalar is expected"},
        {"{empty[0]}", "Indexing an empty vector variable"},
        {"{fops[0]}", "Unknown vector variable type"},
        {"{point3}", "Unknown scalar variable type"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error(c.tmpl), at_line_1(c.expected)) << c.tmpl;
    EXPECT_EQ(report("{1 + floats}"),
              "Parsing error at line 1: Referencing a vector variable when scalar is expected\n"
              "{1 + floats}\n     ^\n");
}

TEST_F(MacroVariables, RelativeValuesFollowRatioOverLinks) {
    // A percentage of a float option named by the print option table.
    put(parser.own_variables(), "seam_slope_start_height",
        std::make_unique<ConfigOptionFloatOrPercent>(50, true));
    put(parser.own_variables(), "layer_height", std::make_unique<ConfigOptionFloat>(0.4));
    EXPECT_EQ(expand("{seam_slope_start_height}"), "0.2");

    // A percentage of a percentage of a float, along a table of our own.
    ConfigDefinition definitions;
    definitions.add("rel", coFloatOrPercent)->ratio_over = "base";
    definitions.add("base", coFloatOrPercent)->ratio_over = "ground";
    definitions.add("loop_a", coFloatOrPercent)->ratio_over = "loop_b";
    definitions.add("loop_b", coFloatOrPercent)->ratio_over = "loop_a";
    definitions.add("dangling", coFloatOrPercent)->ratio_over = "no_such_option";
    definitions.add("to_list", coFloatOrPercent)->ratio_over = "floats";
    parser.set_option_definitions(&definitions);
    DynamicConfig& own = parser.own_variables();
    put(own, "rel", std::make_unique<ConfigOptionFloatOrPercent>(50, true));
    put(own, "base", std::make_unique<ConfigOptionFloatOrPercent>(80, true));
    put(own, "ground", std::make_unique<ConfigOptionFloat>(0.5));
    put(own, "loop_a", std::make_unique<ConfigOptionFloatOrPercent>(50, true));
    put(own, "loop_b", std::make_unique<ConfigOptionFloatOrPercent>(50, true));
    put(own, "dangling", std::make_unique<ConfigOptionFloatOrPercent>(50, true));
    put(own, "to_list", std::make_unique<ConfigOptionFloatOrPercent>(50, true));
    put(own, "unlisted", std::make_unique<ConfigOptionFloatOrPercent>(50, true));
    EXPECT_EQ(expand("{rel}"), "0.2");

    // A cycle, a link to nothing, a link that ends on another type and a key the table
    // lacks all fail the same way.
    const std::string failure =
        at_line_1("FloatOrPercent variable failed to resolve the \"ratio_over\" dependencies");
    for (const char* tmpl : {"{loop_a}", "{dangling}", "{to_list}", "{unlisted}"})
        EXPECT_EQ(error(tmpl), failure) << tmpl;
}

TEST_F(MacroVariables, LineWidthsComeFromTheResolver) {
    DynamicConfig& own = parser.own_variables();
    put(own, "outer_wall_line_width", std::make_unique<ConfigOptionFloatOrPercent>(110, true));
    put(own, "sparse_infill_line_width", std::make_unique<ConfigOptionFloatOrPercent>(0.5, false));
    put(own, "infill_anchor", std::make_unique<ConfigOptionFloatOrPercent>(50, true));
    EXPECT_EQ(error("{outer_wall_line_width}"),
              at_line_1("Line widths cannot be resolved in this context"));

    std::string asked;
    parser.set_line_width_resolver([&asked](const std::string& key,
                                            const ConfigOptionFloatOrPercent& option,
                                            const ConfigOptionResolver& config, uint32_t extruder) {
        asked += key + "@" + std::to_string(extruder) + ";";
        // The resolver sees the evaluation's variables.
        EXPECT_NE(config.get_option("outer_wall_line_width"), nullptr);
        return option.percent ? 0.4 * option.value / 100 : option.value;
    });
    EXPECT_EQ(expand("{outer_wall_line_width} {infill_anchor}", 1), "0.44 0.25");
    EXPECT_EQ(asked, "outer_wall_line_width@1;sparse_infill_line_width@1;");

    // The resolver's own failures are not macro errors and pass through unchanged.
    parser.set_line_width_resolver([](const std::string&, const ConfigOptionFloatOrPercent&,
                                      const ConfigOptionResolver&,
                                      uint32_t) -> double { throw InvalidArgument("no nozzle"); });
    EXPECT_THROW(expand("{outer_wall_line_width}"), InvalidArgument);
}

TEST_F(MacroVariables, AssignmentsWriteOutputVariablesOnly) {
    EXPECT_EQ(expand("a{out_i = 2.9}b{out_i}"), "ab2");
    EXPECT_EQ(expand("{out_f = 1}{out_s = 0.5}{out_b = (1 < 2)}"), "");
    EXPECT_EQ(expand("{out_floats[2] = 1.5}{out_ints[0] = -7.9}{out_texts[0] = true}"
                     "{out_bools[0] = true}{out_i = 1e10}"),
              "");
    EXPECT_EQ(expand("{out_f}|{out_s}|{out_b}|{out_floats[2]}|{out_ints[0]}|{out_texts[0]}|"
                     "{out_bools[0]}|{out_i}"),
              "1|0.5|true|1.5|-7|true|true|-2147483648");
    // Untaken branches assign too.
    EXPECT_EQ(expand("{if false}{out_i = 5}{endif}{out_i}"), "5");

    const Case failures[] = {
        {"{i = 1}", "Cannot modify a read-only variable"},
        {"{shadowed = 3}", "Cannot modify a read-only variable"},
        {"{out_floats = 1}", "Referencing an output vector variable when scalar is expected"},
        {"{out_empty[0] = 1}", "Indexing an empty vector variable"},
        {"{out_floats[3] = 1}", "Index out of range"},
        {"{out_floats[0] = true}", "Right side is not a numeric expression"},
        {"{out_ints[0] = \"1\"}", "Right side is not a numeric expression"},
        {"{out_bools[0] = 1}", "Right side is not a boolean expression"},
        {"{out_points[0] = 1}", "Unsupported output vector variable type"},
        {"{out_i = \"1\"}", "Right side is not a numeric expression"},
        {"{out_b = 1}", "Right side is not a boolean expression"},
        {"{out_fop = 1}", "Unsupported output scalar variable type"},
    };
    for (const Case& c : failures)
        EXPECT_EQ(error(c.tmpl), at_line_1(c.expected)) << c.tmpl;
    EXPECT_EQ(report("{out_b = 1}"),
              "Parsing error at line 1: Right side is not a boolean expression\n{out_b = 1}\n"
              "         ^\n");

    // Assignments before a failure stay done; the failing one changes nothing.
    EXPECT_THROW(expand("{out_i = 42}{out_floats[0] = 9}{out_floats[1] = \"x\"}"),
                 PlaceholderParserError);
    EXPECT_EQ(expand("{out_i} {out_floats[0]} {out_floats[1]}"), "42 9 0");
}

TEST_F(MacroVariables, LegacyPlaceholdersPrintOptionTexts) {
    const Case cases[] = {
        {"[i] [ f ] [s]", "7 0.5 abc"},
        {"[quoted]", "say \"hi\"\\"},
        {"[shield][point]", "limited10,20"},
        // A vector gives the element of the active extruder (1 here), or element 0.
        {"[ints]", "20"},
        {"[ints_0] [ints_1] [ints_] [ints_99] [ints_99999999999999999999999999]", "10 20 10 10 10"},
        {"[texts[idx]] [texts_[idx]] [floats[i]]", "b b 1.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand(c.tmpl, 1), c.expected) << c.tmpl;
    EXPECT_EQ(expand("[ints]", 5), "10");

    const Case failures[] = {
        {"[nothing]", "Variable does not exist"},
        {"[no_such_1]", "Variable does not exist"},
        {"[i_1]", "Trying to index a scalar variable"},
        {"[ints_1x]", "Invalid vector index"},
        {"[empty]", "Indexing an empty vector variable"},
        {"[texts[nothing]]", "Variable does not exist"},
        {"[i[idx]]", "Trying to index a scalar variable"},
        {"[texts[s]]", "Indexing variable has to be integer"},
        {"[texts[negative]]", "Negative vector index"},
    };
    for (const Case& c : failures)
        EXPECT_EQ(error(c.tmpl), at_line_1(c.expected)) << c.tmpl;
    EXPECT_EQ(report("[ints_1x]"),
              "Parsing error at line 1: Invalid vector index\n[ints_1x]\n      ^\n");
    EXPECT_EQ(error("[1]"),
              "Parsing error at line 1. Expecting a legacy variable expansion format");
    EXPECT_EQ(error("[i j]"), "Parsing error at line 1. Expecting tag literal-char");
}

// Profiles and projects come from anywhere: no template may copy the print host's secrets
// into G-code or a file name, wherever the option sits. Its addresses count among them: a
// URL may carry a user and password.
TEST_F(MacroVariables, PrintHostCredentialsAreNotVariables) {
    DynamicConfig outer;
    for (const char* key : {"print_host", "print_host_webui", "printhost_cafile", "printhost_port"})
        put(outer, key, std::make_unique<ConfigOptionString>("http://admin:hunter2@host"));
    put(outer, "printhost_apikey", std::make_unique<ConfigOptionString>("secret-key"));
    put(outer, "printhost_password", std::make_unique<ConfigOptionString>("hunter2"));
    put(outer, "printhost_user", std::make_unique<ConfigOptionString>("admin"));
    parser.set_outer_config(&outer);
    for (const std::string key : {"print_host", "print_host_webui", "printhost_cafile",
                                  "printhost_port", "printhost_user"}) {
        EXPECT_EQ(error("{" + key + "}"), at_line_1("Not a variable name")) << key;
        EXPECT_EQ(error("[" + key + "]"), at_line_1("Variable does not exist")) << key;
    }
    put(overrides, "printhost_apikey", std::make_unique<ConfigOptionString>("secret-key"));
    put(outputs, "printhost_password", std::make_unique<ConfigOptionString>("hunter2"));
    const Case failures[] = {
        {"M117 [printhost_apikey]", "Variable does not exist"},
        {"[printhost_password]", "Variable does not exist"},
        {"[printhost_user]", "Variable does not exist"},
        {"{printhost_apikey}", "Not a variable name"},
        {"{printhost_password}", "Not a variable name"},
        {"{printhost_password = \"x\"}", "Not a variable name"},
        {"{is_nil(printhost_user)}", "Not a variable name"},
        {"{one_of(printhost_apikey, \"s.*\")}", "Not a variable name"},
    };
    for (const Case& c : failures) {
        const std::string text = report(c.tmpl);
        EXPECT_TRUE(text.starts_with(at_line_1(c.expected))) << c.tmpl << ": " << text;
        EXPECT_EQ(text.find("secret-key"), std::string::npos) << text;
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    }
}

} // namespace
} // namespace Plyvex
