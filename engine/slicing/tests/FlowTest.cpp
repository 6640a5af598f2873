/*
 * Checks the geometry of Flow: how width, height, spacing and cross-section follow from each
 * other, and which inputs throw. A flat line is a rectangle with rounded ends, so its spacing is
 * width - height x (1 - pi/4); a bridge is a round strand spaced 0.05 mm wider than its diameter.
 * The later tests change a flow by spacing or by area, then cover the role of each option key, the
 * default widths and the creation of a flow from a configured width.
 */
#include "engine/slicing/Flow.hpp"

#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/slicing/FlowErrors.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Plyvex {
namespace {

// The spacing is worked out before the constructor runs, so a width too small for its height
// throws here and no Flow is made.
Flow flat(float width, float height) {
    return Flow(width, height, Flow::spacing(width, height), 0.4f, false);
}

TEST(Flow, SpacingAndCrossSection) {
    // 0.45 - 0.2 x 0.2146 = 0.40708 is the spacing, and times the height of 0.2 it gives the area
    // of 0.081416.
    const Flow f = flat(0.45f, 0.2f);
    EXPECT_NEAR(f.spacing(), 0.40708, 1e-5);
    EXPECT_NEAR(f.mm3_per_mm(), 0.081416, 1e-6);
    // The cross-section is rounded through single precision.
    EXPECT_EQ(f.mm3_per_mm(), double(float(f.mm3_per_mm())));

    const Flow bridge(0.4f, 0.4f, Flow::bridge_spacing_from_diameter(0.4f), 0.4f, true);
    EXPECT_NEAR(bridge.spacing(), 0.45, 1e-6);
    EXPECT_NEAR(bridge.mm3_per_mm(), 0.4 * 0.4 * 0.25 * 3.141592653589793, 1e-7);

    // The inverse of spacing() for the same height, so it has to lead back to the width of 0.45.
    EXPECT_FLOAT_EQ(Flow::width_from_spacing(f.spacing(), 0.2f), 0.45f);
}

TEST(Flow, TooNarrowWidthsThrowWithTheirMessages) {
    try {
        // 0.04 - 0.2 x 0.2146 is about -0.003, just below zero.
        Flow::spacing(0.04f, 0.2f);
        FAIL();
    } catch (const InvalidArgument& e) {
        // The handler takes the base class, which proves that callers may catch InvalidArgument;
        // the cast then checks the exact type.
        EXPECT_NE(dynamic_cast<const FlowErrorNegativeSpacing*>(&e), nullptr);
        EXPECT_STREQ(e.what(), "Flow::spacing() produced negative spacing. Did you set some "
                               "extrusion width too small?");
    }
    EXPECT_THROW(flat(0.45f, 0.2f).with_width(0.0f), FlowErrorNegativeSpacing);
    // The constructor takes the spacing of 0.1 as given and does not throw. The area comes from
    // width and height instead, 0.2 x (0.01 - 0.0429) = -0.0066, so the error appears only in
    // mm3_per_mm().
    const Flow thin(0.01f, 0.2f, 0.1f, 0.4f, false);
    try {
        thin.mm3_per_mm();
        FAIL();
    } catch (const FlowError& e) {
        EXPECT_NE(dynamic_cast<const FlowErrorNegativeFlow*>(&e), nullptr);
        EXPECT_STREQ(e.what(), "Flow::mm3_per_mm() produced negative flow. Did you set some "
                               "extrusion width too small?");
    }
    const FlowErrorMissingVariable missing("text");
    EXPECT_STREQ(static_cast<const Exception&>(missing).what(), "text");
}

TEST(Flow, WithSpacing) {
    const Flow f = flat(0.45f, 0.2f);
    const Flow wider = f.with_spacing(0.5f);
    // Width and spacing differ by an amount that depends on the height alone, so a spacing of 0.5
    // gives a width of about 0.543.
    EXPECT_FLOAT_EQ(wider.width() - wider.spacing(), f.width() - f.spacing());
    EXPECT_FLOAT_EQ(wider.height(), 0.2f);
    try {
        // This spacing would need a width of about 0.143, less than the height of 0.2.
        f.with_spacing(0.1f);
        FAIL();
    } catch (const InvalidArgument& e) {
        EXPECT_STREQ(e.what(), "Invalid spacing supplied to Flow::with_spacing(), check your layer "
                               "height and extrusion width");
    }

    // A bridge has to stay round, so width and height change together: 0.6 - 0.05 = 0.55 for both.
    const Flow bridge(0.4f, 0.4f, 0.45f, 0.4f, true);
    const Flow b = bridge.with_spacing(0.6f);
    EXPECT_FLOAT_EQ(b.width(), 0.55f);
    EXPECT_FLOAT_EQ(b.height(), 0.55f);
    EXPECT_FLOAT_EQ(b.spacing(), 0.6f);
    EXPECT_TRUE(b.bridge());
}

TEST(Flow, AdjustedToCrossSectionKeepsTheRequestedArea) {
    const Flow f = flat(0.45f, 0.2f);
    const double a0 = f.mm3_per_mm();
    struct Case {
        double area;
        const char* what;
    };
    for (const Case& c : {Case{a0 + 0.00005, "within tolerance"}, Case{a0 * 1.2, "taller"},
                          Case{a0 * 0.8, "narrower"}, Case{0.02, "round strand"}}) {
        const Flow g = f.adjusted_to_cross_section(float(c.area));
        // The absolute part of 1e-4 is there for the first case, where the flow comes back
        // unchanged and misses the requested area by 0.00005.
        EXPECT_NEAR(g.mm3_per_mm(), c.area, c.area * 1e-5 + 1e-4) << c.what;
        EXPECT_FALSE(g.bridge()) << c.what;
    }
    const Flow same = f.adjusted_to_cross_section(float(a0 + 0.00005));
    EXPECT_EQ(same.width(), f.width());
    // More material always keeps the spacing and grows the height.
    const Flow taller = f.adjusted_to_cross_section(float(a0 * 1.2));
    EXPECT_EQ(taller.spacing(), f.spacing());
    EXPECT_GT(taller.height(), f.height());
    // At the same height the area of 0.0651 needs a width of 0.0651 / 0.2 + 0.0429 = 0.369, still
    // more than the height.
    const Flow narrower = f.adjusted_to_cross_section(float(a0 * 0.8));
    EXPECT_EQ(narrower.height(), f.height());
    EXPECT_LT(narrower.width(), f.width());
    // An area of 0.02 would need a width of 0.143 at a height of 0.2, narrower than it is tall.
    // The result is a circle of diameter sqrt(4 x 0.02 / pi) = 0.16 instead, which keeps the old
    // spacing and is not marked as a bridge.
    const Flow round = f.adjusted_to_cross_section(0.02f);
    EXPECT_EQ(round.width(), round.height());
    EXPECT_EQ(round.spacing(), f.spacing());
}

TEST(Flow, RolesAndDefaultWidths) {
    struct Case {
        const char* key;
        LineRole role;
        float width_for_04;
    };
    // Two general keys, line_width and initial_layer_line_width, count as inner walls. Walls and
    // inner infill default to 1.125 x the nozzle, 0.45 for 0.4; top surfaces and support take the
    // nozzle diameter itself.
    for (const Case& c :
         {Case{"outer_wall_line_width", LineRole::OuterWall, 0.45f},
          Case{"inner_wall_line_width", LineRole::InnerWall, 0.45f},
          Case{"line_width", LineRole::InnerWall, 0.45f},
          Case{"initial_layer_line_width", LineRole::InnerWall, 0.45f},
          Case{"sparse_infill_line_width", LineRole::SparseInfill, 0.45f},
          Case{"internal_solid_infill_line_width", LineRole::InternalSolidInfill, 0.45f},
          Case{"top_surface_line_width", LineRole::TopSurface, 0.4f},
          Case{"support_line_width", LineRole::SupportBase, 0.4f}}) {
        EXPECT_EQ(opt_key_to_flow_role(c.key), c.role) << c.key;
        EXPECT_FLOAT_EQ(Flow::default_extrusion_width(c.role, 0.4f), c.width_for_04) << c.key;
    }
    EXPECT_FLOAT_EQ(Flow::default_extrusion_width(LineRole::SupportInterface, 0.4f), 0.4f);
    // Keys are matched exactly, case included, so "Line_width" is refused.
    for (const char* key : {"support_transition_line_width", "Line_width", ""}) {
        try {
            opt_key_to_flow_role(key);
            FAIL() << key;
        } catch (const RuntimeError& e) {
            EXPECT_STREQ(e.what(), "opt_key_to_flow_role: invalid argument");
        }
    }
}

TEST(Flow, NewFromConfigWidth) {
    struct Case {
        LineRole role;
        ConfigOptionFloatOrPercent width;
        float expected_width;
    };
    // Zero and negative absolute widths both give the role's default here, whereas
    // Flow::resolve_line_width returns a negative width as it is. A percentage refers to the
    // nozzle: 150 % of 0.4 is 0.6.
    for (const Case& c : {Case{LineRole::SupportBase, {0, false}, 0.4f},
                          Case{LineRole::InnerWall, {0, false}, 0.45f},
                          Case{LineRole::InnerWall, {-1, false}, 0.45f},
                          Case{LineRole::OuterWall, {150, true}, 0.6f},
                          Case{LineRole::OuterWall, {0.42, false}, 0.42f}}) {
        const Flow f = Flow::new_from_config_width(c.role, c.width, 0.4f, 0.2f);
        EXPECT_FLOAT_EQ(f.width(), c.expected_width);
        EXPECT_FLOAT_EQ(f.spacing(), Flow::spacing(c.expected_width, 0.2f));
        EXPECT_EQ(f.nozzle_diameter(), 0.4f);
        EXPECT_FALSE(f.bridge());
    }
    // 0 % is a width of 0, not the default.
    EXPECT_THROW(Flow::new_from_config_width(LineRole::InnerWall, {0, true}, 0.4f, 0.2f),
                 FlowErrorNegativeSpacing);
    // The width of 0.4 is valid, so the height of 0 alone causes the throw.
    try {
        Flow::new_from_config_width(LineRole::InnerWall, {0.4, false}, 0.4f, 0.0f);
        FAIL();
    } catch (const InvalidArgument& e) {
        EXPECT_STREQ(e.what(), "Invalid flow height supplied to new_from_config_width()");
    }
}

} // namespace
} // namespace Plyvex
