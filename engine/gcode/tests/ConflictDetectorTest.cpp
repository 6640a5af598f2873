/*
 * Tests the search for extrusions of different owners that cross, from the whole check down to its
 * parts. Helpers build print objects whose walls are 10 mm squares at chosen positions, so each
 * expected crossing can be worked out from the coordinates. The first tests run
 * find_conflict_between_objects on such objects, with or without a wipe tower footprint, and read
 * the report. The later ones take the steps singly: tower paths, the crossing rule for two
 * segments, the grid walk, the grouping of layers by height and the collecting of paths. The last
 * test reaches the detector through run_path_conflict_check.
 */
#include "engine/gcode/EngineStages.hpp"
#include "engine/gcode/ToolpathConflictDetector.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/print/PathConflictCheck.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"

#include <gtest/gtest.h>

namespace Plyvex::export_test {
namespace {

using namespace ToolpathConflictDetector;

// Scaled coordinates hold 1,000,000 units per millimetre, so 0.5 mm becomes 500000. The cast to
// int32_t drops fractions of a unit and limits the tests to about 2147 mm either side of the
// origin.
Point conflict_mm(double x, double y) {
    return Point(int32_t(x * 1e6), int32_t(y * 1e6));
}

ExtrusionPath conflict_path(ExtrusionRole role, const Points& points) {
    ExtrusionPath path(role);
    path.polyline.points = points;
    path.width = 0.4f;
    path.height = 0.2f;
    path.mm3_per_mm = 0.05;
    return path;
}

// A closed 10 mm square in object coordinates.
Points conflict_square() {
    return {conflict_mm(0, 0), conflict_mm(10, 0), conflict_mm(10, 10), conflict_mm(0, 10),
            conflict_mm(0, 0)};
}

void conflict_add_walls(Layer* layer, const Points& points,
                        ExtrusionRole role = ExtrusionRole::OuterWall) {
    ExtrusionPath path = conflict_path(role, points);
    // Adds a region of its own to the layer, so calling this for a layer that already has walls
    // adds to them and does not replace them.
    layer->add_region(nullptr)->perimeters.append_moved(path);
}

void conflict_add_support(SupportLayer* layer, const Points& points) {
    ExtrusionPath path = conflict_path(ExtrusionRole::Support, points);
    layer->support_fills.append_moved(path);
}

// A print object made from a named model object (its 10 mm cube placed at
// (x, y) mm), with one layer per height and optional support layers.
PrintObject* conflict_object(TestPrint& print, const std::string& name, double x, double y,
                             const std::vector<double>& heights,
                             const std::vector<double>& support_heights = {}) {
    ModelObject* model_object = print.model().add_object();
    model_object->name = name;
    model_object->add_volume(TriangleMesh(test::cube(10, Vec3f(5, 5, 5))));
    ModelInstance* instance = model_object->add_instance();
    instance->transformation.set_offset(Vec3d(x, y, 0));
    // The object goes into print.objects() as a raw pointer and the tests do not delete it. Its
    // one instance points at the model instance above, which therefore has to exist first.
    auto* object = new PrintObject(&print, model_object, Transform3d::Identity(),
                                   {{nullptr, instance, conflict_mm(x, y)}});
    print.objects().push_back(object);
    // Paths are drawn relative to the shift, whatever the mesh's centre.
    object->instances()[0].shift = conflict_mm(x, y);
    TestPrint::add_test_layers(*object, heights, support_heights);
    return object;
}

// An object with two 0.2 mm layers at (x, y) mm; every layer is walled with
// the square unless `walls` says otherwise.
PrintObject* conflict_box(TestPrint& print, const std::string& name, double x, double y,
                          std::vector<bool> walls = {true, true}) {
    PrintObject* object = conflict_object(print, name, x, y, {0.2, 0.4});
    // The loop runs over `walls`, so the list may have at most two entries, one for each layer. An
    // unwalled layer still gets a 1 mm line some 50 mm off: for a box at (25, 25) it runs from
    // (-25, -25) to (-24, -25), clear of the other squares but keeping the layer filled.
    for (size_t i = 0; i < walls.size(); ++i)
        conflict_add_walls(object->layers()[i],
                           walls[i] ? conflict_square()
                                    : Points{conflict_mm(-50, -50), conflict_mm(-49, -50)});
    return object;
}

TEST(ConflictDetector, CrossingWallsNameBothObjectsTheHeightAndTheLayer) {
    TestPrint print;
    // The first layers keep apart; the second ones cross at (25, 30).
    PrintObject* first = conflict_box(print, "left", 20, 20);
    PrintObject* second = conflict_box(print, "right", 25, 25, {false, true});

    // The squares cover 20 to 30 and 25 to 35 on both axes, so their outlines cross at (30, 25)
    // and (25, 30). The right box has no square on its first layer, which leaves the crossing to
    // the group that starts at 0.2 mm.
    const auto report = find_conflict_between_objects({first, second}, nullptr);
    ASSERT_TRUE(report);
    // The later segment of the crossing names its owner first.
    EXPECT_EQ(report->first_name, "right");
    EXPECT_EQ(report->first_object, second);
    EXPECT_EQ(report->second_name, "left");
    EXPECT_EQ(report->second_object, first);
    // The height is a float widened to double, so it equals double(0.2f) exactly but not the
    // literal 0.2.
    EXPECT_EQ(report->height, double(0.2f));
    // The layer whose top is the group's bottom.
    EXPECT_EQ(report->layer, 0);
    EXPECT_EQ(report->second_model_object_id, first->model_object()->id());

    // Crossing in the first group: height 0, which no layer tops.
    PrintObject* low = conflict_box(print, "low", 25, 25);
    const auto at_bottom = find_conflict_between_objects({first, low}, nullptr);
    ASSERT_TRUE(at_bottom);
    EXPECT_EQ(at_bottom->height, 0.0);
    EXPECT_EQ(at_bottom->layer, -1);
}

TEST(ConflictDetector, PartiesThatKeepClearReportNothing) {
    TestPrint print;
    PrintObject* left = conflict_box(print, "left", 20, 20);
    PrintObject* apart = conflict_box(print, "apart", 40, 20);
    PrintObject* touching = conflict_box(print, "touching", 30, 20);
    PrintObject* hollow = conflict_object(print, "hollow", 25, 25, {});
    PrintObject* unplaced = conflict_box(print, "unplaced", 25, 25);
    unplaced->instances().clear();
    // Only the first instance prints for the check.
    PrintObject* copies = conflict_box(print, "copies", 40, 40);
    copies->instances().push_back(copies->instances()[0]);
    copies->instances()[1].shift = conflict_mm(25, 25);
    // A move that deposits nothing crosses freely.
    PrintObject* travel = conflict_object(print, "travel", 25, 25, {0.2});
    ExtrusionPath move = conflict_path(ExtrusionRole::OuterWall, conflict_square());
    move.no_extrusion = true;
    travel->layers()[0]->add_region(nullptr)->perimeters.append_moved(move);

    // The hollow, unplaced and travelling objects and the second copy all sit at (25, 25), where a
    // printed square would cross the left box. Only what each of them lacks keeps the result
    // empty. The touching box shares the edge x = 30, where segments overlap in parallel or meet
    // at their ends, and neither counts as a crossing.
    const std::vector<std::pair<std::string, PrintObjectPtrs>> cases = {
        {"no objects", {}},
        {"one object", {left}},
        {"side by side", {left, apart}},
        {"sharing an edge", {left, touching}},
        {"without layers", {left, hollow}},
        {"without instances", {left, unplaced}},
        {"second instance", {left, copies}},
        {"not extruding", {left, travel}},
    };
    for (const auto& [name, objects] : cases)
        EXPECT_FALSE(find_conflict_between_objects(objects, nullptr)) << name;
}

TEST(ConflictDetector, SupportCrossesOtherObjectsOnly) {
    TestPrint print;
    // Both objects stand at (20, 20), and the supported one has no walls yet. Its support line
    // runs from x = 15 to 35 at y = 25 and so cuts the other square's sides at x = 20 and x = 30.
    PrintObject* walls = conflict_box(print, "walls", 20, 20);
    PrintObject* supported = conflict_object(print, "supported", 20, 20, {0.2}, {0.2});
    // A support line across the middle of the other object's square.
    conflict_add_support(supported->support_layers()[0], {conflict_mm(-5, 5), conflict_mm(15, 5)});

    const auto report = find_conflict_between_objects({walls, supported}, nullptr);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->first_name, "supported");
    EXPECT_EQ(report->second_name, "walls");

    // The same line against the object's own walls, beside a third object.
    conflict_add_walls(supported->layers()[0], conflict_square());
    // A single object reports nothing in any case, so a second party is needed to show that the
    // shared owner is what prevents the conflict. At x = 60 it lies well beyond the end of the
    // support line at x = 35.
    PrintObject* far = conflict_box(print, "far", 60, 20);
    EXPECT_FALSE(find_conflict_between_objects({supported, far}, nullptr));
}

TEST(ConflictDetector, WipeTowerIsNamedFirst) {
    TestPrint print;
    PrintObject* object = conflict_box(print, "box", 20, 20);
    WipeTowerFootprint tower;
    // Position and size are in millimetres, but the plate origin is in scaled units, so 10e6 means
    // 10 mm. The tower covers 5 to 15 on both axes and moves to 15 to 25, where its outline
    // crosses the box at (25, 20) and (20, 25).
    tower.position_x = 5;
    tower.position_y = 5;
    tower.width = 10;
    tower.depth = 10;
    tower.height = 0.4f;
    tower.layer_height = 0.2f;
    // The plate origin moves the tower onto the box's corner.
    tower.plate_origin_x = 10e6;
    tower.plate_origin_y = 10e6;

    const auto report = find_conflict_between_objects({object}, &tower);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->first_name, "WipeTower");
    // The tower has no PrintObject, so a null owner stands for it and the name alone identifies it
    // in the report.
    EXPECT_EQ(report->first_object, nullptr);
    EXPECT_EQ(report->second_name, "box");
    EXPECT_EQ(report->second_object, object);

    // Without the plate origin the tower keeps 5 mm clear; only a wider brim
    // (on its first layer) reaches the box.
    WipeTowerFootprint apart = tower;
    apart.plate_origin_x = apart.plate_origin_y = 0;
    // The box starts at 20 and the tower ends at 15. A 3 mm brim reaches 18 and stays clear; the 6
    // mm brim below reaches 21 and crosses the box's outline near its corner.
    apart.brim_width = 3;
    EXPECT_FALSE(find_conflict_between_objects({object}, &apart));
    apart.brim_width = 6;
    const auto brim = find_conflict_between_objects({object}, &apart);
    ASSERT_TRUE(brim);
    EXPECT_EQ(brim->height, 0.0);

    // A tower with no height or no layer height has no paths (and never hangs).
    WipeTowerFootprint flat = tower;
    flat.height = 0;
    EXPECT_FALSE(find_conflict_between_objects({object}, &flat));
    WipeTowerFootprint unlayered = tower;
    unlayered.layer_height = 0;
    EXPECT_FALSE(find_conflict_between_objects({object}, &unlayered));
}

TEST(ConflictDetector, WipeTowerLayersAndBrim) {
    WipeTowerFootprint tower;
    tower.position_x = 1.5f;
    tower.position_y = 2;
    tower.width = 3;
    tower.depth = 4;
    tower.height = 0.5f;
    tower.layer_height = 0.2f;
    tower.brim_width = 1;
    const std::vector<ExtrusionPaths> layers = wipe_tower_paths(tower);
    // 0.5 mm at 0.2 mm per layer is 2.5 layers, rounded up to 3. Only the first carries a second
    // path, the brim.
    ASSERT_EQ(layers.size(), 3u);
    ASSERT_EQ(layers[0].size(), 2u);
    EXPECT_EQ(layers[1].size(), 1u);
    EXPECT_EQ(layers[0][0].role(), ExtrusionRole::PrimeTower);
    EXPECT_EQ(layers[0][0].polyline.points,
              (Points{conflict_mm(1.5, 2), conflict_mm(4.5, 2), conflict_mm(4.5, 6),
                      conflict_mm(1.5, 6), conflict_mm(1.5, 2)}));
    EXPECT_EQ(layers[0][1].role(), ExtrusionRole::Brim);
    // The brim outline is the tower's rectangle grown by the brim width on each side: (1.5, 2) to
    // (4.5, 6) becomes (0.5, 1) to (5.5, 7). Point 2 is the corner opposite the first.
    EXPECT_EQ(layers[0][1].polyline.points.front(), conflict_mm(0.5, 1));
    EXPECT_EQ(layers[0][1].polyline.points[2], conflict_mm(5.5, 7));
    // The last layer keeps the full layer height and is not cut to the remaining 0.1 mm.
    EXPECT_FLOAT_EQ(layers[2][0].height, 0.2f);
}

TEST(ConflictDetector, SegmentCrossings) {
    // These addresses only tell the owners apart. No object lies behind them, so code reached from
    // here must compare them and never dereference them.
    const ConflictOwner a = reinterpret_cast<const PrintObject*>(0x10);
    const ConflictOwner b = reinterpret_cast<const PrintObject*>(0x20);
    const auto segment = [](ConflictOwner owner, ExtrusionRole role, Point p, Point q) {
        return TaggedSegment{Line(p, q), owner, role};
    };
    const ExtrusionRole wall = ExtrusionRole::OuterWall;
    const ExtrusionRole support = ExtrusionRole::Support;
    struct Case {
        const char* name;
        TaggedSegment first, second;
        bool conflict;
    };
    // A crossing too near an end of either segment is ignored: at x = 1.995 it lies 0.005 mm from
    // the end at 2, at x = 1.98 it lies 0.02 mm away and counts. Two support roles need far more
    // room. The 20 mm diagonals cross about 14 mm from their ends and pass, while the 300 mm lines
    // cross 150 mm from theirs and conflict. Support against a wall gets no such allowance, as the
    // last case shows with the same diagonals.
    const std::vector<Case> cases = {
        {"crossing", segment(a, wall, conflict_mm(0, 0), conflict_mm(2, 2)),
         segment(b, wall, conflict_mm(0, 2), conflict_mm(2, 0)), true},
        {"same owner", segment(a, wall, conflict_mm(0, 0), conflict_mm(2, 2)),
         segment(a, support, conflict_mm(0, 2), conflict_mm(2, 0)), false},
        {"meeting at an end", segment(a, wall, conflict_mm(0, 0), conflict_mm(2, 2)),
         segment(b, wall, conflict_mm(1, 1), conflict_mm(2, 0)), false},
        {"within 0.01 mm of an end", segment(a, wall, conflict_mm(0, 0), conflict_mm(2, 0)),
         segment(b, wall, conflict_mm(1.995, -1), conflict_mm(1.995, 1)), false},
        {"0.02 mm from an end", segment(a, wall, conflict_mm(0, 0), conflict_mm(2, 0)),
         segment(b, wall, conflict_mm(1.98, -1), conflict_mm(1.98, 1)), true},
        {"parallel overlap", segment(a, wall, conflict_mm(0, 0), conflict_mm(2, 0)),
         segment(b, wall, conflict_mm(1, 0), conflict_mm(3, 0)), false},
        {"support on support", segment(a, support, conflict_mm(0, 0), conflict_mm(20, 20)),
         segment(b, ExtrusionRole::SupportInterface, conflict_mm(0, 20), conflict_mm(20, 0)),
         false},
        {"long support on support", segment(a, support, conflict_mm(0, 0), conflict_mm(300, 0)),
         segment(b, ExtrusionRole::SupportTransition, conflict_mm(150, -150),
                 conflict_mm(150, 150)),
         true},
        {"support on walls", segment(a, support, conflict_mm(0, 0), conflict_mm(20, 20)),
         segment(b, wall, conflict_mm(0, 20), conflict_mm(20, 0)), true},
    };
    for (const Case& c : cases) {
        const auto found = segment_conflict(c.first, c.second);
        EXPECT_EQ(found.has_value(), c.conflict) << c.name;
        // The owners come back in argument order. The guard matters because reading an empty
        // optional is undefined.
        if (found) {
            EXPECT_EQ(*found, std::make_pair(c.first.owner, c.second.owner)) << c.name;
        }
    }
}

TEST(ConflictDetector, GridWalkVisitsEveryCellOnTheWay) {
    using Cells = std::vector<std::pair<int64_t, int64_t>>;
    struct Case {
        const char* name;
        Line segment;
        Cells cells;
    };
    // Cells are 1 mm wide here and are listed in walking order from the segment's first point. The
    // shallow diagonal is at y = 0.75 when it passes x = 1 and reaches y = 1 at x = 1.5, so it
    // enters (1, 0) before (1, 1). Below zero the index rounds down: -1.5 lies in cell -2 and -0.5
    // in cell -1, whereas truncation would put -0.5 in cell 0.
    const std::vector<Case> cases = {
        {"inside one cell", Line(conflict_mm(0.2, 0.2), conflict_mm(0.8, 0.5)), {{0, 0}}},
        {"along x", Line(conflict_mm(0.5, 0.5), conflict_mm(2.5, 0.5)), {{0, 0}, {1, 0}, {2, 0}}},
        {"backwards along y",
         Line(conflict_mm(0.5, 2.5), conflict_mm(0.5, 0.5)),
         {{0, 2}, {0, 1}, {0, 0}}},
        {"shallow diagonal",
         Line(conflict_mm(0.5, 0.5), conflict_mm(2.5, 1.5)),
         {{0, 0}, {1, 0}, {1, 1}, {2, 1}}},
        // Cells below zero are as wide as the others.
        {"across the origin",
         Line(conflict_mm(-1.5, 0.5), conflict_mm(0.5, 0.5)),
         {{-2, 0}, {-1, 0}, {0, 0}}},
        {"steep diagonal below zero",
         Line(conflict_mm(-0.5, -0.5), conflict_mm(-1.5, -2.5)),
         {{-1, -1}, {-1, -2}, {-2, -2}, {-2, -3}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segment_grid_cells(c.segment, 1000000, 1000000), c.cells) << c.name;

    // A crossing left of the origin is found: both segments share its cell.
    const auto a =
        TaggedSegment{Line(conflict_mm(-0.9, -0.9), conflict_mm(-0.1, -0.1)),
                      reinterpret_cast<const PrintObject*>(0x10), ExtrusionRole::OuterWall};
    const auto b =
        TaggedSegment{Line(conflict_mm(-0.9, -0.1), conflict_mm(-0.1, -0.9)),
                      reinterpret_cast<const PrintObject*>(0x20), ExtrusionRole::OuterWall};
    // The diagonals cross at (-0.5, -0.5), more than 0.5 mm from each end, so the end tolerance
    // does not hide the crossing.
    EXPECT_TRUE(find_layer_conflict({a, b}));
}

TEST(ConflictDetector, LayersOfDifferentHeightsMeetInGroups) {
    const auto stack = [](std::vector<float> bottoms) {
        LayerPathStack out;
        for (float z : bottoms) {
            LayerPathSet set;
            set.bottom_z = z;
            // One two-point path per set makes the segment count equal the number of sets. The + 1
            // keeps the segment from having zero length at z = 0.
            set.paths.push_back(conflict_path(ExtrusionRole::OuterWall,
                                              {conflict_mm(0, 0), conflict_mm(z + 1, 0)}));
            out.sets.push_back(std::move(set));
        }
        return out;
    };
    LaneQueue lanes;
    // Two regions share the first layer of the first party.
    lanes.add_lane(stack({0, 0, 0.2f, 0.4f}), nullptr, Point());
    lanes.add_lane(stack({0, 0.3f}), reinterpret_cast<const PrintObject*>(0x10), Point());
    lanes.add_lane(LayerPathStack(), reinterpret_cast<const PrintObject*>(0x20), Point());
    std::vector<float> heights;
    std::vector<size_t> segments;
    while (lanes.valid()) {
        // The segments have to be read before advance(), which returns the group's height and
        // moves on the lanes standing at it. The first group holds both regions at 0 and the
        // second party's layer, 3 in all. Then 0.2 meets 0.3, 0.4 meets 0.3, and 0.4 is left
        // alone, giving 2, 2 and 1. The empty third lane adds nothing.
        segments.push_back(lanes.current_segments().size());
        heights.push_back(lanes.advance());
    }
    EXPECT_EQ(heights, (std::vector<float>{0, 0.2f, 0.3f, 0.4f}));
    // Every valid lane adds its current sets, also one above the group's height.
    EXPECT_EQ(segments, (std::vector<size_t>{3, 2, 2, 1}));
}

TEST(ConflictDetector, CollectsPathsAtAnyDepth) {
    ExtrusionEntityCollection inner;
    ExtrusionMultiPath multi;
    multi.paths = {conflict_path(ExtrusionRole::GapInfill, {}),
                   conflict_path(ExtrusionRole::SparseInfill, {})};
    inner.append_moved(multi);
    ExtrusionEntityCollection outer;
    ExtrusionPath single = conflict_path(ExtrusionRole::Bridge, {});
    outer.append_moved(single);
    outer.append_moved(inner);
    ExtrusionLoop loop({conflict_path(ExtrusionRole::OuterWall, conflict_square())}, 0);
    outer.append_moved(loop);

    // Paths are expected depth first in the order they were added: the single path, both parts of
    // the nested multi path, then the loop's path. Those with no points are collected too.
    ExtrusionPaths paths;
    collect_extrusion_paths(outer, paths);
    std::vector<ExtrusionRole> roles;
    for (const ExtrusionPath& path : paths)
        roles.push_back(path.role());
    EXPECT_EQ(roles,
              (std::vector<ExtrusionRole>{ExtrusionRole::Bridge, ExtrusionRole::GapInfill,
                                          ExtrusionRole::SparseInfill, ExtrusionRole::OuterWall}));
}

TEST(ConflictDetector, EveryPrintRunsTheDetector) {
    TestPrint print;
    PrintObject* first = conflict_box(print, "first", 20, 20);
    PrintObject* second = conflict_box(print, "second", 25, 25);
    // The stages are installed before the check is called through the print's own entry point. The
    // squares cross as in the direct calls, and the later object is again named first.
    install_engine_stages();
    const auto report = run_path_conflict_check({first, second}, nullptr);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->first_name, "second");
}

} // namespace
} // namespace Plyvex::export_test
