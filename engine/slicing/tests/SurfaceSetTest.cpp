/*
 * Builds surfaces and sets of them, runs selection, removal, grouping, appending and conversion on
 * them, and compares what comes out. Most cases start from set_of, which lays out one square per
 * requested type at x = 0, 100, 200 and so on. The xs overloads turn the result back into those x
 * values, so a single list of numbers shows both which surfaces came through and in what order.
 * The append and conversion cases also cover the free functions that work on plain surface lists
 * and on lists of pointers.
 */
#include "engine/slicing/SurfaceSet.hpp"

#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/slicing/SurfaceLists.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Plyvex {
namespace {

using test::clockwise;
using test::rectangle;

// Spans x to x + size across and 0 to size upwards, so x alone identifies the square.
ExPolygon square_at(int32_t x, int32_t size = 10) {
    return ExPolygon(rectangle(x, 0, x + size, size));
}

// A set whose surfaces are told apart by the x of their squares.
SurfaceSet set_of(std::initializer_list<SurfaceType> types) {
    SurfaceSet set;
    int32_t x = 0;
    for (SurfaceType t : types) {
        set.surfaces.emplace_back(t, square_at(x));
        // The step is wider than the default side of 10, so the squares never touch and the
        // surface at index i starts at i * 100.
        x += 100;
    }
    return set;
}

// Reads the first contour point, so it returns the square's x just as long as the contour starts
// at a left-hand corner; starting on the right would give x + 10. A surface with an empty contour
// must not be passed in.
std::vector<int32_t> xs(const Surfaces& surfaces) {
    std::vector<int32_t> out;
    for (const Surface& s : surfaces)
        out.push_back(s.expolygon.contour.points.front().x);
    return out;
}

// Follows the pointers into the owning list, which therefore has to be alive and not have been
// regrown since they were taken.
std::vector<int32_t> xs(const SurfacesPtr& surfaces) {
    std::vector<int32_t> out;
    for (const Surface* s : surfaces)
        out.push_back(s->expolygon.contour.points.front().x);
    return out;
}

// What a surface holds when it is given nothing but a type and an area; surfaces appended by type
// have to match it too.
void expect_defaults(const Surface& s) {
    EXPECT_EQ(s.thickness, -1);
    EXPECT_EQ(s.thickness_layers, 1);
    EXPECT_EQ(s.bridge_angle, -1);
    EXPECT_EQ(s.extra_perimeters, 0);
}

TEST(Surface, ConstructionFromTypeOrTemplate) {
    const ExPolygon holed(rectangle(0, 0, 100, 100), {clockwise(rectangle(40, 40, 60, 60))});
    const Surface plain(SurfaceType::Internal, holed);
    EXPECT_EQ(plain.surface_type, SurfaceType::Internal);
    EXPECT_EQ(plain.expolygon, holed);
    expect_defaults(plain);

    // Type, thickness, layers, angle and extra perimeters are all moved off the values a plain
    // surface gets, so a field that the template constructor failed to copy would show up below.
    Surface bridge(SurfaceType::BottomBridge, square_at(0));
    bridge.thickness = 0.6;
    bridge.thickness_layers = 3;
    bridge.bridge_angle = 1.25;
    bridge.extra_perimeters = 2;
    // The template's type wins even when the new area is no bridge at all.
    const Surface copy(bridge, holed);
    EXPECT_EQ(copy.surface_type, SurfaceType::BottomBridge);
    EXPECT_EQ(copy.expolygon, holed);
    EXPECT_EQ(copy.thickness, 0.6);
    EXPECT_EQ(copy.thickness_layers, 3);
    EXPECT_EQ(copy.bridge_angle, 1.25);
    EXPECT_EQ(copy.extra_perimeters, 2);
}

TEST(Surface, BridgeTypes) {
    for (int t = 0; t <= 7; ++t) {
        const auto type = SurfaceType(t);
        const bool bridge =
            type == SurfaceType::BottomBridge || type == SurfaceType::InternalBridge;
        EXPECT_EQ(Surface(type, ExPolygon()).is_bridge(), bridge) << t;
    }
}

TEST(SurfaceSet, SelectionsKeepSetOrder) {
    using enum SurfaceType;
    // The squares stand at 0, 100, 200, 300 and 400, so the two Internal ones are 100 and 300.
    SurfaceSet set = set_of({Top, Internal, Bottom, Internal, InternalSolid});
    EXPECT_EQ(xs(set.select_by_type(Internal)), (std::vector<int32_t>{100, 300}));
    // InternalSolid is requested first, yet Top at 0 leads the result: the order comes from the
    // set, not from the request.
    EXPECT_EQ(xs(set.select_by_types({InternalSolid, Top})), (std::vector<int32_t>{0, 400}));
    EXPECT_TRUE(set.select_by_types({}).empty());
    EXPECT_TRUE(set.select_by_type(InternalVoid).empty());
    // The pointers reach the set's own surfaces.
    set.select_by_type(Bottom).front()->bridge_angle = 2;
    EXPECT_EQ(set.surfaces[2].bridge_angle, 2);
    EXPECT_TRUE(SurfaceSet().select_by_type(Top).empty());
}

TEST(SurfaceSet, RemovalsKeepTheOrderOfWhatStays) {
    using enum SurfaceType;
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture anything and get
        // their set as the argument.
        void (*apply)(SurfaceSet&);
        std::vector<int32_t> left;
    };
    const Case cases[] = {
        {"keep two types",
         [](SurfaceSet& s) {
             s.keep_types({Internal, Top});
         },
         {0, 100, 300}},
        {"keep none listed", [](SurfaceSet& s) { s.keep_types({}); }, {}},
        {"remove one type", [](SurfaceSet& s) { s.remove_type(Internal); }, {0, 200, 400}},
        {"remove two types",
         [](SurfaceSet& s) {
             s.remove_types({Top, InternalSolid});
         },
         {100, 200, 300}},
        {"remove none listed", [](SurfaceSet& s) { s.remove_types({}); }, {0, 100, 200, 300, 400}},
    };
    for (const Case& c : cases) {
        // The calls change the set, so each case starts from a new one.
        SurfaceSet set = set_of({Top, Internal, Bottom, Internal, InternalSolid});
        c.apply(set);
        EXPECT_EQ(xs(set.surfaces), c.left) << c.name;
    }
}

TEST(SurfaceSet, GroupsByTypeThicknessLayersAndBridgeAngle) {
    using enum SurfaceType;
    // Four fields decide the grouping: type, thickness, thickness_layers and bridge_angle. The
    // edits below change one field at a time on surfaces that are all Top, so a split can be
    // traced to that field.
    SurfaceSet set = set_of({Top, Internal, Top, Top, Internal, Top, Top, Top});
    set.surfaces[2].extra_perimeters = 3;        // still with surface 0
    set.surfaces[3].thickness = 0.4;             // own group
    set.surfaces[5].thickness_layers = 2;        // own group
    // NaN compares unequal even to itself, so surfaces 6 and 7 can't share a group although both
    // hold one.
    set.surfaces[6].bridge_angle = std::nan(""); // never equal to anything
    set.surfaces[7].bridge_angle = std::nan("");
    const std::vector<SurfacesPtr> groups = set.group();
    std::vector<std::vector<int32_t>> got;
    for (const SurfacesPtr& g : groups)
        got.push_back(xs(g));
    // Groups stand in the order of their first members. Surface 2 joins surface 0 across the
    // Internal one between them, so members needn't be neighbours, and 100 and 400 pair up in the
    // same way.
    EXPECT_EQ(
        got, (std::vector<std::vector<int32_t>>{{0, 200}, {100, 400}, {300}, {500}, {600}, {700}}));
    EXPECT_TRUE(SurfaceSet().group().empty());
}

TEST(SurfaceSet, AppendsTakeTheTemplateAndEmptyTheSource) {
    SurfaceSet set = set_of({SurfaceType::InternalBridge});
    set.surfaces[0].bridge_angle = 0.5;
    set.surfaces[0].extra_perimeters = 1;
    ExPolygons regions{square_at(100), square_at(200)};
    // The template lives in the set that grows.
    set.append_expolygons(std::move(regions), set.surfaces[0]);
    EXPECT_TRUE(regions.empty());
    ASSERT_EQ(xs(set.surfaces), (std::vector<int32_t>{0, 100, 200}));
    // Growing from one surface to three may reallocate the storage that holds the template, so its
    // values must be secured before that; reading them through the old reference afterwards would
    // be undefined.
    for (const Surface& s : set.surfaces) {
        EXPECT_EQ(s.surface_type, SurfaceType::InternalBridge);
        EXPECT_EQ(s.bridge_angle, 0.5);
        EXPECT_EQ(s.extra_perimeters, 1);
    }

    // A const source can't be emptied, so this call has to copy the areas, whereas the one above
    // takes them over and leaves its list empty.
    const ExPolygons kept{square_at(300)};
    append_expolygons_like(set.surfaces, kept, set.surfaces[1]);
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(set.surfaces.back().bridge_angle, 0.5);
    EXPECT_EQ(set.surfaces.back().expolygon, kept[0]);

    Surfaces plain;
    surfaces_append(plain, kept, SurfaceType::Top);
    ExPolygons moved{square_at(400), square_at(500)};
    surfaces_append_moved(plain, std::move(moved), SurfaceType::Bottom);
    EXPECT_TRUE(moved.empty());
    ASSERT_EQ(xs(plain), (std::vector<int32_t>{300, 400, 500}));
    EXPECT_EQ(plain[0].surface_type, SurfaceType::Top);
    EXPECT_EQ(plain[2].surface_type, SurfaceType::Bottom);
    for (const Surface& s : plain)
        expect_defaults(s);
    surfaces_clear(plain);
    EXPECT_TRUE(plain.empty());
}

TEST(SurfaceSet, ConversionsAndBoundingBox) {
    const ExPolygon holed(rectangle(0, 0, 100, 100), {clockwise(rectangle(40, 40, 60, 60))});
    SurfaceSet set;
    set.surfaces.emplace_back(SurfaceType::Top, holed);
    set.surfaces.emplace_back(SurfaceType::Internal, square_at(-50, 20));
    EXPECT_EQ(set.to_expolygons(), (ExPolygons{holed, square_at(-50, 20)}));

    // Holes follow their own contour as separate polygons, so two surfaces give three outlines.
    const Polygons outlines{holed.contour, holed.holes[0], square_at(-50, 20).contour};
    EXPECT_EQ(surfaces_to_polygons(set.surfaces), outlines);
    // Listed against the set's order, to show that the results follow the pointers.
    const SurfacesPtr pointers{&set.surfaces[1], &set.surfaces[0]};
    EXPECT_EQ(surface_pointers_to_polygons(pointers),
              (Polygons{square_at(-50, 20).contour, holed.contour, holed.holes[0]}));
    EXPECT_EQ(surface_pointers_to_expolygons(pointers), (ExPolygons{square_at(-50, 20), holed}));

    const BoundingBox box = surfaces_bounding_box(set);
    EXPECT_TRUE(box.defined);
    // The left edge comes from the small square, which spans -50 to -30, and the other three
    // limits fit the large one.
    EXPECT_EQ(box.min, Point(-50, 0));
    EXPECT_EQ(box.max, Point(100, 100));
    EXPECT_FALSE(surfaces_bounding_box(SurfaceSet()).defined);
}

} // namespace
} // namespace Plyvex
