// Grouping an object's touching model parts and handing the first layer's
// islands to the groups.

#include "engine/print/FirstLayerGroups.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using test::rectangle;

using testing_support::mm;

// Every box spans y from 0 to 10 mm, so whether two of them touch or overlap depends on x alone.
// Bounds are in scaled units, a million to the millimetre: 2080000 is 2.08 mm.
ExPolygons box_x(int32_t x0, int32_t x1) {
    return {ExPolygon(rectangle(x0, 0, x1, 10 * mm))};
}

// Two layers: `bottom` and `top` (empty lists leave the layer empty).
VolumeSlices record(uint64_t id, ExPolygons bottom, ExPolygons top = {}) {
    // The record has two layers even when a list is empty, so records made here agree in layer
    // count. The case with differing counts has to write its one-layer record out by hand.
    return {id, {std::move(bottom), std::move(top)}};
}

TEST(FirstLayerGroups, PartsGroupByContact) {
    struct Case {
        const char* name;
        std::vector<VolumeSlices> records;
        std::vector<int32_t> group_ids;
        std::vector<size_t> sizes;
    };
    const std::vector<Case> cases{
        {"0.08 mm apart: one group",
         {record(1, box_x(0, 2 * mm)), record(2, box_x(2080000, 4 * mm))},
         {0},
         {2}},
        {"0.15 mm apart: two",
         {record(1, box_x(0, 2 * mm)), record(2, box_x(2150000, 4 * mm))},
         {0, 1},
         {1, 1}},
        {"touching across a layer step",
         {record(1, box_x(0, 2 * mm)), record(2, {}, box_x(1 * mm, 3 * mm))},
         {0},
         {2}},
        {"A-B-C chain through C: numbered by A",
         {record(1, box_x(0, 2 * mm)), record(2, box_x(10 * mm, 12 * mm)),
          record(3, box_x(1 * mm, 11 * mm))},
         {0},
         {3}},
        {"different layer counts never touch",
         {record(1, box_x(0, 2 * mm)), {2, {box_x(0, 2 * mm)}}},
         {0, 1},
         {1, 1}},
    };
    for (Case c : cases) {
        // The list starts with a stale group 7. The expected ids begin at 0, so the call has to
        // replace what it finds rather than append to it.
        std::vector<FirstLayerGroup> groups{{7, {}, {}}};
        group_volumes_by_contact(c.records, groups, 10000., 0);
        ASSERT_EQ(groups.size(), c.group_ids.size()) << c.name;
        // Ids and member counts are compared in list order. In the chain case A (0 to 2 mm) and B
        // (10 to 12 mm) are far apart, but C (1 to 11 mm) overlaps both, which leaves one group of
        // three under id 0.
        for (size_t g = 0; g < groups.size(); ++g) {
            EXPECT_EQ(groups[g].group_id, c.group_ids[g]) << c.name;
            EXPECT_EQ(groups[g].volume_ids.size(), c.sizes[g]) << c.name;
        }
    }
}

TEST(FirstLayerGroups, GroupSlicesAreTheUnitedFirstLayer) {
    std::vector<VolumeSlices> records{record(1, box_x(0, 2 * mm)),
                                      record(2, box_x(2 * mm, 4 * mm))};
    std::vector<FirstLayerGroup> groups;
    group_volumes_by_contact(records, groups, 10000., 0);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].slices.size(), 1u);
    // The two boxes share the edge at x = 2 mm and merge into one 4 mm by 10 mm outline, hence a
    // single slice of 40 square mm.
    EXPECT_NEAR(groups[0].slices[0].net_area(), 40. * mm * mm, 1e-3 * mm * mm);
    EXPECT_EQ(groups[0].volume_ids, (std::vector<uint64_t>{1, 2}));
}

TEST(FirstLayerGroups, IslandsGoToTheBestCoveringGroup) {
    // Group 0 covers the left island; groups 0 and 1 cover the middle one
    // equally (the earlier wins); nothing covers the right one.
    std::vector<FirstLayerGroup> groups{{0, {1}, box_x(0, 6 * mm)},
                                        {1, {2}, box_x(4 * mm, 8 * mm)}};
    const ExPolygons islands{box_x(0, 2 * mm).front(), box_x(4 * mm, 6 * mm).front(),
                             box_x(20 * mm, 22 * mm).front(), box_x(7 * mm, 8 * mm).front()};
    // Slices are both input and output: going in they are the area a group covers, coming out they
    // are the islands it received. Group 0's one 6 mm box is replaced by islands 0 and 1.
    assign_first_layer_islands(groups, islands, 10000.);
    ASSERT_EQ(groups[0].slices.size(), 2u);
    EXPECT_EQ(groups[0].slices[0], islands[0]);
    EXPECT_EQ(groups[0].slices[1], islands[1]);
    // Island 3 (7 to 8 mm) lies outside group 0, which ends at 6 mm, so group 1 takes it. Island 2
    // at 20 mm is dropped rather than forced on a group.
    ASSERT_EQ(groups[1].slices.size(), 1u);
    EXPECT_EQ(groups[1].slices[0], islands[3]);
}

TEST(FirstLayerGroups, NegativeVolumesCutTheGroups) {
    Model model;
    ModelObject* object = model.add_object();
    ModelVolume* part = object->add_volume(TriangleMesh(test::cube(10, {0, 0, 5})));
    ModelVolume* hole = object->add_volume(TriangleMesh(test::cube(2, {0, 0, 5})),
                                           ModelVolumeType::NEGATIVE_VOLUME);
    // The meshes only supply volumes with an id and a type. The slices are written by hand, so the
    // negative volume covers the part's whole box whatever the size of its mesh.
    const std::vector<VolumeSlices> slices{{part->id(), {box_x(0, 10 * mm)}},
                                           {hole->id(), {box_x(0, 10 * mm)}}};
    std::vector<FirstLayerGroup> groups{{0, {part->id()}, box_x(0, 10 * mm)}};
    remove_negative_volumes_from_groups(object->volumes, slices, groups, 10000.);
    EXPECT_TRUE(groups[0].slices.empty());
    // Left with nothing, the group takes no island.
    assign_first_layer_islands(groups, box_x(0, 10 * mm), 10000.);
    EXPECT_TRUE(groups[0].slices.empty());
}

} // namespace
} // namespace Plyvex
