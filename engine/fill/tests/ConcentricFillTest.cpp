/*
 * Runs the concentric fillers on small rectangles and checks the loops they append. The first
 * tests cover fixed-width loops: their order and starting points, clipping, the stretched spacing
 * of solid fill and unusable input. The later ones cover variable-width beads, judged by the area
 * they cover, and the internal filler, which wraps its result in one collection. Filling can
 * rewrite the filler's spacing, so a test that needs the nominal value has to set it again or use
 * a new filler.
 */
#include "engine/config/static/PrintConfig.hpp"
#include "engine/fill/FillConcentric.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace Plyvex {
namespace {

using test::rectangle_at;
using testing_support::mm;

InfillParams concentric_params(float density) {
    InfillParams p;
    p.density = density;
    p.layer_height = 0.2;
    p.flow = Flow(0.45f, 0.2f, Flow::spacing(0.45f, 0.2f), 0.4f, false);
    p.role = ExtrusionRole::InternalSolidInfill;
    return p;
}

// The filler is taken by reference because the tests read its spacing after the call.
Polylines concentric_loops(FillConcentric& fill, const ExPolygon& region, const InfillParams& p) {
    Polylines out;
    fill.fill_region(p, 1, {0.f, Point()}, region, out);
    return out;
}

TEST(ConcentricFill, LoopsFromTheOutlineInwards) {
    FillConcentric fill;
    fill.spacing = 0.5;
    // 2 x 20 mm at 25 %: no offset survives (2 D + W is 4.5 mm), so the loops
    // are the region's own contour and hole.
    ExPolygon narrow = rectangle_at(0, 0, 2 * mm, 20 * mm);
    // The line distance is the spacing over the density, 0.5 / 0.25 = 2 mm, which makes 2 D + W =
    // 4.5 mm, more than the 2 mm of width. The five points checked below are four corners and the
    // first one again.
    const Polylines one = concentric_loops(fill, narrow, concentric_params(0.25f));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].points.size(), 5u);
    // Loop clip length 0: closed, starting and ending at the point nearest
    // the origin.
    EXPECT_EQ(one[0].points.front(), Point(0, 0));
    EXPECT_EQ(one[0].points.back(), Point(0, 0));

    // A wide square: nested loops, outer first, each starting nearest the
    // end of the one before, all closed.
    const Polylines many = concentric_loops(fill, rectangle_at(10 * mm, 10 * mm, 10 * mm, 10 * mm),
                                            concentric_params(0.5f));
    ASSERT_GE(many.size(), 4u);
    EXPECT_EQ(many[0].points.front(), Point(10 * mm, 10 * mm));
    // No point of a loop may be nearer to the end of the previous loop than its starting point is,
    // which keeps the travel between loops short. The shrinking width shows that the order runs
    // inwards.
    for (size_t i = 0; i < many.size(); ++i) {
        EXPECT_EQ(many[i].points.front(), many[i].points.back());
        if (i > 0) {
            const Point& from = many[i - 1].points.back();
            for (const Point& p : many[i].points)
                EXPECT_GE(squared_distance(p, from),
                          squared_distance(many[i].points.front(), from));
            EXPECT_LT(many[i].extents().extent().x, many[i - 1].extents().extent().x);
        }
    }
}

TEST(ConcentricFill, ClipLengthShortensOrDropsLoops) {
    FillConcentric fill;
    fill.spacing = 0.5;
    const ExPolygon square = rectangle_at(0, 0, 3 * mm, 3 * mm);
    // At 20 percent the line distance is 2.5 mm, which leaves one loop of 12 mm around the 3 mm
    // square. Clipping 0.5 mm leaves 11.5 mm, and clipping the full 12 mm leaves nothing, so the
    // loop is dropped.
    fill.loop_clip_length = mm / 2;
    const Polylines clipped = concentric_loops(fill, square, concentric_params(0.2f));
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_NEAR(clipped[0].total_length(), 12 * mm - mm / 2, 2);
    fill.loop_clip_length = 12 * mm;
    EXPECT_TRUE(concentric_loops(fill, square, concentric_params(0.2f)).empty());
}

TEST(ConcentricFill, SolidFillStretchesItsSpacingByAtMostAFifth) {
    // A width of 10.3 mm holds 20.6 lines of 0.5 mm, so the spacing has to grow to fit a whole
    // number: 20 lines give 0.515 mm.
    const ExPolygon square = rectangle_at(0, 0, 10 * mm + 300000, 10 * mm);
    struct Case {
        const char* name;
        bool keep_spacing;
    };
    for (const Case c : {Case{"stretched", false}, Case{"kept", true}}) {
        SCOPED_TRACE(c.name);
        FillConcentric fill;
        fill.spacing = 0.5;
        InfillParams p = concentric_params(1.f);
        p.keep_spacing = c.keep_spacing;
        EXPECT_FALSE(concentric_loops(fill, square, p).empty());
        // The filler writes the adjusted spacing back to its own field. With keep_spacing the
        // field must stay untouched, hence the exact comparison.
        if (c.keep_spacing) {
            EXPECT_EQ(fill.spacing, 0.5);
        } else {
            EXPECT_GT(fill.spacing, 0.5);
            EXPECT_LE(fill.spacing, 0.6);
            // A whole number of lines over the width.
            const double lines = (10.3 - 1e-10) / fill.spacing;
            EXPECT_NEAR(lines, std::round(lines), 1e-3);
        }
    }
}

TEST(ConcentricFill, UnusableDensityOrSpacingGivesNoLoops) {
    const ExPolygon square = rectangle_at(0, 0, 10 * mm, 10 * mm);
    struct Case {
        const char* name;
        float density;
        double spacing;
    };
    // NaN compares false with every number, so a test for density <= 0 alone would let it through.
    // In the last case the line distance is 0.5 / 1e-9 = 5e8 mm, far too large for 32-bit
    // coordinates.
    const Case cases[] = {
        {"zero density", 0.f, 0.5},
        {"negative density", -1.f, 0.5},
        {"density no number", std::numeric_limits<float>::quiet_NaN(), 0.5},
        {"zero spacing", 0.5f, 0.},
        {"line distance past 2^30", 1e-9f, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillConcentric fill;
        fill.spacing = c.spacing;
        EXPECT_TRUE(concentric_loops(fill, square, concentric_params(c.density)).empty());
    }
}

// The area a thick polyline covers: each segment's length times its mean
// width (units squared).
double concentric_covered_area(const ThickPolylines& lines) {
    double area = 0;
    // Each segment has two widths, at 2i for its start and 2i + 1 for its end, so n points carry
    // 2(n - 1) widths. A segment of length 10 with widths 4 and 6 covers 50.
    for (const ThickPolyline& t : lines)
        for (size_t i = 0; i + 1 < t.points.size(); ++i)
            area += std::sqrt(double(squared_distance(t.points[i], t.points[i + 1]))) * 0.5 *
                    (t.width[2 * i] + t.width[2 * i + 1]);
    return area;
}

TEST(ConcentricFill, VariableWidthLoopsFillTheSolidRegion) {
    PrintConfig config;
    config.nozzle_diameter.values = {0.6, 0.4};
    FillConcentric fill;
    fill.spacing = 0.5;
    fill.print_config = &config;
    // 4.3 mm: no whole number of 0.5 mm beads fits, the widths must vary.
    const ExPolygon square = rectangle_at(0, 0, 4 * mm + 300000, 4 * mm + 300000);
    ThickPolylines out;
    fill.fill_region_variable_width(concentric_params(1.f), 1, {0.f, Point()}, square, out);
    ASSERT_GE(out.size(), 3u);
    bool varies = false;
    for (const ThickPolyline& t : out) {
        ASSERT_GE(t.points.size(), 2u);
        EXPECT_EQ(t.width.size(), 2 * (t.points.size() - 1));
        for (double w : t.width) {
            EXPECT_GT(w, 0.2 * mm);
            EXPECT_LT(w, 1.2 * mm);
            // Bead widths count as varying once one differs from the nominal 0.5 mm, 500000 units,
            // by more than a micrometre.
            varies = varies || std::abs(w - 500000) > 1000;
        }
    }
    EXPECT_TRUE(varies);
    // The region grown by half a line, covered within a few percent.
    const double grown = (4.3 * mm + 500000) * (4.3 * mm + 500000);
    EXPECT_NEAR(concentric_covered_area(out), grown, 0.06 * grown);
    // The outermost loop is closed and starts at its point nearest the origin.
    const auto outer = std::max_element(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.total_length() < b.total_length();
    });
    EXPECT_EQ(outer->points.front(), outer->points.back());
    for (const Point& p : outer->points)
        EXPECT_GE(squared_distance(p, Point()), squared_distance(outer->points.front(), Point()));

    // Below full density: the fixed loops, every width the line width.
    ThickPolylines sparse;
    fill.fill_region_variable_width(concentric_params(0.3f), 1, {0.f, Point()}, square, sparse);
    ASSERT_FALSE(sparse.empty());
    for (const ThickPolyline& t : sparse)
        for (double w : t.width)
            EXPECT_EQ(w, 500000);

    // Without the nozzle diameters the beads cannot be sized.
    fill.print_config = nullptr;
    // The same call worked above with a config set, so the missing config is what makes it throw.
    // The sparse call shows no such need to size beads, as its widths are fixed.
    EXPECT_THROW(
        fill.fill_region_variable_width(concentric_params(1.f), 1, {0.f, Point()}, square, out),
        RuntimeError);
}

// The areas come from no_overlap_areas and not from the surface passed in: while that list is
// empty nothing is appended, although the surface is a valid square.
TEST(ConcentricInternalFill, OneCollectionOfTheNoOverlapAreas) {
    PrintConfig config;
    config.nozzle_diameter.values = {0.4};
    FillConcentricInternal fill;
    fill.spacing = 0.45;
    fill.print_config = &config;
    const Surface ignored(SurfaceType::InternalSolid, rectangle_at(0, 0, mm, mm));
    ExtrusionEntitiesPtr out;
    fill.generate_extrusions(ignored, concentric_params(1.f), out);
    EXPECT_TRUE(out.empty());

    fill.no_overlap_areas = {rectangle_at(0, 0, 3 * mm, 2 * mm),
                             rectangle_at(10 * mm, 0, 2 * mm, 2 * mm)};
    fill.generate_extrusions(ignored, concentric_params(1.f), out);
    ASSERT_EQ(out.size(), 1u);
    const auto* collection = dynamic_cast<const ExtrusionEntityCollection*>(out[0]);
    ASSERT_NE(collection, nullptr);
    // The loops of both areas share one collection, and no_sort marks their order as one to be
    // kept.
    EXPECT_TRUE(collection->no_sort);
    EXPECT_GE(collection->entities.size(), 2u);
    // The output holds raw pointers that belong to the caller, so the collection is deleted here.
    delete out[0];
}

} // namespace
} // namespace Plyvex
