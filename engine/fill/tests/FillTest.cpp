/*
 * Exercises the common base of the fill patterns: creating and cloning fillers, choosing the
 * direction and spacing, and turning a surface into extrusion paths. Most tests drive a simple
 * stripe pattern, so that line counts and angles can be worked out by hand. The path goes from a
 * surface through direction and shrinking to polylines, which become one collection of extrusions,
 * with gap fill added for solid surfaces when the configuration asks for it. Configurations are
 * passed to the filler by pointer and the extrusions come back as raw pointers that the caller
 * must delete.
 */
#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/fill/FillAdaptive.hpp"
#include "engine/fill/FillConcentric.hpp"
#include "engine/fill/FillCross.hpp"
#include "engine/fill/FillGyroid.hpp"
#include "engine/fill/FillHoneycomb.hpp"
#include "engine/fill/FillLightning.hpp"
#include "engine/fill/FillLine.hpp"
#include "engine/fill/FillPlanePath.hpp"
#include "engine/fill/FillQuarter.hpp"
#include "engine/fill/FillRectilinear.hpp"
#include "engine/fill/PolylinePaths.hpp"
#include "engine/fill/tests/StripesFill.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/ExtrusionPathOriented.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <numbers>
#include <string>
#include <typeinfo>

namespace Plyvex {
namespace {

using testing_support::mm;
// Appears both as the step between alternating layers and as the quarter turn that
// direction_for_surface adds to the base angle.
constexpr float half_pi = float(std::numbers::pi / 2.);

using test::rectangle_at;

Surface surface_of(ExPolygon area, SurfaceType type = SurfaceType::Top) {
    return Surface(type, std::move(area));
}

// A collection owner for generate_extrusions.
struct Entities {
    ExtrusionEntitiesPtr list;
    // Deletes the entities even when a failed ASSERT leaves the test early.
    ~Entities() {
        for (ExtrusionEntity* e : list)
            delete e;
    }
    // The cast is unchecked and relies on generate_extrusions putting collections in the list. An
    // index past the end throws from at(), so callers test for an empty list first.
    ExtrusionEntityCollection& collection(size_t i = 0) const {
        return *static_cast<ExtrusionEntityCollection*>(list.at(i));
    }
};

// Counts the direct members only; entities nested in an inner collection are not visited.
size_t count_role(const ExtrusionEntityCollection& c, ExtrusionRole role) {
    size_t n = 0;
    for (const ExtrusionEntity* e : c.entities)
        n += e->role() == role;
    return n;
}

// The common starting point for a solid top surface with reversible paths. Full density matters:
// gap fill is only produced at 1.
InfillParams solid_params() {
    InfillParams p;
    p.density = 1.f;
    p.flow = Flow(0.45f, 0.2f, Flow::spacing(0.45f, 0.2f), 0.4f, false);
    p.role = ExtrusionRole::TopSurface;
    p.internal_flow = true;
    p.reversible = true;
    return p;
}

// Each row ties a pattern value to its class, to whether its path order must be kept, and to the
// turn of layer 1. Some classes serve two patterns, such as FillCross and FillQuarter, so the type
// alone does not identify the pattern.
TEST(FillFactory, EveryPatternValueGivesItsClass) {
    struct Case {
        InfillPattern pattern;
        const std::type_info& type;
        bool keeps_order;
        float step_of_layer_1;
    };
    const float third = float(std::numbers::pi / 3.);
    const Case cases[] = {
        {ipConcentric, typeid(FillConcentric), true, half_pi},
        {ipZigZag, typeid(FillRectilinear), false, half_pi},
        {ipGrid, typeid(FillGrid), false, 0},
        {ipLine, typeid(FillLine), false, half_pi},
        {ipCubic, typeid(FillCubic), false, 0},
        {ipTriangles, typeid(FillTriangles), false, 0},
        {ipTriHexagon, typeid(FillStars), false, 0},
        {ipGyroid, typeid(FillGyroid), false, half_pi},
        {ipHoneycomb, typeid(FillHoneycomb), false, third},
        {ipAdaptiveCubic, typeid(FillAdaptive::Filler), false, half_pi},
        {ipMonotonic, typeid(FillMonotonic), true, half_pi},
        {ipMonotonicLine, typeid(FillMonotonicLines), true, half_pi},
        {ipAlignedRectilinear, typeid(FillAlignedRectilinear), false, 0},
        {ip3DHoneycomb, typeid(Fill3DHoneycomb), false, half_pi},
        {ipHilbertCurve, typeid(FillHilbertCurve), false, 0},
        {ipArchimedeanChords, typeid(FillArchimedeanChords), false, 0},
        {ipOctagramSpiral, typeid(FillOctagramSpiral), false, 0},
        {ipSupportCubic, typeid(FillAdaptive::Filler), false, half_pi},
        {ipSupportBase, typeid(FillSupportBase), false, 0},
        {ipConcentricInternal, typeid(FillConcentricInternal), true, half_pi},
        {ipLightning, typeid(FillLightning::Filler), false, half_pi},
        {ipCross, typeid(FillCross), false, half_pi},
        {ipCross3D, typeid(FillCross), false, half_pi},
        {ipQuarterCubic, typeid(FillQuarter), true, half_pi},
        {ipTetrahedral, typeid(FillQuarter), true, half_pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pattern));
        const std::unique_ptr<Fill> fill = Fill::create_for_pattern(c.pattern);
        // typeid on a reference to a polymorphic object gives the class actually created, not
        // Fill.
        const Fill& f = *fill;
        EXPECT_EQ(typeid(f), c.type);
        EXPECT_EQ(f.keeps_path_order(), c.keeps_order);
        EXPECT_FLOAT_EQ(f.layer_angle_step(1), c.step_of_layer_1);
        EXPECT_FALSE(Fill::pattern_uses_bridge_flow(c.pattern));
        // Fresh members.
        EXPECT_EQ(f.layer_id, Fill::no_layer);
        EXPECT_EQ(f.angle, Fill::undefined_angle);
        EXPECT_FALSE(f.bounding_box.defined);
        EXPECT_EQ(typeid(*f.clone()), c.type);
    }
    // Honeycomb directions repeat after three layers: 5 mod 3 = 2, hence two steps of 60 degrees.
    // Rectilinear alternates between two, so layer 4 is back at 0.
    EXPECT_FLOAT_EQ(FillHoneycomb().layer_angle_step(5), 2 * third);
    EXPECT_FLOAT_EQ(FillRectilinear().layer_angle_step(4), 0);

    // The table has 25 rows and 25 is already refused, as is the largest 32-bit value. The message
    // is checked as well as the type, so the exception is caught by hand here.
    for (uint32_t bad : {25u, 1000u, 0xffffffffu}) {
        try {
            Fill::create_for_pattern(InfillPattern(bad));
            ADD_FAILURE() << bad << " created a filler";
        } catch (const InvalidArgument& e) {
            EXPECT_STREQ(e.what(), "unknown type");
        }
        EXPECT_THROW(Fill::pattern_uses_bridge_flow(InfillPattern(bad)), InvalidArgument);
    }
}

// A clone made through the base class must carry the members of the derived class too, including
// the hexagon cache.
TEST(FillClone, CopiesMembersAndExtrasAsOwned) {
    FillHoneycomb honeycomb;
    honeycomb.no_overlap_areas = {rectangle_at(0, 0, mm, mm)};
    honeycomb.hexagon_cache[{0.2f, 0.45}].side = 7;
    honeycomb.spacing = 0.45;
    const std::unique_ptr<Fill> copy = honeycomb.clone();
    // Clearing the original after cloning shows that the copy owns its containers and does not
    // share them.
    honeycomb.hexagon_cache.clear();
    honeycomb.no_overlap_areas.clear();
    // A dynamic_cast to a reference throws if the clone has another class, so no null check is
    // needed.
    const auto& h = dynamic_cast<const FillHoneycomb&>(*copy);
    EXPECT_EQ(h.hexagon_cache.at({0.2f, 0.45}).side, 7);
    EXPECT_EQ(h.no_overlap_areas.size(), 1u);
    EXPECT_EQ(h.spacing, 0.45);

    // The default values of a filler that was never configured.
    const FillQuarter quarter;
    EXPECT_EQ(quarter.line_distance, 5600);
    EXPECT_EQ(quarter.line_width, 420);
    EXPECT_EQ(quarter.base_angle, 45.f);
}

// Without a bridge, the result is the base angle plus a quarter turn plus the step for layer_id /
// thickness_layers. With two-layer skins, layers 2 and 3 both divide to 1 and get the odd step,
// while layer 4 divides to 2 and gets none. A bridge angle of 0 is a real angle; -1 means there is
// none.
TEST(FillDirection, AngleFromBridgeLayerStepAndThickness) {
    struct Case {
        const char* name;
        float angle;
        uint64_t layer_id;
        double bridge_angle;
        uint16_t thickness_layers;
        float expected;
    };
    const Case cases[] = {
        {"a bridge keeps its own angle on any layer", 0.3f, 7, 0.0, 1, half_pi},
        {"odd layer turns by a quarter", 0.f, 7, -1, 1, 2 * half_pi},
        {"even layer keeps the base angle", 0.2f, 8, -1, 1, 0.2f + half_pi},
        {"no layer, no step", 0.2f, Fill::no_layer, -1, 1, 0.2f + half_pi},
        {"two-layer skins: layer 2 and 3 share step 1", 0.f, 2, -1, 2, 2 * half_pi},
        {"two-layer skins: layer 3", 0.f, 3, -1, 2, 2 * half_pi},
        {"two-layer skins: layer 4 is step 2", 0.f, 4, -1, 2, half_pi},
        {"undefined angle counts as 0", Fill::undefined_angle, 0, -1, 1, half_pi},
        {"no thickness layers: no step, no division", 0.f, 3, -1, 0, half_pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new filler for each row, so no angle or layer number is left over from the row before.
        test::StripesFill f;
        f.angle = c.angle;
        f.layer_id = c.layer_id;
        Surface s = surface_of(rectangle_at(0, 0, 4 * mm, 2 * mm));
        s.bridge_angle = c.bridge_angle;
        s.thickness_layers = c.thickness_layers;
        EXPECT_FLOAT_EQ(f.direction_for_surface(s).first, c.expected);
    }
}

// The centre of the filler's own frame is used if it has an area, otherwise the centre of the
// surface. The surface runs from 2 to 6 mm in x and 4 to 6 mm in y, giving (4, 5); the frame gives
// ((-10 + 30) / 2, (-20 + 40) / 2) = (10, 10).
TEST(FillDirection, ReferencePointFromFrameOrSurface) {
    test::StripesFill f;
    f.angle = 0;
    const Surface s = surface_of(rectangle_at(2 * mm, 4 * mm, 4 * mm, 2 * mm));
    EXPECT_EQ(f.direction_for_surface(s).second, Point(4 * mm, 5 * mm));
    f.bounding_box = BoundingBox(Point(-10, -20), Point(30, 40));
    EXPECT_EQ(f.direction_for_surface(s).second, Point(10, 10));
    // Defined but flat: ignored.
    f.bounding_box.max.y = f.bounding_box.min.y;
    EXPECT_TRUE(f.bounding_box.defined);
    EXPECT_EQ(f.direction_for_surface(s).second, Point(4 * mm, 5 * mm));
}

// The number of whole lines that fit is kept and the spacing is widened to use up the remainder.
// For 10 mm at 0.45 mm, 22.2 lines become 22, and 10000000 / 22 is cut to 454545. A distance of
// zero or below comes back unchanged.
TEST(FillSpacing, FitToWidthStretchesByAtMostAFifth) {
    struct Case {
        int32_t width, distance, expected;
    };
    const Case cases[] = {
        {mm, 400000, 480000},      // 2 lines would need 0.5: capped at 1.2 x
        {mm, 450000, 499999},      // 2 lines at 0.499999
        {300000, 400000, 400000},  // narrower than one line: unchanged
        {10 * mm, 450000, 454545}, // 22 lines
        {mm, 0, 0},                // no division by zero
        {mm, -5, -5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fill::fit_spacing_to_width(c.width, c.distance), c.expected)
            << c.width << " / " << c.distance;

    // Index 0 wraps to the last point, so a closed ring can be walked without a special case at
    // its start.
    const Points ring{{0, 0}, {1, 0}, {1, 1}};
    EXPECT_EQ(prev_point_wrapped(0, ring), Point(1, 1));
    EXPECT_EQ(prev_point_wrapped(2, ring), Point(1, 0));
}

// The square shrinks by half a spacing on each side to 9.5 mm, and 9.5 / 0.5 gives the 19 lines
// expected below.
TEST(FillExtrusions, OneCollectionWithThePatternsPaths) {
    test::StripesFill f;
    f.angle = 0;
    f.spacing = 0.5;
    const Surface s = surface_of(rectangle_at(0, 0, 10 * mm, 10 * mm));
    InfillParams params = solid_params();
    params.role = ExtrusionRole::SparseInfill;
    params.internal_flow = false;
    params.reversible = false;
    Entities out;
    f.generate_extrusions(s, params, out.list);
    ASSERT_EQ(out.list.size(), 1u);
    const ExtrusionEntityCollection& c = out.collection();
    EXPECT_FALSE(c.no_sort);
    EXPECT_EQ(c.entities.size(), 19u); // the surface shrunk by 0.25 mm, lines 0.5 mm apart
    // With internal_flow off, the paths must carry a flow refitted to the filler's spacing of 0.5;
    // width and volume are compared with that one, while the height stays at 0.2.
    const Flow fitted = params.flow.with_spacing(0.5f);
    for (const ExtrusionEntity* e : c.entities) {
        const auto* path = dynamic_cast<const ExtrusionPath*>(e);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->role(), ExtrusionRole::SparseInfill);
        EXPECT_FALSE(path->can_reverse());
        EXPECT_FLOAT_EQ(path->width, fitted.width());
        EXPECT_DOUBLE_EQ(path->mm3_per_mm, fitted.mm3_per_mm());
        EXPECT_FLOAT_EQ(path->height, 0.2f);
    }
}

// In all of these cases the list must stay empty, without an empty collection being added. A
// pattern that throws InfillFailedException counts as nothing to fill, so the exception must not
// leave generate_extrusions. In the shrinking case, 0.3 mm loses 0.2 mm on each side and nothing
// remains.
TEST(FillExtrusions, NothingForSurfacesThatCannotBeFilled) {
    struct FailingFill : test::StripesFill {
        void fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                         Polylines&) override {
            throw InfillFailedException("no room");
        }
    };
    struct Case {
        const char* name;
        double spacing;
        uint16_t thickness_layers;
        int32_t side;
        bool failing;
    };
    const Case cases[] = {
        {"zero spacing", 0, 1, 10 * mm, false},
        {"negative spacing", -0.4, 1, 10 * mm, false},
        {"no thickness layers", 0.4, 0, 10 * mm, false},
        {"shrunk away by half a spacing", 0.4, 1, 300000, false},
        {"pattern failed", 0.4, 1, 10 * mm, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::StripesFill stripes;
        FailingFill failing;
        // Both operands need the common type Fill&, hence the cast; without it the conditional
        // would not select the failing filler through its base.
        Fill& f = c.failing ? static_cast<Fill&>(failing) : stripes;
        f.angle = 0;
        f.spacing = c.spacing;
        Surface s = surface_of(rectangle_at(0, 0, c.side, c.side));
        s.thickness_layers = c.thickness_layers;
        Entities out;
        f.generate_extrusions(s, solid_params(), out.list);
        EXPECT_TRUE(out.list.empty());
        // generate_paths is called directly only on the filler that does not throw.
        if (!c.failing) {
            EXPECT_TRUE(f.generate_paths(s, solid_params()).empty());
        }
    }
}

// A 10.3-line-wide top surface: the lines leave a strip of 0.3 spacings at
// one side, a gap for gap fill.
struct GapFillCase : ::testing::Test {
    // The filler and its parameters point to these two configurations, so they are members of the
    // fixture and live as long as it does.
    PrintObjectConfig object_config;
    PrintRegionConfig region_config;
    test::StripesFill fill;
    InfillParams params = solid_params();

    GapFillCase() {
        object_config.gap_fill_target.value = gftEverywhere;
        // A threshold of 0 keeps gap lines of every length; the filtering test raises it.
        region_config.filter_out_gap_fill.value = 0;
        params.region_config = &region_config;
        fill.object_config = &object_config;
        // direction_for_surface adds a quarter turn, so this angle brings the sum back to 0.
        fill.angle = -half_pi; // lines along y
        fill.spacing = double(params.flow.spacing());
    }
    // Fills one strip with the given settings and returns how many gap lines came out. It changes
    // object_config and params, and these changes stay for later calls in the same test.
    size_t gap_lines(SurfaceType type, float density, GapFillTarget target) {
        object_config.gap_fill_target.value = target;
        params.density = density;
        const auto s = int32_t(fill.spacing * mm);
        // The multiplication comes first, since 103 / 10 alone would be 10 and leave no strip
        // over.
        const ExPolygon area = rectangle_at(0, 0, s * 103 / 10, 8 * mm);
        fill.no_overlap_areas = {area};
        Entities out;
        fill.generate_extrusions(surface_of(area, type), params, out.list);
        // An empty list means that nothing was filled; asking for its first collection would
        // throw.
        return out.list.empty() ? 0 : count_role(out.collection(), ExtrusionRole::GapInfill);
    }
};

// Three conditions must hold together: full density, a target that includes the surface type, and
// an object configuration. A density of 0.9999 already counts as sparse, and an internal solid
// surface is filled only when the target is everywhere.
TEST_F(GapFillCase, OnlySolidFillsOfTheTargetedSurfaces) {
    struct Case {
        SurfaceType type;
        float density;
        GapFillTarget target;
        bool filled;
    };
    const Case cases[] = {
        {SurfaceType::Top, 1.0f, gftEverywhere, true},
        {SurfaceType::Top, 0.9999f, gftEverywhere, false},
        {SurfaceType::Top, 1.0f, gftTopBottom, true},
        {SurfaceType::InternalSolid, 1.0f, gftTopBottom, false},
        {SurfaceType::InternalSolid, 1.0f, gftEverywhere, true},
        {SurfaceType::Top, 1.0f, gftNowhere, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " " << c.density << " " << int(c.target));
        EXPECT_EQ(gap_lines(c.type, c.density, c.target) > 0, c.filled);
    }
    // The target set by the next call still goes into object_config, but the filler no longer
    // looks there.
    fill.object_config = nullptr;
    EXPECT_EQ(gap_lines(SurfaceType::Top, 1.f, gftEverywhere), 0u);
}

TEST_F(GapFillCase, ShortGapLinesFilteredExceptOnBridges) {
    // The strip is 8 mm long, so a threshold of 100 mm removes every gap line unless the role is
    // Bridge.
    region_config.filter_out_gap_fill.value = 100; // mm: longer than any gap here
    EXPECT_EQ(gap_lines(SurfaceType::Top, 1.f, gftEverywhere), 0u);
    params.role = ExtrusionRole::Bridge;
    EXPECT_GT(gap_lines(SurfaceType::Top, 1.f, gftEverywhere), 0u);
}

// The same collection holds both kinds of path: the pattern's lines keep their fixed direction,
// while gap lines may be printed from either end.
TEST_F(GapFillCase, GapFillStaysReversibleWhenThePatternIsNot) {
    params.reversible = false;
    const auto s = int32_t(fill.spacing * mm);
    const ExPolygon area = rectangle_at(0, 0, s * 103 / 10, 8 * mm);
    // Away from the line ends: the gap is the open strip beside the last line.
    fill.no_overlap_areas = {rectangle_at(0, mm, s * 103 / 10, 6 * mm)};
    Entities out;
    fill.generate_extrusions(surface_of(area), params, out.list);
    ASSERT_EQ(out.list.size(), 1u);
    size_t gaps = 0;
    for (const ExtrusionEntity* e : out.collection().entities) {
        // Telling the paths apart by role also lets the count below confirm that the gap branch
        // was taken at all.
        if (e->role() == ExtrusionRole::GapInfill) {
            ++gaps;
            EXPECT_TRUE(e->can_reverse());
        } else {
            EXPECT_FALSE(e->can_reverse());
        }
    }
    EXPECT_GT(gaps, 0u);
}

// A comb of 160 prongs 10.3 lines wide: a thin gap beside each prong's lines, enough for their
// centre lines to be worked out side by side on eight threads. The same lines in the same order
// as on one thread; the outline has more points than the gap fill's memo stores, so that both
// runs work the lines out.
TEST_F(GapFillCase, SameGapLinesOnOneAndEightThreads) {
    const auto s = int32_t(fill.spacing * mm);
    // The total width must fit in 32 bits. Even at a spacing of 0.45 mm it would be 160 * 4635000
    // + 159 * 1350000, about 956 million units, under the limit of 2147 million.
    const int32_t prong = s * 103 / 10, slot = 3 * s, band = 2 * mm, top = 8 * mm;
    const int32_t prongs = 160, width = prongs * prong + (prongs - 1) * slot;
    Points points;
    // i is 64 bits wide because width * i goes far beyond 32 bits. These points all lie on the
    // straight bottom edge and add to the point count without changing the shape.
    for (int64_t i = 0; i < 17000; ++i)
        points.emplace_back(int32_t(width * i / 17000), 0);
    points.emplace_back(width, 0);
    // The top is traced from right to left, closing the outline counterclockwise. k must be
    // signed, since the loop ends when it drops below zero.
    for (int32_t k = prongs - 1; k >= 0; --k) {
        const int32_t x = k * (prong + slot);
        points.emplace_back(x + prong, top);
        points.emplace_back(x, top);
        // Goes down into the slot and across to the right side of the next prong. The leftmost
        // prong has no slot beyond it; the closing edge runs from its top down to the origin.
        if (k > 0) {
            points.emplace_back(x, band);
            points.emplace_back(x - slot, band);
        }
    }
    const ExPolygon comb{Polygon(std::move(points))};
    fill.no_overlap_areas = {comb};
    const auto gap_lines_on = [&](int threads) {
        // The limit lasts as long as this object, so it ends when the lambda returns and the next
        // run sets its own.
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        Entities out;
        fill.generate_extrusions(surface_of(comb), params, out.list);
        Polylines lines;
        for (const ExtrusionEntity* e : out.collection().entities)
            if (e->role() == ExtrusionRole::GapInfill)
                e->collect_polylines(lines);
        std::vector<Points> found;
        for (Polyline& line : lines)
            found.push_back(std::move(line.points));
        // Points are returned in the order of the collection, so the final comparison covers the
        // order of the lines and their direction as well as their position.
        return found;
    };
    const std::vector<Points> one = gap_lines_on(1);
    // At least one gap line per prong, so two equal but nearly empty results cannot pass.
    ASSERT_GE(one.size(), size_t(prongs));
    EXPECT_EQ(gap_lines_on(8), one);
}

// Runs the stripes at several angles over a square with a hole and over a triangle, since turning
// the area to the line direction and back must not push a line across a slanted edge or into the
// hole.
TEST(FillPaths, EveryLineLiesInsideItsSurface) {
    ExPolygon ring = rectangle_at(0, 0, 20 * mm, 20 * mm);
    ring.holes.push_back(
        Polygon({{5 * mm, 5 * mm}, {5 * mm, 12 * mm}, {12 * mm, 12 * mm}, {12 * mm, 5 * mm}}));
    const ExPolygon triangle(Polygon({{0, 0}, {30 * mm, 0}, {0, 17 * mm}}));
    for (const ExPolygon& area : {ring, triangle}) {
        for (float angle : {0.f, 0.4f, 1.3f}) {
            test::StripesFill f;
            f.angle = angle;
            f.spacing = 0.45;
            f.overlap = 0.1;
            const Polylines lines = f.generate_paths(surface_of(area), solid_params());
            ASSERT_FALSE(lines.empty());
            // A few units of tolerance for the rotation's rounding.
            const ExPolygons inside = offset_to_expolygons(area, 5.f);
            // Whatever is left after cutting away the slightly grown surface would be a piece of
            // line outside it.
            EXPECT_TRUE(clip_diff_polylines(lines, inside).empty()) << angle;
        }
    }
}

// A polyline of one point has no length and is dropped, so three inputs give two paths in their
// original order. Fixed paths get the oriented class, which must also survive cloning.
TEST(PolylinesToPaths, DropsShortPolylinesAndOrientsFixedOnes) {
    ExtrusionEntitiesPtr out;
    Polylines lines{Polyline({{0, 0}, {10, 0}}), Polyline({{5, 5}}),
                    Polyline({{0, 0}, {0, 9}, {9, 9}})};
    append_polylines_as_paths(out, std::move(lines), ExtrusionRole::Ironing, 0.02, 0.4f, 0.05f,
                              false);
    // The input was handed over with std::move, and the function is expected to leave it empty.
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(out.size(), 2u);
    for (ExtrusionEntity* e : out) {
        EXPECT_NE(dynamic_cast<ExtrusionPathOriented*>(e), nullptr);
        EXPECT_FALSE(e->can_reverse());
        std::unique_ptr<ExtrusionEntity> copy(e->clone());
        EXPECT_FALSE(copy->can_reverse());
    }
    // The second path is the third input, since the single point between them was skipped.
    EXPECT_EQ(static_cast<ExtrusionPath*>(out[1])->polyline.points.size(), 3u);
    EXPECT_DOUBLE_EQ(static_cast<ExtrusionPath*>(out[0])->mm3_per_mm, 0.02);
    // The list holds raw pointers and does not delete them. Clearing it afterwards makes out[0]
    // the new path in the second half.
    for (ExtrusionEntity* e : out)
        delete e;
    out.clear();
    Polylines more{Polyline({{0, 0}, {1, 1}})};
    // With the last argument true, the result is a plain path that may be reversed, not the
    // oriented class.
    append_polylines_as_paths(out, std::move(more), ExtrusionRole::Ironing, 1, 1, 1, true);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0]->can_reverse());
    EXPECT_EQ(dynamic_cast<ExtrusionPathOriented*>(out[0]), nullptr);
    delete out[0];
}

} // namespace
} // namespace Plyvex
