// The pressure equaliser on runs of fast and slow extrusions: the one-layer lag, the flow
// ramps with their lower bounds, the roles and blocks it leaves alone, and bad numbers.

#include "engine/gcode/PressureEqualizer.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/utils/Exception.hpp"

#include <gmock/gmock.h>

#include <regex>
#include <sstream>

namespace Plyvex {
namespace {

using testing::HasSubstr;
using testing::Not;

class EqualizerTest : public testing::Test {
protected:
    void SetUp() override {
        set("max_volumetric_extrusion_rate_slope", "1");
        set("max_volumetric_extrusion_rate_slope_segment_length", "2");
        set("use_relative_e_distances", "1");
        set("filament_diameter", "1.75");
    }
    void set(const std::string& key, const std::string& value) {
        ASSERT_TRUE(config.set_from_text(key, value)) << key;
    }
    // The text of one layer through a fresh equaliser.
    std::string equalise(const std::string& text) {
        PressureEqualizer equalizer(config);
        LayerResult layer;
        layer.gcode = text;
        layer.layer_id = 4;
        const LayerResult first = equalizer.equalize_layer(std::move(layer));
        EXPECT_TRUE(first.nop);
        LayerResult out = equalizer.equalize_layer(LayerResult::make_nop());
        EXPECT_EQ(out.layer_id, 4u);
        return out.gcode;
    }

    PrintConfig config;
};

struct EqualizedMoves {
    double e = 0;
    std::vector<double> feeds;
};

// The E words (relative) and F words of every G1 line.
EqualizedMoves equalized_moves(const std::string& text) {
    EqualizedMoves moves;
    const std::regex word(R"(\b([EF])(-?[\d.]+))");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("G1"))
            continue;
        line = line.substr(0, line.find(';'));
        for (auto it = std::sregex_iterator(line.begin(), line.end(), word);
             it != std::sregex_iterator(); ++it)
            ((*it)[1] == "E" ? moves.e : moves.feeds.emplace_back()) += std::stod((*it)[2]);
    }
    return moves;
}

// Two fast moves, then three slow ones of the same width; `between` after the fast block.
std::string equalizer_run(int role, const std::string& between = "", int slow_feed = 600) {
    return ";_EXTRUSION_ROLE:" + std::to_string(role) +
           "\nG1 F6000;_EXTRUDE_SET_SPEED\nG1 X10 E.5\nG1 X20 E.5\n;_EXTRUDE_END\n" + between +
           "G1 F" + std::to_string(slow_feed) +
           ";_EXTRUDE_SET_SPEED\nG1 X30 E.5\nG1 X40 E.5\nG1 X50 E.5\n;_EXTRUDE_END\n";
}

TEST_F(EqualizerTest, AFastMoveSlowsDownTowardsASlowOne) {
    const std::string in = equalizer_run(4);
    const std::string out = equalise(in);
    // The role line is gone; the fast move before the slow ones ramps down in pieces of at
    // most 2 mm, each behind its own feed line; the slow moves are as they were.
    EXPECT_THAT(out, Not(HasSubstr(";_EXTRUSION_ROLE")));
    EXPECT_THAT(out, HasSubstr("G1 F600;_EXTRUDE_SET_SPEED\nG1 X30 E.5\nG1 X40 E.5\nG1 X50 E.5\n"));
    const EqualizedMoves moves = equalized_moves(out);
    EXPECT_NEAR(moves.e, 2.5, 1e-5);
    ASSERT_GT(moves.feeds.size(), 4u);
    for (size_t i = 1; i < moves.feeds.size(); ++i)
        EXPECT_LE(moves.feeds[i], moves.feeds[i - 1] + 1e-3) << out;
    for (const double feed : moves.feeds)
        EXPECT_GE(feed, 60);
    // A feed line that the equaliser's first piece replaces is not closed twice.
    EXPECT_THAT(out, Not(HasSubstr(";_EXTRUDE_END\n;_EXTRUDE_END")));
}

TEST_F(EqualizerTest, RolesAndBlocksItLeavesAlone) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"bridge", equalizer_run(9)},
        {"ironing", equalizer_run(8)},
        {"outside a block", "G1 F6000\nG1 X10 E.5\nG1 X20 E.5\nG1 F600\nG1 X30 E.5\nG1 X40 E.5\n"
                            "G1 X50 E.5\n"},
        // Runs apart by a travel of more than 3 mm are limited apart.
        {"long travel between", equalizer_run(4, "G1 X23.5\n")},
        {"unknown tool", "T3\n" + equalizer_run(4)},
        {"unknown role", equalizer_run(25)},
        {"no change", equalizer_run(4, "", 6000)},
        // No feedrate, no flow to limit: neither side changes.
        {"zero feed", equalizer_run(4, "", 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected = c.text;
        const size_t role = expected.find(";_EXTRUSION_ROLE:");
        if (role != std::string::npos)
            expected.erase(role, expected.find('\n', role) + 1 - role);
        EXPECT_EQ(equalise(c.text), expected);
    }
    // A short travel keeps one run.
    EXPECT_NE(equalise(equalizer_run(4, "G1 X22.5\n")), equalizer_run(4, "G1 X22.5\n").substr(19));
}

TEST_F(EqualizerTest, OnePieceMovesKeepAFloorUnderTheirFeed) {
    // Moves shorter than a piece; the slow side at 100 mm/min.
    const std::string in = ";_EXTRUSION_ROLE:2\nG1 F6000;_EXTRUDE_SET_SPEED\nG1 X1 E.05\n"
                           "G1 X2 E.05\n;_EXTRUDE_END\nG1 F100;_EXTRUDE_SET_SPEED\nG1 X3 E.05\n"
                           "G1 X4 E.05\nG1 X5 E.05\n;_EXTRUDE_END\n";
    const std::string out = equalise(in);
    const EqualizedMoves moves = equalized_moves(out);
    EXPECT_NEAR(moves.e, 0.25, 1e-5);
    // At least 5 % of 6000 mm/min; the outer wall keeps its marker on the feed line.
    for (const double feed : moves.feeds)
        EXPECT_GE(feed, 100);
    EXPECT_THAT(out, HasSubstr(";_EXTRUDE_SET_SPEED;_EXTERNAL_PERIMETER\n"));
    EXPECT_NE(out, in.substr(19));
}

TEST_F(EqualizerTest, AnswersOneLayerLate) {
    PressureEqualizer equalizer(config);
    std::vector<std::string> out;
    for (int i = 0; i < 3; ++i) {
        LayerResult layer;
        layer.gcode = "G1 Z" + std::to_string(i) + "\n;_EXTRUSION_ROLE:4\n";
        layer.layer_id = uint64_t(i);
        layer.cooling_flush = i == 1;
        const LayerResult back = equalizer.equalize_layer(std::move(layer));
        EXPECT_EQ(back.nop, i == 0);
        if (!back.nop) {
            EXPECT_EQ(back.layer_id, uint64_t(i - 1));
            EXPECT_EQ(back.cooling_flush, i == 2);
        }
        out.push_back(back.gcode);
    }
    const LayerResult last = equalizer.equalize_layer(LayerResult::make_nop());
    EXPECT_EQ(last.layer_id, 2u);
    EXPECT_EQ(out, (std::vector<std::string>{"", "G1 Z0\n", "G1 Z1\n"}));
    EXPECT_EQ(last.gcode, "G1 Z2\n");
    EXPECT_TRUE(equalizer.equalize_layer(LayerResult::make_nop()).nop);
}

TEST_F(EqualizerTest, NumbersThatDoNotReadAreErrors) {
    for (const char* text : {"G1 Xabc\n", "G1 X1e999\n", "G1 Xnan\n", "G92 Einf\n", "G1 F\n"}) {
        PressureEqualizer equalizer(config);
        LayerResult layer;
        layer.gcode = text;
        try {
            equalizer.equalize_layer(std::move(layer));
            ADD_FAILURE() << "no error for " << text;
        } catch (const RuntimeError& error) {
            EXPECT_STREQ(error.what(), "PressureEqualizer: Error parsing a float");
        }
    }
    // A G or T without its number is an ordinary line.
    EXPECT_EQ(equalise("Gx1\nT\nG92 E\nM106 S255\n"), "Gx1\nT\nG92 E\nM106 S255\n");
}

} // namespace
} // namespace Plyvex
