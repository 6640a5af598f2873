/*
 * Checks that loop starts computed ahead of the G-code generation equal those the seam placer
 * would choose during it. A prepared placer, the layers and the grouped walls go into
 * LoopStartsAhead, which is then asked for each loop by its address. The placer has to be prepared
 * after the fixture has its layers and seam position, and before the starts are computed. A null
 * answer means that the loop is left to the generation.
 */
#include "engine/gcode/LoopStartsAhead.hpp"
#include "engine/gcode/LayersToPrint.hpp"
#include "engine/seam/SeamPlacer.hpp"
#include "engine/seam/tests/SeamObjectFixture.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using seam_test::square_mm;

// The walls of `layer` as the grouping hands them over: one extruder, one island, one region.
ToolpathsByExtruder loop_starts_groups(const Layer& layer) {
    RegionToolpaths region;
    // The region takes the addresses of the layer's own entities. Lookups by loop pointer depend
    // on that, and the layer has to outlive the groups.
    for (const ExtrusionEntity* entity : layer.layer_regions[0]->perimeters.entities)
        region.perimeters.push_back(entity);
    IslandToolpaths island;
    island.regions.push_back(region);
    ToolpathsByExtruder groups;
    groups[0].emplace_back().islands.push_back(island);
    return groups;
}

// Each loop started ahead starts where the generation would start it from anywhere, with the
// same overhang; where the nozzle decides ("nearest"), nothing is started ahead.
TEST(LoopStartsAhead, StartsTheLoopsTheNozzleDoesNotDecide) {
    struct SeamCase {
        SeamPosition position;
        bool ahead;
    };
    for (const SeamCase& c : {SeamCase{spAligned, true}, SeamCase{spRear, true},
                              SeamCase{spRandom, true}, SeamCase{spNearest, false}}) {
        SCOPED_TRACE(int(c.position));
        seam_test::SeamObject fixture;
        fixture.object->config().seam_position.value = c.position;
        fixture.add_walled_layer({ExPolygon(square_mm(0, 0, 10)), ExPolygon(square_mm(20, 0, 6))});
        // The layer under test is the second one, so its walls have the same outlines beneath
        // them.
        const Layer& layer = fixture.add_walled_layer(
            {ExPolygon(square_mm(0, 0, 10)), ExPolygon(square_mm(20, 0, 6))});
        SeamPlacer placer;
        placer.prepare(
            fixture.print, [] {}, false);
        const std::vector<ObjectLayerRef> layers{{&layer, nullptr, fixture.object}};
        const LoopStartsAhead ahead(placer, layers, loop_starts_groups(layer));
        for (const ExtrusionEntity* entity : layer.layer_regions[0]->perimeters.entities) {
            const auto* loop = dynamic_cast<const ExtrusionLoop*>(entity);
            const LoopStart* start = ahead.find(loop);
            // Under "nearest" a null start is the expected result, and the loop then has nothing
            // to compare.
            ASSERT_EQ(start != nullptr, c.ahead);
            if (!start)
                continue;
            EXPECT_EQ(start->layer, &layer);
            // Two nozzle positions far apart, the second outside both squares, show that the
            // choice does not depend on where the nozzle stands.
            for (const Point& nozzle : {Point(0, 0), Point(30000000, 12000000)}) {
                // choose_loop_start changes the loop it is given, so each position works on a
                // fresh copy and the layer's loop stays as it was.
                ExtrusionLoop own(*loop);
                float overhang = -1;
                placer.choose_loop_start(layer, own, false, nozzle, overhang, 0, false);
                // Comparing the points in order also covers the starting point and the direction,
                // which a comparison of shapes would miss.
                EXPECT_EQ(start->loop.as_polyline().points, own.as_polyline().points);
                EXPECT_EQ(start->seam_overhang, overhang);
            }
        }
    }
}

// Loops of a layer the placer did not prepare, and entries without an object layer, are left
// to the generation.
TEST(LoopStartsAhead, LeavesUnpreparedLayersToTheGeneration) {
    seam_test::SeamObject fixture;
    const Layer& layer = fixture.add_walled_layer({ExPolygon(square_mm(0, 0, 10))});
    const auto* loop =
        dynamic_cast<const ExtrusionLoop*>(layer.layer_regions[0]->perimeters.entities.front());
    const SeamPlacer unprepared;
    // The LoopStartsAhead is a temporary that ends with this statement, so the pointer found may
    // only be compared with null here, not kept.
    EXPECT_EQ(
        LoopStartsAhead(unprepared, {{&layer, nullptr, fixture.object}}, loop_starts_groups(layer))
            .find(loop),
        nullptr);
    SeamPlacer placer;
    placer.prepare(
        fixture.print, [] {}, false);
    EXPECT_EQ(
        LoopStartsAhead(placer, {{nullptr, nullptr, fixture.object}}, loop_starts_groups(layer))
            .find(loop),
        nullptr);
    // The same loop and groups with both a prepared placer and a layer do give a start, so the
    // nulls above come from what was left out.
    EXPECT_NE(
        LoopStartsAhead(placer, {{&layer, nullptr, fixture.object}}, loop_starts_groups(layer))
            .find(loop),
        nullptr);
}

} // namespace
} // namespace Plyvex
