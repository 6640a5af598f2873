/*
 * Checks the curve that scales extrusion on short solid infill lines: how its points are read from
 * "length,factor" strings, which lengths and roles it applies to, and which point lists are
 * refused. Reading and checking happen in the constructor, so a bad list throws before there is a
 * model to ask.
 */
#include "engine/gcode/FlowCompensationModel.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// The config is destroyed on return, so the model must not refer back to it.
FlowCompensationModel model_of(std::vector<std::string> points) {
    GCodeConfig config;
    config.small_area_infill_flow_compensation_model.values = std::move(points);
    return FlowCompensationModel(config);
}

// The loop starts at the second point because length 0 is returned unscaled, whatever factor the
// first point has.
TEST(FlowCompensationModel, DefaultModelPassesThroughItsPoints) {
    const GCodeConfig config;
    const FlowCompensationModel model(config);
    ASSERT_EQ(model.lengths().size(), 10u);
    EXPECT_NEAR(model.scaled_extrusion(0.2, 1, ExtrusionRole::TopSurface), 0.4444, 1e-12);
    for (size_t i = 1; i < model.lengths().size(); ++i)
        EXPECT_NEAR(
            model.scaled_extrusion(model.lengths()[i], 2, ExtrusionRole::InternalSolidInfill),
            2 * model.factors()[i], 1e-12)
            << model.lengths()[i];
    // Between points the curve lies between its neighbours here.
    const double between = model.scaled_extrusion(0.3, 1, ExtrusionRole::BottomSurface);
    EXPECT_GT(between, 0.4444);
    EXPECT_LT(between, 0.6145);

    // Here the amount comes back untouched, hence the exact comparison.
    for (double length : {0.0, 10.5, 100.0})
        EXPECT_EQ(model.scaled_extrusion(length, 3, ExtrusionRole::TopSurface), 3) << length;
    // At length 0.2 a top surface would get 3 * 0.4444 = 1.3332; these roles keep the full 3.
    for (ExtrusionRole role : {ExtrusionRole::OuterWall, ExtrusionRole::SparseInfill,
                               ExtrusionRole::Bridge, ExtrusionRole::Ironing})
        EXPECT_EQ(model.scaled_extrusion(0.2, 3, role), 3);
}

TEST(FlowCompensationModel, IncompletePointsAndSmallModels) {
    // Items without a factor are skipped; two points make a straight line.
    const FlowCompensationModel line = model_of({"", "0,0.5", "3", "4,", " 2 , 1 , 7"});
    // Spaces around numbers and a third field are ignored. Halfway along the line the factor is
    // 0.5 + (1 - 0.5) / 2 = 0.75.
    EXPECT_EQ(line.lengths(), (std::vector<double>{0, 2}));
    EXPECT_NEAR(line.scaled_extrusion(1, 1, ExtrusionRole::TopSurface), 0.75, 1e-12);

    // Too few points for a curve: extrusion unchanged.
    for (const std::vector<std::string>& points :
         std::vector<std::vector<std::string>>{{"0,1"}, {"5"}, {}}) {
        const FlowCompensationModel small = model_of(points);
        EXPECT_EQ(small.scaled_extrusion(0.5, 2, ExtrusionRole::TopSurface), 2);
    }
}

// Lengths must start at 0 and rise strictly, and the last factor must be 1. The length is parsed
// before a missing factor is noticed, so "abc" is an error although a lone "5" is merely skipped.
TEST(FlowCompensationModel, ErrorTexts) {
    struct Case {
        std::vector<std::string> points;
        const char* message;
    };
    const Case cases[] = {
        {{"0,0", "abc,1"},
         "Error parsing data point in small area infill compensation model:abc,1\n"},
        {{"0,0", "1,x"}, "Error parsing data point in small area infill compensation model:1,x\n"},
        {{"0,0", "1e999,1"},
         "Error parsing data point in small area infill compensation model:1e999,1\n"},
        {{"abc"}, "Error parsing data point in small area infill compensation model:abc\n"},
        {{"0.1,0", "1,1"},
         "First extrusion length for small area infill compensation model must be 0"},
        {{"0,0", "0,1"},
         "Only the first extrusion length for small area infill compensation model can be 0"},
        {{"0,0", "1,0.5", "1,1"}, "Extrusion lengths for subsequent points must be increasing"},
        {{"0,0", "2,0.5", "1,1"}, "Extrusion lengths for subsequent points must be increasing"},
        {{"0,0", "1,0.99"},
         "Final compensation factor for small area infill flow compensation model must be 1.0"},
    };
    for (const Case& c : cases) {
        try {
            model_of(c.points);
            ADD_FAILURE() << c.message;
        } catch (const InvalidArgument& error) {
            // Compares the whole message, including the newline that ends the parsing errors.
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

} // namespace
} // namespace Plyvex
