/*
 * Sorts the extrusions and supports of one layer by the tool that prints them, then by island,
 * region and copy, and checks the result. The fixture builds an object with a single layer and two
 * islands; a test adds extrusions or supports, changes settings and then calls group(), which
 * reads all of that afresh. Filament settings count from 1, with 0 leaving the choice open, while
 * the keys of the result are tools counted from 0. Support records point into the layers, so these
 * must outlive the result.
 */
#include "engine/gcode/ToolpathGroups.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/print/ToolChangePlan.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/utils/Exception.hpp"

namespace Plyvex::export_test {
namespace {

// A collection of one path of `role` that starts at (x, y) mm.
ExtrusionEntityCollection toolpath_group_collection(ExtrusionRole role, double x, double y) {
    ExtrusionPath path(role);
    // Coordinates are in units of 1e-6 mm, so 1000 units make the path 0.001 mm long: it has a
    // direction, yet lies practically at its start and cannot reach from one island into another.
    path.polyline = Polyline(Points{Point(int32_t(x / 1e-6), int32_t(y / 1e-6)),
                                    Point(int32_t(x / 1e-6) + 1000, int32_t(y / 1e-6))});
    ExtrusionEntityCollection collection;
    collection.append_moved(path);
    return collection;
}

// Nests the new collection in `to` as a single entity, which is why the tests below count one
// perimeter or infill for each call.
void add_toolpath_group(ExtrusionEntityCollection& to, ExtrusionRole role, double x, double y) {
    ExtrusionEntityCollection collection = toolpath_group_collection(role, x, y);
    to.append_moved(collection);
}

Polygon toolpath_group_square(double x0, double y0, double size) {
    const auto p = [](double x, double y) { return Point(int32_t(x / 1e-6), int32_t(y / 1e-6)); };
    return Polygon{p(x0, y0), p(x0 + size, y0), p(x0 + size, y0 + size), p(x0, y0 + size)};
}

class ToolpathGroupsLayer : public testing::Test {
protected:
    void SetUp() override {
        object = print.add_object("cube", {0.2}, 2);
        region.set_print_region_id(0);
        // Island 0 spans 0..50 mm and island 1 spans 10..15 mm, so (12, 12) lies in both boxes and
        // (30, 30) only in the first.
        layer().sliced_polygons = {ExPolygon(toolpath_group_square(0, 0, 50)),
                                   ExPolygon(toolpath_group_square(10, 10, 5))};
        for (const ExPolygon& island : layer().sliced_polygons)
            layer().sliced_bboxes.push_back(BoundingBox(island.contour.points));
        tools.extruders = {0, 1, 2};
    }
    Layer& layer() { return *object->layers().front(); }
    // Adds the region on first use, as front() of an empty list would be undefined. Later calls
    // return the same region layer, so the perimeters and fills of a test end up side by side.
    RegionLayer& region_layer() {
        if (layer().layer_regions.empty())
            layer().add_region(&region);
        return *layer().layer_regions.front();
    }
    ToolpathsByExtruder group() {
        return group_toolpaths_by_extruder(print, list_object_layers(*object), tools);
    }

    TestPrint print;
    PrintObject* object = nullptr;
    PrintRegion region{PrintRegionConfig(), 0};
    LayerToolSet tools;
};

TEST_F(ToolpathGroupsLayer, SupportGoesToTheToolsThatPrintItsParts) {
    struct Case {
        const char* name;
        ExtrusionRole role;
        int support_filament, interface_filament;
        std::vector<uint8_t> soluble;
        // Extruder → role of its record.
        std::map<unsigned, ExtrusionRole> expected;
    };
    // Filament 2 is tool 1 and filament 3 is tool 2. In the third case tool 0 is soluble, so the
    // open choice falls on tool 1. In the last, tool 0 belongs to the interface and tool 1 is
    // soluble, which leaves tool 2 for the base.
    const Case cases[] = {
        {"base and interface apart",
         ExtrusionRole::Multiple,
         2,
         3,
         {0},
         {{1, ExtrusionRole::Support}, {2, ExtrusionRole::SupportInterface}}},
        {"one tool for both", ExtrusionRole::Multiple, 2, 2, {0}, {{1, ExtrusionRole::Multiple}}},
        {"any tool, first one soluble",
         ExtrusionRole::Multiple,
         0,
         0,
         {1, 0, 0},
         {{1, ExtrusionRole::Multiple}}},
        {"base alone, interface fixed",
         ExtrusionRole::Support,
         0,
         1,
         {0, 1, 0},
         {{2, ExtrusionRole::Support}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        print.config().filament_soluble.values = c.soluble;
        object->config().support_filament.value = c.support_filament;
        object->config().support_interface_filament.value = c.interface_filament;
        // Each case needs a support layer of its own; one left from the case before would be
        // grouped as well.
        object->delete_support_layers();
        SupportLayer* support = object->add_support_layer(0, 0, 0.2, 0.2);
        ExtrusionEntityCollection fills = toolpath_group_collection(c.role, 1, 1);
        support->support_fills = fills;
        const ToolpathsByExtruder groups = group();
        std::map<unsigned, ExtrusionRole> roles;
        for (const auto& [extruder, records] : groups)
            if (records.front().support) {
                EXPECT_EQ(records.front().support, &support->support_fills);
                roles[extruder] = records.front().support_role;
            }
        EXPECT_EQ(roles, c.expected);
    }
}

TEST_F(ToolpathGroupsLayer, ExtrusionsGoToTheirToolIslandAndRegion) {
    // Region filaments 1 (walls) and 9 (sparse infill, not in the layer: its last tool).
    PrintRegionConfig config;
    config.wall_filament.value = 1;
    config.sparse_infill_filament.value = 9;
    region = PrintRegion(config, 0);
    // The assignment above replaced the region as a whole, including the id given in SetUp.
    region.set_print_region_id(0);
    add_toolpath_group(region_layer().perimeters, ExtrusionRole::OuterWall, 12, 12);
    add_toolpath_group(region_layer().fills, ExtrusionRole::SparseInfill, 30, 30);
    // Outside every island: the extra island, written last.
    add_toolpath_group(region_layer().fills, ExtrusionRole::SparseInfill, 90, 90);
    const ToolpathsByExtruder groups = group();
    ASSERT_EQ(groups.size(), 2u);
    const std::vector<IslandToolpaths>& walls = groups.at(0).front().islands;
    ASSERT_EQ(walls.size(), 3u);
    // The small island inside the big one's box wins.
    ASSERT_EQ(walls[1].regions.size(), 1u);
    EXPECT_EQ(walls[1].regions[0].perimeters.size(), 1u);
    EXPECT_TRUE(walls[0].regions.empty());
    const std::vector<IslandToolpaths>& fills = groups.at(2).front().islands;
    EXPECT_EQ(fills[0].regions.at(0).infills.size(), 1u);
    EXPECT_EQ(fills[2].regions.at(0).infills.size(), 1u);
    EXPECT_TRUE(regions_have_infill(fills[2].regions));
    EXPECT_FALSE(regions_have_infill(walls[1].regions));

    RegionToolpaths other;
    EXPECT_THROW(other.append(ToolpathKind(7), region_layer().fills, nullptr), InvalidArgument);
}

TEST_F(ToolpathGroupsLayer, PurgeOverridesSplitCopiesBetweenPasses) {
    add_toolpath_group(region_layer().fills, ExtrusionRole::SparseInfill, 30, 30);
    // Copy 0 purges into extruder 2, copy 1 is printed by extruder 2 in its normal pass.
    tools.purge_plan.has_overrides = true;
    // The key is the entity's address together with the object, so the fill has to be in the layer
    // before this line. The list holds one entry per copy, and the negative one marks the normal
    // pass.
    tools.purge_plan.entity_overrides[{region_layer().fills.entities.front(), object}] = {2, -3};
    const ToolpathsByExtruder groups = group();
    // Both copies end at tool 2, only in different passes, hence a single group.
    ASSERT_EQ(groups.size(), 1u);
    const IslandToolpaths& island = groups.at(2).front().islands[0];
    std::vector<RegionToolpaths> cache;
    const auto count = [&](size_t copy, bool purge) {
        // The size is taken at once because the next call gets the same cache to write to.
        return island.regions_for_copy(cache, copy, 2, purge).at(0).infills.size();
    };
    EXPECT_EQ(count(0, true), 1u);
    EXPECT_EQ(count(0, false), 0u);
    EXPECT_EQ(count(1, true), 0u);
    EXPECT_EQ(count(1, false), 1u);
    // Another tool's passes take neither copy.
    EXPECT_EQ(island.regions_for_copy(cache, 1, 0, false).at(0).infills.size(), 0u);
}

} // namespace
} // namespace Plyvex::export_test
