/*
 * Checks the questions a Print answers from its settings and objects without being processed:
 * which extruders are used, whether brim, skirt, support or a wipe tower is needed, how deep that
 * tower will be and which layers lie in a height band. The fixture builds objects and a region by
 * hand, and the tests write straight into the configs, so each answer follows from the values set
 * just before it. The flush volumes are also tested on a bare PrintConfig, since the tower
 * estimate follows the same rules.
 */
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RammingFlushVolumes.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace Plyvex {
namespace {

// Bare print objects (no model) pushed straight into a print.
struct PrintDrvQueries : ::testing::Test {
    Print print;
    // The print lists this region by bare pointer, so the fixture has to keep it alive for as long
    // as it is listed.
    std::unique_ptr<PrintRegion> region;

    PrintObject* add_object(size_t instances = 1) {
        auto* object = new PrintObject(&print);
        // The placements carry no model instance and lie 1000 scaled units apart, so that their
        // shifts can be told from each other.
        for (size_t i = 0; i < instances; ++i)
            object->instances().push_back({object, nullptr, Point(int32_t(i) * 1000, 0)});
        print.objects().push_back(object);
        return object;
    }
    // One region printing walls with `filament` (1-based).
    void use_region(int32_t filament) {
        PrintRegionConfig rc;
        // With walls switched on and all three filaments equal, the region yields exactly one
        // extruder.
        rc.wall_loops.value = 2;
        rc.wall_filament.value = filament;
        rc.sparse_infill_filament.value = filament;
        rc.solid_infill_filament.value = filament;
        region = std::make_unique<PrintRegion>(rc, 0);
        // Replacing the region frees the old one, so the list must be refilled before the print is
        // asked anything.
        print.regions() = {region.get()};
    }
    // Members are destroyed in reverse order, the region before the print; clearing the list first
    // keeps the print from holding a pointer to a freed region.
    ~PrintDrvQueries() override { print.regions().clear(); }
};

TEST_F(PrintDrvQueries, EmptyPrint) {
    EXPECT_EQ(print.instance_count(), 0u);
    EXPECT_TRUE(print.object_ids().empty());
    EXPECT_TRUE(print.object_extruders().empty());
    EXPECT_TRUE(print.support_material_extruders().empty());
}

TEST_F(PrintDrvQueries, ExtrudersOfObjectsAndSupport) {
    // Two entries make two extruders, which sets the limit for the filament numbers below.
    print.config().filament_diameter.values = {1.75, 1.75};
    add_object(2);
    add_object(1);
    EXPECT_EQ(print.instance_count(), 3u);
    // A plain region prints with its own filament.
    use_region(2);
    // Filaments count from 1 and extruders from 0, so filament 2 is extruder 1.
    EXPECT_EQ(print.object_extruders(), (std::vector<unsigned>{1}));

    struct Case {
        bool enable;
        int32_t support, interface;
        std::vector<unsigned> expected;
    };
    // The object extruder is 1 throughout. Support 0 therefore brings in 1 and interface 1 adds 0,
    // which gives {0, 1}. Support 5 exceeds the two extruders and becomes 0, while interface 2
    // gives 1. With both at 2 the result is a single 1, so duplicates are dropped.
    const Case cases[] = {
        {false, 1, 1, {}},
        // 0 prints with the current extruder: every object extruder may.
        {true, 0, 1, {0, 1}},
        // Past the last extruder: the first.
        {true, 5, 2, {0, 1}},
        {true, 2, 2, {1}},
    };
    for (const Case& c : cases) {
        // Only the first object is changed. The second keeps its defaults and adds nothing, as the
        // empty result of the first case shows.
        PrintObjectConfig& config = print.objects()[0]->config();
        config.enable_support.value = c.enable;
        config.support_filament.value = c.support;
        config.support_interface_filament.value = c.interface;
        EXPECT_EQ(print.support_material_extruders(), c.expected) << c.support << c.interface;
    }
}

TEST_F(PrintDrvQueries, FeaturePredicates) {
    PrintObject* object = add_object();
    PrintObjectConfig& oc = object->config();
    struct BrimCase {
        BrimType type;
        double width;
        int32_t raft;
        bool brim;
    };
    // An automatic brim counts even at width 0. An outer brim needs a width above 0 and no raft,
    // and without a brim type a width of 5 changes nothing.
    for (const BrimCase& c : {BrimCase{btAutoBrim, 0, 0, true}, BrimCase{btOuterOnly, 0, 0, false},
                              BrimCase{btOuterOnly, 2, 0, true}, BrimCase{btOuterOnly, 2, 1, false},
                              BrimCase{btNoBrim, 5, 0, false}}) {
        oc.brim_type.value = c.type;
        oc.brim_width.value = c.width;
        oc.raft_layers.value = c.raft;
        EXPECT_EQ(print.any_object_has_brim(), c.brim) << c.type << " " << c.width << " " << c.raft;
    }
    // A raft alone counts as support, although enable_support was never switched on.
    oc.raft_layers.value = 1;
    EXPECT_TRUE(print.any_object_has_support());
    oc.raft_layers.value = 0;
    EXPECT_FALSE(print.any_object_has_support());

    PrintConfig& pc = print.config();
    // With no loops and no height, the draft shield alone decides: a limited one turns the skirt
    // on, but not for every layer.
    pc.skirt_loops.value = 0;
    pc.skirt_height.value = 0;
    pc.draft_shield.value = dsLimited;
    EXPECT_TRUE(print.skirt_enabled());
    EXPECT_FALSE(print.skirt_on_every_layer());
    pc.draft_shield.value = dsDisabled;
    EXPECT_FALSE(print.skirt_enabled());

    struct TowerCase {
        bool prime;
        TimelapseType timelapse;
        bool spiral;
        size_t filaments;
        bool tower;
    };
    // Without the prime tower option there is no tower. With it, smooth timelapse asks for one
    // even with a single filament or in spiral mode; otherwise it takes two filaments and no
    // spiral mode. The number of filaments is the length of filament_diameter.
    for (const TowerCase& c :
         {TowerCase{true, tlTraditional, false, 1, false},
          TowerCase{true, tlSmooth, false, 1, true}, TowerCase{true, tlTraditional, false, 2, true},
          TowerCase{true, tlTraditional, true, 2, false}, TowerCase{true, tlSmooth, true, 1, true},
          TowerCase{false, tlSmooth, false, 2, false}}) {
        pc.enable_prime_tower.value = c.prime;
        pc.timelapse_type.value = c.timelapse;
        pc.spiral_mode.value = c.spiral;
        pc.filament_diameter.values.assign(c.filaments, 1.75);
        EXPECT_EQ(print.wipe_tower_enabled(), c.tower) << c.timelapse << c.spiral << c.filaments;
    }
}

TEST_F(PrintDrvQueries, WipeTowerEstimate) {
    PrintConfig& pc = print.config();
    pc.purge_in_prime_tower.value = false;
    pc.prime_volume.value = 45;
    pc.prime_tower_width.value = 35;
    pc.prime_tower_brim_width.value = 3;
    pc.timelapse_type.value = tlSmooth;
    // Depth is volume over layer height times width: 45 / (0.2 * 35) = 45 / 7, about 6.43. Smooth
    // timelapse needs this with one filament; traditional gives 0 for one and two volumes for
    // three.
    EXPECT_NEAR(print.wipe_tower_footprint(1).depth, 45. / 7., 1e-5);
    EXPECT_EQ(print.wipe_tower_footprint(1).brim_width, 3.f);
    pc.timelapse_type.value = tlTraditional;
    EXPECT_EQ(print.wipe_tower_footprint(1).depth, 0.f);
    EXPECT_NEAR(print.wipe_tower_footprint(3).depth, 2 * 45. / 7., 1e-5);

    // Purging into the tower: the largest purge of each row, averaged.
    pc.purge_in_prime_tower.value = true;
    pc.flush_volumes_matrix.values = {0, 100, 300, 0};
    pc.flush_multiplier.value = 1;
    pc.filament_minimal_purge_on_wipe_tower.values = {15};
    // The rows peak at 100 and 300, which average 200, so the depth is about 34.29.
    EXPECT_NEAR(print.wipe_tower_footprint(2).depth, 2 * 200 * 0.6 / (0.2 * 35), 1e-3);
    // Purged as the tower purges: scaled by the multiplier, at least the target's
    // minimal purge; a matrix of 5 entries holds 2 rows.
    pc.flush_volumes_matrix.values = {0, 100, 300, 0, 999};
    pc.flush_multiplier.value = 0.5;
    pc.filament_minimal_purge_on_wipe_tower.values = {15, 60};
    // From filament 0 to 1 the matrix gives 100 * 0.5 = 50, raised to the minimum of 60; the other
    // way it gives 150. The average of 105 leads to a depth of 18. The fifth entry, 999, plays no
    // part.
    EXPECT_NEAR(print.wipe_tower_footprint(2).depth, 2 * (60 + 150) / 2 * 0.6 / (0.2 * 35), 1e-3);
    // No rows: nothing to purge.
    pc.flush_volumes_matrix.values.clear();
    EXPECT_EQ(print.wipe_tower_footprint(2).depth, 0.f);

    // Once the step is done its own depth stands.
    print.wipe_tower_footprint().depth = 12;
    // With the matrix empty the estimate would be 0, so the 12 can only come from the stored
    // footprint.
    print.mark_step_started(PrintStep::WipeTower);
    print.mark_step_done(PrintStep::WipeTower);
    EXPECT_EQ(print.wipe_tower_footprint(2).depth, 12.f);
}

// Rows are the filament left, columns the one changed to, and the minimum belongs to the column: 0
// becomes 15, 50 becomes 60, 150 stays. Without purging in the tower the volumes of the matrix are
// ignored and each row holds the minimums, but the matrix still sets the number of rows, so an
// empty one gives an empty result.
TEST(RammingFlushVolumes, MultipliedAndAtLeastTheMinimalPurge) {
    PrintConfig config;
    config.flush_volumes_matrix.values = {0, 100, 300, 0};
    config.flush_multiplier.value = 0.5;
    config.filament_minimal_purge_on_wipe_tower.values = {15, 60};
    config.purge_in_prime_tower.value = true;
    EXPECT_EQ(ramming_flush_volumes(config),
              (std::vector<std::vector<float>>{{15.f, 60.f}, {150.f, 60.f}}));
    config.purge_in_prime_tower.value = false;
    EXPECT_EQ(ramming_flush_volumes(config),
              (std::vector<std::vector<float>>{{15.f, 60.f}, {15.f, 60.f}}));
    config.flush_volumes_matrix.values.clear();
    EXPECT_TRUE(ramming_flush_volumes(config).empty());
}

TEST_F(PrintDrvQueries, ObjectsInZBandLargestFirst) {
    PrintObject* small = add_object();
    PrintObject* large = add_object(2);
    for (PrintObject* object : {small, large})
        for (int i = 0; i < 5; ++i)
            object->create_layer(i, 0.2, 0.2 * (i + 1), 0.2 * i + 0.1);
    // The objects were never sliced, so their boxes are filled in by hand: an area of 100 here
    // against 1000 for the other object.
    for (Layer* layer : small->layers())
        layer->sliced_bboxes = {BoundingBox(Point(0, 0), Point(10, 10))};
    for (Layer* layer : large->layers())
        layer->sliced_bboxes = {BoundingBox(Point(0, 0), Point(100, 10))};
    std::vector<std::vector<Layer*>> layers;
    std::vector<BoundingBox> boxes;
    std::vector<Points> shifts;
    // The returned indexes are ordered by size, largest first, but the three output lists stay in
    // the order of the print's objects: layers[0] belongs to the small object although it is
    // ranked second.
    EXPECT_EQ(print.objects_in_z_band(0.3f, 0.6f, layers, boxes, shifts),
              (std::vector<size_t>{1, 0}));
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].size(), 2u); // 0.4 and 0.6
    EXPECT_EQ(layers[0].front()->print_z, small->layers()[1]->print_z);
    EXPECT_EQ(shifts[1], (Points{Point(0, 0), Point(1000, 0)}));

    // A band below every layer: nothing, boxes of no area.
    EXPECT_EQ(print.objects_in_z_band(-1.f, 0.1f, layers, boxes, shifts).size(), 2u);
    EXPECT_TRUE(layers[0].empty() && layers[1].empty());
    EXPECT_FALSE(boxes[0].defined);

    print.set_plate_origin(Vec3d(100, 50, 0));
    EXPECT_EQ(print.plate_relative(Vec2d(110, 55)), Vec2d(10, 5));
    // Scaled units are millionths of a millimetre: 110000000 is 110 mm, less the plate's 100
    // leaves 10.
    const Vec2d unscaled = print.unscaled_relative(Point(110000000, 55000000));
    EXPECT_NEAR(unscaled.x(), 10, 1e-9);
    EXPECT_NEAR(unscaled.y(), 5, 1e-9);
}

} // namespace
} // namespace Plyvex
