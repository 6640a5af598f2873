// Pieces of the support toolpath stage: sheath fills, contact loops and the
// trimming of extrusions by thinner layers below them.

#include "engine/fill/Fill.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/support/layered/ContactLoops.hpp"
#include "engine/support/layered/ExtrudedSupportLayer.hpp"
#include "engine/support/layered/OverlapSplit.hpp"
#include "engine/support/layered/SupportFills.hpp"
#include "engine/support/layered/SupportGenParams.hpp"
#include "engine/support/layered/SupportToolpaths.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

namespace Plyvex::support_test {
namespace {

const Flow toolpath_flow(0.45f, 0.2f, Flow::spacing(0.45f, 0.2f), 0.4f, false);

// The functions under test append entities made with new to a plain pointer list, and splitting
// may swap entries in it. Whatever stands in the list at the end of the test is deleted here, so
// one list must have one owner and an entity must not be put in twice.
struct OwnedEntities {
    ExtrusionEntitiesPtr entities;
    ~OwnedEntities() {
        for (ExtrusionEntity* e : entities)
            delete e;
    }
};

TEST(SupportSheathFill, SheathLoopsAreSupportAroundInterfaceFill) {
    // A 10 mm square with a 4 mm hole.
    const Polygons area = {rect(0, 0, 10, 10).contour, [] {
                               // The hole has to wind against the outer contour. Left as rect
                               // makes it, the inner square would read as a second contour instead
                               // of an opening.
                               Polygon hole = rect(3, 3, 7, 7).contour;
                               std::reverse(hole.points.begin(), hole.points.end());
                               return hole;
                           }()};
    std::unique_ptr<Fill> filler = Fill::create_for_pattern(ipZigZag);
    filler->spacing = 0.5;
    filler->angle = 0;
    filler->bounding_box = BoundingBox(Point(-mm, -mm), Point(mm, mm));
    OwnedEntities out;
    fill_support_regions_with_sheath(out.entities, area, *filler, 0.5f,
                                     ExtrusionRole::SupportInterface, toolpath_flow, true, true,
                                     false);
    // One island kept in order: contour loop, hole loop, then the fill.
    ASSERT_EQ(out.entities.size(), 1u);
    ASSERT_TRUE(out.entities[0]->is_collection());
    const auto& island = static_cast<const ExtrusionEntityCollection&>(*out.entities[0]);
    EXPECT_TRUE(island.no_sort);
    // Two outlines give two loops, so a third entity is needed to prove that fill lines follow
    // them. Without this check the role loop could pass on sheath loops alone.
    ASSERT_GT(island.entities.size(), 2u);
    for (size_t i = 0; i < island.entities.size(); ++i)
        EXPECT_EQ(island.entities[i]->role(),
                  i < 2 ? ExtrusionRole::Support : ExtrusionRole::SupportInterface)
            << i;
    // Loops stop 15 % of the spacing short of their start.
    const auto& loop = static_cast<const ExtrusionPath&>(*island.entities[0]);
    // Straight distance between the open ends of the contour loop. The spacing is in mm and
    // coordinates are in millionths of a mm, hence the division by 1e-6; the cast drops the
    // fraction, and the tolerance of 2 units covers rounding of the end points.
    const double gap = distance(loop.polyline.points.front(), loop.polyline.points.back());
    EXPECT_NEAR(gap, 0.15 * double(int64_t(toolpath_flow.spacing() / 1e-6)), 2.);
}

// A strip 0.01 mm high cannot hold lines spaced 0.5 mm apart. An exception leaving the call would
// fail the test just as a stray line would, so the region has to be passed over quietly.
TEST(SupportSheathFill, UnfillableRegionsGiveNoLinesAndNoError) {
    std::unique_ptr<Fill> filler = Fill::create_for_pattern(ipZigZag);
    filler->spacing = 0.5;
    filler->angle = 0;
    OwnedEntities out;
    // Far thinner than a line.
    fill_support_regions(out.entities, {rect(0, 0, 10, 0.01)}, *filler, 0.5f,
                         ExtrusionRole::Support, toolpath_flow);
    EXPECT_TRUE(out.entities.empty());
}

// A base layer with lines on it and thinner layers reaching into its height. The storage must
// stand before the reference to the base layer, since members are initialised in order, and its
// layers must keep their addresses while more are allocated.
struct SplitScene {
    SupportGenLayerStorage storage;
    SupportGenLayer& base = storage.allocate_unguarded(SupportGenLayerType::Base);
    OwnedEntities out;

    // The base layer spans 0.8 to 1.0 mm. A layer below whose top lies between these two heights
    // takes away part of the room for its lines.
    SplitScene() {
        base.print_z = 1.0;
        base.height = 0.2;
    }
    // Adds a layer 0.1 mm high with its top at print_z. With 0.9 it fills 0.8 to 0.9 mm and leaves
    // 1.0 - 0.9 = 0.1 mm for a base line above it. The storage keeps ownership; the pointer is
    // only for the list of overlapping layers.
    SupportGenLayer* below(double print_z, const Polygons& area) {
        SupportGenLayer& layer = storage.allocate_unguarded(SupportGenLayerType::TopContact);
        layer.print_z = print_z;
        layer.height = 0.1;
        layer.polygons = area;
        return &layer;
    }
    // Adds a level line at y = 5 mm, halfway up the 10 mm high test areas, so that only the x
    // range decides where it is cut. The list in out takes ownership.
    void line(double x0, double x1) {
        auto* path = new ExtrusionPath(ExtrusionRole::Support);
        path->polyline =
            Polyline(Points{Point(int32_t(x0 * mm), 5 * mm), Point(int32_t(x1 * mm), 5 * mm)});
        path->width = 0.45f;
        path->height = 0.2f;
        // The full-height volume has to be set, as the splitting test compares the volume of a
        // thinned piece with that of an untouched one.
        path->mm3_per_mm = toolpath_flow.mm3_per_mm();
        out.entities.push_back(path);
    }
};

// Tree base areas: one loop per outline, each starting with an anchor that
// runs into the island; large islands get a second loop in a collection.
TEST(TreeBaseToolpaths, AnchoredLoopsAndASecondLoopInLargeIslands) {
    SupportStack stack;
    stack.build_layers({{rect(0, 0, 10, 10)}, {rect(0, 0, 10, 10)}});
    SupportGenParams params(*stack.object, SupportGenVariant::Tree);
    Polygon hole = rect(3, 3, 7, 7).contour;
    std::reverse(hole.points.begin(), hole.points.end());
    const Polygons area = {rect(0, 0, 10, 10).contour, hole};
    // The margin shrinks the square and widens the hole, so a point must keep that distance from
    // both. With 0.5 the hole test covers 2.5 to 7.5 mm: (1, 5) passes, (2.6, 5) is too near the
    // hole and (0.3, 5) too near the outer edge.
    const auto inside_material = [](const Point& p, double margin) {
        const double x = p.x / double(mm), y = p.y / double(mm);
        const bool in_square = x > margin && x < 10 - margin && y > margin && y < 10 - margin;
        const bool in_hole = x > 3 - margin && x < 7 + margin && y > 3 - margin && y < 7 + margin;
        return in_square && !in_hole;
    };

    // Zero gives single loops although the island measures 100 - 16 = 84 mm2. The two entities are
    // then one loop for the contour and one for the hole.
    params.double_wall_branch_area = 0;
    OwnedEntities small;
    tree_base_toolpaths(small.entities, area, toolpath_flow, params);
    ASSERT_EQ(small.entities.size(), 2u);
    for (const ExtrusionEntity* entity : small.entities) {
        ASSERT_FALSE(entity->is_collection());
        EXPECT_EQ(entity->role(), ExtrusionRole::Support);
        // The anchor is at the start of the path. Printing the path backwards would lay it last,
        // so reversing must stay forbidden.
        EXPECT_FALSE(entity->can_reverse());
        const Polyline& line = static_cast<const ExtrusionPath*>(entity)->polyline;
        // The anchor starts a line width or so inside the loop's outline.
        EXPECT_TRUE(inside_material(line.points.front(), 0.5))
            << line.points.front().x << "," << line.points.front().y;
    }

    // In squared coordinate units the same 84 mm2 island measures 8.4e13, well above this value,
    // and now gets its second loops.
    params.double_wall_branch_area = 1e12;
    OwnedEntities large;
    tree_base_toolpaths(large.entities, area, toolpath_flow, params);
    ASSERT_EQ(large.entities.size(), 1u);
    ASSERT_TRUE(large.entities[0]->is_collection());
    const auto& walls = static_cast<const ExtrusionEntityCollection&>(*large.entities[0]);
    EXPECT_TRUE(walls.no_sort);
    // Two outlines with two loops each, all in one collection whose order is fixed.
    EXPECT_EQ(walls.entities.size(), 4u);
}

// The hole spans 1 to 5 mm by 4 to 6 mm. Shrinking moves the left contour edge to x = 1.5 and
// grows the hole to -0.5 to 6.5 by 2.5 to 7.5, so the hole breaks through that edge.
TEST(TreeBaseToolpaths, ShrunkOutlinesKnowTheirContour) {
    ExPolygon region = rect(0, 0, 10, 10);
    Polygon hole = rect(1, 4, 5, 6).contour;
    std::reverse(hole.points.begin(), hole.points.end());
    region.holes.push_back(hole);
    // Shrunk by 1.5 mm the grown hole cuts the contour: points of both and
    // the cut points.
    std::vector<int32_t> seen;
    for (const IndexedOutline& path : shrink_with_contour_index(region, 1.5f * mm))
        for (const IndexedOutlinePoint& p : path)
            seen.push_back(p.index);
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    // Index 0 is the contour, 1 the hole, and -1 marks points belonging to neither, made where the
    // two cross. Sorting and removing repeats first makes the check independent of point order and
    // count.
    EXPECT_EQ(seen, (std::vector<int32_t>{-1, 0, 1}));
    // A 2 mm square has only 1 mm from edge to centre, so shrinking by 1.5 mm leaves no path at
    // all.
    EXPECT_TRUE(shrink_with_contour_index(rect(0, 0, 2, 2), 1.5f * mm).empty());
}

// The line from 0 to 10 mm crosses a layer lying under 4 to 6 mm. It should become three pieces, 0
// to 4, 4 to 6 and 6 to 10, with only the middle one thinned.
TEST(OverlapSplit, PiecesAboveThinnerLayersGetTheHeightLeft) {
    SplitScene scene;
    scene.line(0, 10);
    const SupportGenLayerPtrs overlapping = {scene.below(0.9, rect_polygons(4, 0, 6, 10))};
    split_extrusions_by_overlaps(scene.out.entities, scene.base, overlapping);
    ASSERT_EQ(scene.out.entities.size(), 1u);
    // Splitting replaces the plain path by another type, so the cast has to be a checked one
    // before the pieces are read.
    const auto* multi = dynamic_cast<const ExtrusionMultiPath*>(scene.out.entities[0]);
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->paths.size(), 3u);
    EXPECT_FLOAT_EQ(multi->paths[0].height, 0.2f);
    // The height left comes from subtracting layer heights, which need not give exactly 0.1f. The
    // untouched pieces keep their value and can be compared more tightly.
    EXPECT_NEAR(multi->paths[1].height, 0.1f, 1e-6);
    EXPECT_FLOAT_EQ(multi->paths[2].height, 0.2f);
    EXPECT_LT(multi->paths[1].mm3_per_mm, multi->paths[0].mm3_per_mm);
    // One continuous chain from 0 to 10 mm.
    EXPECT_EQ(multi->paths[0].polyline.points.front(), Point(0, 5 * mm));
    EXPECT_EQ(multi->paths[2].polyline.points.back(), Point(10 * mm, 5 * mm));
    EXPECT_EQ(multi->paths[0].polyline.points.back(), multi->paths[1].polyline.points.front());
}

// Both layers cover 4 to 6 mm and the line runs from 4.5 to 5.5, wholly above them. The tops at
// 0.85 and 0.9 would leave 0.15 and 0.1 mm; the smaller height must win. With a single piece there
// is nothing to chain, so a plain path is expected.
TEST(OverlapSplit, TheHigherOfTwoLayersWinsAndWholePathsStayOne) {
    SplitScene scene;
    scene.line(4.5, 5.5);
    const SupportGenLayerPtrs overlapping = {scene.below(0.85, rect_polygons(4, 0, 6, 10)),
                                             scene.below(0.9, rect_polygons(4, 0, 6, 10))};
    split_extrusions_by_overlaps(scene.out.entities, scene.base, overlapping);
    ASSERT_EQ(scene.out.entities.size(), 1u);
    const auto* path = dynamic_cast<const ExtrusionPath*>(scene.out.entities[0]);
    ASSERT_NE(path, nullptr);
    EXPECT_NEAR(path->height, 0.1f, 1e-6);
}

// Same line and layer as in the three-piece case, but with a collection put first in the list.
// Both entries are expected to stay, the collection by its very pointer and the line at its full
// 0.2 mm.
TEST(OverlapSplit, CollectionsAreLeftWhole) {
    SplitScene scene;
    auto* kept = new ExtrusionEntityCollection();
    kept->no_sort = true;
    scene.out.entities.push_back(kept);
    scene.line(0, 10);
    const SupportGenLayerPtrs overlapping = {scene.below(0.9, rect_polygons(4, 0, 6, 10))};
    split_extrusions_by_overlaps(scene.out.entities, scene.base, overlapping);
    ASSERT_EQ(scene.out.entities.size(), 2u);
    EXPECT_EQ(scene.out.entities[0], kept);
    EXPECT_FLOAT_EQ(static_cast<const ExtrusionPath*>(scene.out.entities[1])->height, 0.2f);
}

TEST(ContactLoops, LoopsUnderTheOverhangLeaveTheRestToTheFill) {
    SupportGenLayerStorage storage;
    SupportGenLayer& contact = storage.allocate_unguarded(SupportGenLayerType::TopContact);
    contact.print_z = 1.0;
    contact.height = 0.2;
    contact.polygons = rect_polygons(0, 0, 20, 20);
    contact.overhang_area = std::make_unique<Polygons>(rect_polygons(0, 0, 20, 20));
    ExtrudedSupportLayer slot;
    slot.layer = &contact;

    // With no loops asked for, the slot and the overhang must stay untouched. The second maker
    // below works on the same slot and contact, so it depends on this call having used up nothing.
    ContactLoopMaker(0, toolpath_flow, 1200000.f).make_loops(slot, toolpath_flow);
    EXPECT_TRUE(slot.extrusions.empty());
    EXPECT_FALSE(slot.override_polygons);
    ASSERT_TRUE(contact.overhang_area);
    EXPECT_FALSE(contact.overhang_area->empty());

    const ContactLoopMaker maker(1, toolpath_flow, 1200000.f);
    maker.make_loops(slot, toolpath_flow);
    ASSERT_FALSE(slot.extrusions.empty());
    for (const ExtrusionEntity* e : slot.extrusions)
        EXPECT_EQ(e->role(), ExtrusionRole::SupportInterface);
    // Making loops uses up the overhang: the polygons are emptied while the pointer stays set.
    EXPECT_TRUE(contact.overhang_area->empty());
    ASSERT_TRUE(slot.override_polygons);
    // The contact measures 20 x 20 = 400 mm2. What the loop covers is taken out, and the rest goes
    // to the fill through override_polygons, leaving the contact's own polygons out of it.
    EXPECT_LT(area_mm2(*slot.override_polygons), 400.);
    EXPECT_GT(area_mm2(*slot.override_polygons), 300.);
    // One loop half a line inside the contact, its corners cut by the circles
    // there: a little shorter than the shrunk outline.
    ASSERT_EQ(slot.extrusions.size(), 1u);
    const auto& loop = static_cast<const ExtrusionPath&>(*slot.extrusions[0]);
    // Half a 0.45 mm line inside each edge leaves sides of 20 - 0.45 = 19.55 mm, 78.2 mm around.
    // Cut corners must make the loop shorter than that, yet longer than 72 mm.
    EXPECT_LT(loop.polyline.total_length(), 4. * 19.55 * mm);
    EXPECT_GT(loop.polyline.total_length(), 4. * 18. * mm);
    for (const Point& p : loop.polyline.points)
        EXPECT_FALSE(p == Point(225000, 225000)) << "a corner was left uncut";
}

// Loops are asked for, but the contact has no overhang area. Unlike the case of zero loops,
// override_polygons is still set, and it holds the whole 400 mm2 so that the fill covers the full
// contact.
TEST(ContactLoops, WithoutOverhangNoLoops) {
    SupportGenLayerStorage storage;
    SupportGenLayer& contact = storage.allocate_unguarded(SupportGenLayerType::TopContact);
    contact.height = 0.2;
    contact.polygons = rect_polygons(0, 0, 20, 20);
    ExtrudedSupportLayer slot;
    slot.layer = &contact;
    ContactLoopMaker(1, toolpath_flow, 1200000.f).make_loops(slot, toolpath_flow);
    EXPECT_TRUE(slot.extrusions.empty());
    ASSERT_TRUE(slot.override_polygons);
    EXPECT_NEAR(area_mm2(*slot.override_polygons), 400., 1e-6);
}

// The choice is between the given angle and the one 90 degrees on, whichever lies more nearly
// across the bridge. Angles go in and come out in radians; the checks turn them into degrees, with
// a tolerance for float rounding.
TEST(ContactAngle, TurnsAcrossTheBridgeAbove) {
    const auto degrees = [](double d) { return d * std::numbers::pi / 180.; };
    const auto in_degrees = [](float r) { return double(r) * 180. / std::numbers::pi; };
    // 45 degrees under a bridge at 45 degrees: 135 crosses it.
    EXPECT_NEAR(in_degrees(contact_angle_across_bridge(float(degrees(45)), degrees(45))), 135.,
                1e-4);
    // Already across: kept.
    EXPECT_NEAR(in_degrees(contact_angle_across_bridge(float(degrees(90)), 0.)), 90., 1e-4);
    // 0 under a bridge at 45 degrees: 0 and 90 cross it alike, the first stays.
    EXPECT_NEAR(in_degrees(contact_angle_across_bridge(0.f, degrees(45))), 0., 1e-4);
}

} // namespace
} // namespace Plyvex::support_test
