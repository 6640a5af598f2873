/*
 * Checks that a memo of layer wall results serves a repeated layer exactly as generation would,
 * and generates again when an input that matters differs. The runs go through a test generator
 * that calls the real PerimeterGenerator and bumps a shared counter, so the counter's growth over
 * a run tells generated (1) from served (0). The outputs left in the layer are then written out as
 * text, which lets two runs be compared as strings. The last test takes the same steps through the
 * installed generator and the memo that a wall pass lends it.
 */
#include "engine/print/WallResultMemo.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/walls/tests/WallFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

namespace Plyvex::walls_test {
namespace {

// Grows across the tests and is not reset, so callers take the difference over a run instead of
// reading the value itself.
int memo_test_generations = 0;

// Handed on as a plain function pointer, which can carry no state of its own; that is why the
// count lives outside it.
void memo_test_generator(const PerimeterGeneratorInput& input, WallGeneratorRoad road) {
    ++memo_test_generations;
    PerimeterGenerator generator(input);
    if (road == WallGeneratorRoad::VariableWidth)
        generator.generate_variable_width_walls();
    else
        generator.generate_fixed_width_walls();
}

// Floating-point fields print with the stream's default six significant digits, so a smaller
// difference does not show in the comparison. Point coordinates are integers and come out in full.
void memo_test_describe_path(std::ostream& out, const ExtrusionPath& path) {
    out << "path " << int32_t(path.role()) << ' ' << path.mm3_per_mm << ' ' << path.width << ' '
        << path.height << ' ' << path.overhang_degree << ' ' << path.curve_degree << ' '
        << path.can_reverse() << ' ' << path.wall_index << ':';
    for (const Point& p : path.polyline.points)
        out << ' ' << p.x << ',' << p.y;
    out << '\n';
}

// Everything the G-code reads of the entities, nested collections included.
void memo_test_describe(std::ostream& out, const ExtrusionEntity& entity) {
    if (const auto* collection = dynamic_cast<const ExtrusionEntityCollection*>(&entity)) {
        out << "collection " << collection->no_sort << ' ' << collection->can_reverse() << '\n';
        for (const ExtrusionEntity* member : collection->entities)
            memo_test_describe(out, *member);
        // Closes the collection in the text, so that the same members nested in another way do not
        // read the same.
        out << "end\n";
    } else if (const auto* loop = dynamic_cast<const ExtrusionLoop*>(&entity)) {
        out << "loop " << int32_t(loop->loop_role) << ' ' << loop->wall_index << '\n';
        for (const ExtrusionPath& path : loop->paths)
            memo_test_describe_path(out, path);
    } else if (const auto* multi = dynamic_cast<const ExtrusionMultiPath*>(&entity)) {
        out << "multipath " << multi->can_reverse() << '\n';
        for (const ExtrusionPath& path : multi->paths)
            memo_test_describe_path(out, path);
    } else {
        // A cast to a reference throws std::bad_cast when the entity is no path, so a further kind
        // of entity fails the test loudly instead of being left out of the text.
        memo_test_describe_path(out, dynamic_cast<const ExtrusionPath&>(entity));
    }
}

// Walls and gap fill are written point by point, fill areas only by type, point and hole counts
// and net area. Lists are written in their own order, so results that come in another order count
// as different.
std::string memo_test_results(const WallFixture& f) {
    std::ostringstream out;
    memo_test_describe(out, f.walls);
    memo_test_describe(out, f.gap_fill);
    for (const Surface& s : f.fill_surfaces.surfaces)
        out << "fill " << int32_t(s.surface_type) << ' ' << s.expolygon.contour.points.size() << ' '
            << s.expolygon.holes.size() << ' ' << s.expolygon.net_area() << '\n';
    for (const ExPolygon& e : f.fill_no_overlap)
        out << "no overlap " << e.contour.points.size() << ' ' << e.net_area() << '\n';
    return out.str();
}

// A layer of a stepped part: a framed square over a smaller one, so that the
// walls have overhangs to split and a top area; its fill lists already hold
// an area from elsewhere, which the walls' own must join.
struct MemoLayer : WallFixture {
    explicit MemoLayer(int32_t layer = 5) {
        layer_id = layer;
        region.detect_overhang_wall.value = true;
        region.only_one_wall_top.value = true;
        Polygon hole = rectangle(6 * mm, 6 * mm, 14 * mm, 14 * mm);
        // A hole winds the opposite way to its contour, so the rectangle's points are turned
        // round.
        std::reverse(hole.points.begin(), hole.points.end());
        // The tests below reach the islands by index, the frame as surfaces[0] and the 1 mm strip
        // as surfaces[1], so the order of these two calls matters.
        add_island(ExPolygon(rectangle(0, 0, 20 * mm, 20 * mm), {hole}));
        add_island(ExPolygon(rectangle(30 * mm, 0, 31 * mm, 20 * mm)));
        has_lower = true;
        // Leaves 2 mm of the frame unsupported on the left, bottom and top edges, while the right
        // edge is flush. The strip at x = 30 mm has nothing below it at all.
        lower = {ExPolygon(rectangle(2 * mm, 2 * mm, 20 * mm, 18 * mm))};
        // Covers the frame only up to y = 10 mm, so its other half is open to the top.
        upper = {ExPolygon(rectangle(0, 0, 20 * mm, 10 * mm))};
        fill_no_overlap = {ExPolygon(rectangle(50 * mm, 0, 51 * mm, 1 * mm))};
    }
};

// The settings of a wall pass, which stay put for it as the print's do.
const MemoLayer& memo_test_settings() {
    // Static, so the settings keep one address for the whole program. Runs meant to repeat each
    // other must point at the same settings objects, not at equal copies.
    static const MemoLayer settings;
    return settings;
}

// A memo run of the layer `change` makes from MemoLayer's, with its results.
struct MemoRun {
    int generations = 0;
    std::string results;
};

using MemoChange = std::function<void(MemoLayer&, PerimeterGeneratorInput&)>;

MemoRun memo_test_run(
    WallResultMemo& memo, WallGeneratorRoad road,
    const MemoChange& change = [](MemoLayer&, PerimeterGeneratorInput&) {},
    const WallFixture& settings = memo_test_settings()) {
    // A fresh layer for each run: its outputs hold nothing from an earlier run, so whatever the
    // memo serves has to be written into them.
    MemoLayer layer;
    PerimeterGeneratorInput input = layer.input();
    // The settings pointers are moved off this short-lived layer, whose own configs would be gone
    // before the next run.
    input.region_config = &settings.region;
    input.object_config = &settings.object;
    input.print_config = &settings.print;
    // Comes after the pointers are set, so that a change can replace them too, as the case with
    // another region's settings does.
    change(layer, input);
    const int before = memo_test_generations;
    memo.run(input, road, &memo_test_generator);
    return {memo_test_generations - before, memo_test_results(layer)};
}

TEST(WallResultMemo, ARepeatedLayerGetsTheResultsItsGenerationGives) {
    for (const WallGeneratorRoad road :
         {WallGeneratorRoad::VariableWidth, WallGeneratorRoad::FixedWidth}) {
        MemoLayer plain;
        // The expected text comes from the generator called directly, with no memo involved.
        memo_test_generator(plain.input(), road);
        const std::string expected = memo_test_results(plain);
        // Guards against a hollow pass: two empty results would compare equal as well.
        ASSERT_NE(expected.find("loop"), std::string::npos);
        ASSERT_NE(expected.find("fill"), std::string::npos);

        // Generated and stored, then served: the same results each time.
        WallResultMemo memo;
        for (int i = 0; i < 3; ++i) {
            const MemoRun run = memo_test_run(memo, road);
            EXPECT_EQ(run.generations, i == 0 ? 1 : 0) << int32_t(road) << " run " << i;
            EXPECT_EQ(run.results, expected) << int32_t(road) << " run " << i;
        }
    }
}

TEST(WallResultMemo, ALayerDifferingInAnyInputIsGenerated) {
    struct Case {
        const char* name;
        MemoChange change;
        // Layers that read the same, like two above the raft of one parity.
        bool shared;
    };
    // Each case changes one thing from the base layer, number 5. So layer 6 has the other parity
    // and 7 the same one, and 0 has a case of its own as the first layer. Only layer 7 is expected
    // to share the stored result.
    const Case cases[] = {
        {"a slice point moved",
         [](MemoLayer& l, PerimeterGeneratorInput&) {
             // Moves the point by a single coordinate unit, so the slices have to be compared
             // exactly, without a tolerance.
             l.slices.surfaces[1].expolygon.contour.points[2].x += 1;
         },
         false},
        {"a slice of another type",
         [](MemoLayer& l, PerimeterGeneratorInput&) {
             l.slices.surfaces[0].surface_type = SurfaceType::Top;
         },
         false},
        {"an extra wall",
         [](MemoLayer& l, PerimeterGeneratorInput&) { l.slices.surfaces[0].extra_perimeters = 1; },
         false},
        {"a slice fewer",
         [](MemoLayer& l, PerimeterGeneratorInput&) { l.slices.surfaces.pop_back(); }, false},
        {"no layer above",
         [](MemoLayer&, PerimeterGeneratorInput& in) { in.upper_layer_islands = nullptr; }, false},
        {"another layer above",
         [](MemoLayer& l, PerimeterGeneratorInput&) { l.upper.front().contour.points[2].y += 1; },
         false},
        {"no layer below",
         [](MemoLayer&, PerimeterGeneratorInput& in) { in.lower_layer_islands = nullptr; }, false},
        {"an empty layer below", [](MemoLayer& l, PerimeterGeneratorInput&) { l.lower.clear(); },
         false},
        {"the other parity", [](MemoLayer&, PerimeterGeneratorInput& in) { in.layer_id = 6; },
         false},
        {"the first layer", [](MemoLayer&, PerimeterGeneratorInput& in) { in.layer_id = 0; },
         false},
        {"the same parity", [](MemoLayer&, PerimeterGeneratorInput& in) { in.layer_id = 7; }, true},
        {"a thicker layer", [](MemoLayer&, PerimeterGeneratorInput& in) { in.layer_height = 0.3; },
         false},
        {"a wider inner wall",
         [](MemoLayer&, PerimeterGeneratorInput& in) { in.inner_wall_flow = wall_flow(0.5f); },
         false},
        {"a bridge flow for overhangs",
         [](MemoLayer&, PerimeterGeneratorInput& in) {
             in.overhang_wall_flow = Flow(0.4f, 0.4f, 0.4f, 0.4f, true);
         },
         false},
        {"another region's settings",
         [](MemoLayer&, PerimeterGeneratorInput& in) {
             // Holds the same values as the base settings but at another address, and still must
             // be generated: equal contents are not enough to be served. Static, so the pointer
             // stays valid after the change returns.
             static const PrintRegionConfig other = MemoLayer().region;
             in.region_config = &other;
         },
         false},
        {"a spiral layer", [](MemoLayer&, PerimeterGeneratorInput& in) { in.spiral_layer = true; },
         false},
        {"a coarser resolution",
         [](MemoLayer&, PerimeterGeneratorInput& in) { in.scaled_resolution *= 2; }, false},
    };
    for (const Case& c : cases) {
        // A new memo for each case, so that a layer stored by an earlier case cannot be served
        // here.
        WallResultMemo memo;
        memo_test_run(memo, WallGeneratorRoad::VariableWidth);
        const std::string stored = memo_test_run(memo, WallGeneratorRoad::VariableWidth).results;
        const MemoRun changed = memo_test_run(memo, WallGeneratorRoad::VariableWidth, c.change);
        EXPECT_EQ(changed.generations, c.shared ? 0 : 1) << c.name;
        if (c.shared) {
            EXPECT_EQ(changed.results, stored) << c.name;
        }
        // The road is part of what has to match. Even the shared case is generated here, as this
        // memo has so far seen only the variable width road.
        EXPECT_EQ(memo_test_run(memo, WallGeneratorRoad::FixedWidth, c.change).generations, 1)
            << c.name << ", the other road";
        // The stored layer is still served.
        EXPECT_EQ(memo_test_run(memo, WallGeneratorRoad::VariableWidth).generations, 0) << c.name;
    }
}

TEST(WallResultMemo, LayersOnARaftAreEachTheirOwn) {
    WallResultMemo memo;
    MemoLayer raft;
    // With three raft layers, layers 1, 3 and 5 are all odd and yet each is generated for itself.
    // Layers 5 and 7, both above the raft, share one result.
    raft.object.raft_layers.value = 3;
    const auto layer = [](int32_t id) {
        return [id](MemoLayer&, PerimeterGeneratorInput& in) { in.layer_id = id; };
    };
    const auto generations = [&](int32_t id) {
        return memo_test_run(memo, WallGeneratorRoad::VariableWidth, layer(id), raft).generations;
    };
    generations(1);
    generations(1);
    EXPECT_EQ(generations(1), 0);
    EXPECT_EQ(generations(3), 1) << "the raft's top layer, of the same parity";
    EXPECT_EQ(generations(5), 1) << "above the raft";
    generations(5);
    EXPECT_EQ(generations(7), 0) << "above the raft, of the same parity";
}

TEST(WallResultMemo, HugeLayersAreNotStored) {
    WallResultMemo memo;
    const auto huge = [](MemoLayer& l, PerimeterGeneratorInput&) {
        Polygon& edge = l.slices.surfaces[1].expolygon.contour;
        // Copies, not references, since the erase and the inserts below move the points about.
        const Point a = edge.points[0], b = edge.points[1];
        edge.points.erase(edge.points.begin());
        const auto steps = int64_t(WallResultMemo::stored_points_max);
        // Replaces the first corner by evenly spaced points from it towards the second, which puts
        // the contour over the limit without changing its shape. The step i = 0 gives the corner
        // itself, and the product is taken in 64 bits so that it cannot overflow.
        for (int64_t i = 0; i < steps; ++i)
            edge.points.insert(edge.points.begin() + i,
                               Point(int32_t(a.x + int64_t(b.x - a.x) * i / steps), a.y));
    };
    // The second run would be served if the first had been stored, so a generation in both shows
    // that nothing was kept.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(memo_test_run(memo, WallGeneratorRoad::FixedWidth, huge).generations, 1) << i;
}

TEST(WallResultMemo, WallsAlreadyInTheOutputsAreNeverServed) {
    WallResultMemo memo;
    const auto with_walls = [](MemoLayer& l, PerimeterGeneratorInput&) {
        // The slices and settings repeat from run to run, so it is only this entity, put in the
        // walls beforehand, that keeps the later runs from being served.
        l.walls.entities.push_back(new ExtrusionPath(ExtrusionRole::OuterWall));
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(memo_test_run(memo, WallGeneratorRoad::VariableWidth, with_walls).generations, 1)
            << i;
}

TEST(WallResultMemo, TheWallPassOfAnObjectLendsItsMemoToTheGeneratorWhileItLasts) {
    set_wall_generator(&memo_test_generator);
    const MemoLayer& settings = memo_test_settings();
    // Does what memo_test_run does but names no memo: run_wall_generator has to find the one of
    // the pass by itself, through the object settings the input points to.
    const auto generations = [&settings] {
        MemoLayer layer;
        PerimeterGeneratorInput input = layer.input();
        input.region_config = &settings.region;
        input.object_config = &settings.object;
        input.print_config = &settings.print;
        const int before = memo_test_generations;
        run_wall_generator(input, WallGeneratorRoad::VariableWidth);
        return memo_test_generations - before;
    };
    {
        const WallPassMemo pass(settings.object);
        // A second pass on the same object inside the first must leave the memo usable. Both end
        // with this block, after which the lookup gives null and the layer is generated again.
        const WallPassMemo nested(settings.object);
        // Its settings equal those of the pass, so the null below shows that the lookup goes by
        // the object's address.
        const MemoLayer other;
        EXPECT_NE(wall_pass_memo(&settings.object), nullptr);
        EXPECT_EQ(wall_pass_memo(&other.object), nullptr) << "another object";
        EXPECT_EQ(generations(), 1);
        EXPECT_EQ(generations(), 0);
    }
    EXPECT_EQ(wall_pass_memo(&settings.object), nullptr);
    EXPECT_EQ(generations(), 1);
    // Takes the counting generator out again, so that tests run later in the same program do not
    // pick it up.
    set_wall_generator(nullptr);
}

} // namespace
} // namespace Plyvex::walls_test
