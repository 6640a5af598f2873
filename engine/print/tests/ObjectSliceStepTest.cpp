// The object's slice step end to end: layers from the height profile,
// volumes into regions, islands and first-layer groups; and the slices of
// its support volumes.

#include "engine/print/ObjectSliceStep.hpp"
#include "testing/CapturedLog.hpp"

#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/ObjectRegionSet.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/slicing/MeshSlicer.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/slicing/tests/AreaSums.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cstdio>
#include <memory>

namespace Plyvex {
namespace {

using testing_support::mm2;

// A model object placed once, made into a print object of a print with
// default settings and 0.2 mm layers.
struct SliceFixture : ::testing::Test {
    Model model;
    ModelObject* object = model.add_object();
    Print print;
    PrintObject* made = nullptr;

    SliceFixture() {
        // make() reads instances[0] of the model object, so one instance has to exist before it
        // runs.
        object->add_instance();
        print.config().resolution.value = 0.01;
        print.config().filament_shrink.values = {100.};
        print.config().filament_diameter.values = {1.75};
        print.config().nozzle_diameter.values = {0.4};
    }
    ModelVolume* add_volume(IndexedMesh mesh, ModelVolumeType type = ModelVolumeType::MODEL_PART) {
        return object->add_volume(TriangleMesh(std::move(mesh)), type);
    }
    // The print object with its regions and slicing parameters.
    PrintObject& make(double height, double layer_height = 0.2) {
        PrintInstances instances{{nullptr, object->instances[0], {}}};
        made = new PrintObject(&print, object, Transform3d::Identity(), instances);
        print.objects().push_back(made);
        PrintObjectConfig& config = made->config();
        config.layer_height.value = layer_height;
        // The first layer gets the common height too, so a height of 20 at 0.2 gives 100 equal
        // layers.
        print.config().initial_layer_print_height.value = layer_height;
        config.elefant_foot_compensation_layers.value = 1;
        config.make_overhang_printable_angle.value = 90;
        auto* set = new ObjectRegionSet;
        PrintRegionConfig defaults;
        defaults.wall_filament.value = 1;
        defaults.sparse_infill_filament.value = 1;
        defaults.solid_infill_filament.value = 1;
        defaults.outer_wall_line_width = ConfigOptionFloatOrPercent(0.42, false);
        // The regions are built from the volumes present now, so parts and modifiers have to be
        // added before make(). Support volumes can come later, as the test that slices them by
        // type shows.
        build_object_region_set(*set, object->volumes, build_layer_ranges({}), defaults,
                                Transform3d::Identity(), 1, 0, {});
        made->set_region_set(ObjectRegionSetRef(set));
        // These are worked out once from the configs as they stand. A later change to the raft
        // settings in config() does not reach them, so a test that adds a raft sets the layer
        // count here as well.
        made->slicing_parameters() =
            ObjectSlicingParams::from_config(print.config(), config, height, {});
        return *made;
    }
    // Runs the step quietly.
    void slice() {
        // The log is taken and dropped. If the step throws, the take is skipped and the capture
        // stays open, so tests that expect an exception call made->slice() themselves.
        testing_support::start_log_capture();
        made->slice();
        testing_support::take_log_capture();
    }
};

TEST_F(SliceFixture, CubeGivesOneIslandPerLayer) {
    // A 20 mm cube on the bed centred at the origin.
    add_volume(test::cube(20, {0, 0, 10}));
    make(20);
    slice();
    ASSERT_EQ(made->layers().size(), 100u);
    for (const Layer* layer : made->layers()) {
        ASSERT_EQ(layer->sliced_polygons.size(), 1u) << layer->layer_id;
        ASSERT_EQ(layer->sliced_bboxes.size(), 1u);
        EXPECT_NEAR(test::net_area_sum(layer->sliced_polygons), 400 * mm2, 0.01 * mm2);
        ASSERT_EQ(layer->layer_regions.size(), 1u);
        EXPECT_EQ(layer->layer_regions[0]->raw_slices,
                  layer->layer_regions[0]->slices.to_expolygons());
    }
    EXPECT_NEAR(made->layers()[0]->print_z, 0.2, 1e-9);
    // The last layer spans 19.8 to 20 mm and is cut at its middle, 19.9.
    EXPECT_NEAR(made->layers()[99]->slice_z, 19.9, 1e-9);
    EXPECT_EQ(made->layers()[1]->lower_layer, made->layers()[0]);
    EXPECT_EQ(made->layers()[99]->upper_layer, nullptr);
    // One model part gives one volume entry and one group, and both match the island of the lowest
    // layer, since no other part adds to it or cuts it.
    ASSERT_EQ(made->first_layer_volume_slices().size(), 1u);
    EXPECT_EQ(made->first_layer_volume_slices()[0].slices, made->layers()[0]->sliced_polygons);
    ASSERT_EQ(made->first_layer_groups().size(), 1u);
    EXPECT_EQ(made->first_layer_groups()[0].slices, made->layers()[0]->sliced_polygons);
    EXPECT_TRUE(made->is_step_done(PrintObjectStep::Slice));

    // Done: a second call returns at once, reporting nothing.
    Layer* first = made->layers()[0];
    testing_support::start_log_capture();
    made->slice();
    EXPECT_EQ(testing_support::take_log_capture(), "");
    EXPECT_EQ(made->layers()[0], first);
}

// The 0.2 mm compensation moves each side inwards, so the region's square goes from 20 to 20 - 2 *
// 0.2 = 19.6 mm, or 384.16 mm² in area. The layer's own polygons keep the uncompensated 400 mm².
TEST_F(SliceFixture, ElephantFootShrinksTheFirstLayerButNotItsIsland) {
    add_volume(test::cube(20, {0, 0, 10}));
    make(20).config().elefant_foot_compensation.value = 0.2;
    slice();
    const Layer& first = *made->layers()[0];
    EXPECT_NEAR(test::net_area_sum(first.layer_regions[0]->slices.to_expolygons()),
                19.6 * 19.6 * mm2, 0.01 * mm2);
    EXPECT_NEAR(test::net_area_sum(first.sliced_polygons), 400 * mm2, 0.01 * mm2);

    // A raft turns the compensation off.
    made->config().raft_layers.value = 2;
    // make() filled the slicing parameters without a raft, so the count has to be set beside the
    // config value. It also shifts the layer ids, which then start at 2.
    made->slicing_parameters().raft_base_layer_count = 2;
    {
        // The step is Done after the first run and would return at once, so it is reset first. The
        // reset is made under the state mutex, and the braces release it before slice() changes
        // the step's state itself.
        std::scoped_lock lock(print.state_mutex());
        made->reset_step(PrintObjectStep::Slice);
    }
    slice();
    EXPECT_NEAR(test::net_area_sum(made->layers()[0]->layer_regions[0]->slices.to_expolygons()),
                400 * mm2, 0.01 * mm2);
    EXPECT_EQ(made->layers()[0]->layer_id, 2u);
}

TEST_F(SliceFixture, LayersFromIntervals) {
    add_volume(test::cube(20, {0, 0, 10}));
    PrintObject& o = make(20);
    o.slicing_parameters().raft_base_layer_count = 1;
    o.slicing_parameters().raft_interface_layer_count = 1;
    o.slicing_parameters().object_bottom_z = 0.5;
    // The list holds pairs of bottom and top, here 0 to 0.2 and 0.2 to 0.4. Ids start after the 1
    // + 1 raft layers, print_z is the top plus the object's bottom (0.2 + 0.5 = 0.7), and slice_z
    // is the middle of the pair without that shift (0.1).
    o.create_layers({0, 0.2, 0.2, 0.4});
    ASSERT_EQ(o.layers().size(), 2u);
    const Layer& a = *o.layers()[0];
    const Layer& b = *o.layers()[1];
    EXPECT_EQ(a.layer_id, 2u);
    EXPECT_EQ(b.layer_id, 3u);
    EXPECT_DOUBLE_EQ(a.slice_z, 0.1);
    EXPECT_DOUBLE_EQ(b.slice_z, 0.30000000000000004);
    EXPECT_DOUBLE_EQ(a.print_z, 0.7);
    EXPECT_DOUBLE_EQ(b.print_z, 0.9);
    EXPECT_DOUBLE_EQ(a.height, 0.2);
    EXPECT_EQ(a.upper_layer, &b);
    EXPECT_EQ(b.lower_layer, &a);
}

TEST_F(SliceFixture, NothingSlicedIsAnError) {
    // A part floating wholly above the object's layers leaves every layer
    // empty; all are removed from the top.
    add_volume(test::cube(20, {0, 0, 50}));
    // The cube spans z 40 to 60, while 5 mm gives 25 layers that end far below it.
    make(5);
    testing_support::start_log_capture();
    EXPECT_THROW(made->slice(), SlicingError);
    testing_support::take_log_capture();
    EXPECT_TRUE(made->layers().empty());
    EXPECT_FALSE(made->is_step_done(PrintObjectStep::Slice));
}

TEST_F(SliceFixture, CanceledPrintSlicesNothing) {
    add_volume(test::cube(20, {0, 0, 10}));
    make(20);
    print.cancel();
    EXPECT_THROW(made->slice(), CanceledException);
    EXPECT_TRUE(made->layers().empty());
}

TEST_F(SliceFixture, SameLayersOnOneAndEightThreads) {
    // Overlapping parts with a negative part and a modifier: the clipping
    // path runs in parallel.
    add_volume(test::cube(20, {0, 0, 10}));
    add_volume(test::cube(12, {8, 0, 6}));
    add_volume(test::cube(4, {0, 0, 10}), ModelVolumeType::NEGATIVE_VOLUME);
    ModelVolume* modifier =
        add_volume(test::cube(6, {-6, 0, 10}), ModelVolumeType::PARAMETER_MODIFIER);
    ASSERT_TRUE(settings_set_option_text(&modifier->config, "wall_loops", "5"));
    std::vector<std::vector<ExPolygons>> runs;
    for (int threads : {1, 8}) {
        print.objects().clear();
        // The list holds the raw pointer, so it is emptied before the object is deleted. In the
        // first round made is null and the delete does nothing.
        delete made;
        make(20).config().elefant_foot_compensation.value = 0.15;
        // A TBB loop started inside the arena uses at most this many threads, which makes the
        // one-thread run the reference for the eight-thread run.
        tbb::task_arena arena(threads);
        arena.execute([&] { slice(); });
        std::vector<ExPolygons> all;
        for (const Layer* layer : made->layers()) {
            all.push_back(layer->sliced_polygons);
            for (const RegionLayer* region : layer->layer_regions)
                all.push_back(region->slices.to_expolygons());
        }
        runs.push_back(std::move(all));
    }
    // The comparison is exact, down to the order of islands, regions and points, so an order that
    // depended on thread timing would fail here.
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(SliceFixture, SupportVolumesSlicedByType) {
    add_volume(test::cube(20, {0, 0, 10}));
    PrintObject& o = make(20);
    slice();
    // With no volume of the type the result is an empty list, not one empty entry per layer.
    EXPECT_TRUE(o.slice_volumes_of_type(ModelVolumeType::SUPPORT_ENFORCER).empty());

    // Two enforcers overlapping from z 8 to 10.
    add_volume(test::cube(4, {0, 0, 10}), ModelVolumeType::SUPPORT_ENFORCER);
    add_volume(test::box({1, -2, 0}, {5, 2, 10}), ModelVolumeType::SUPPORT_ENFORCER);
    const std::vector<Polygons> enforcers =
        o.slice_volumes_of_type(ModelVolumeType::SUPPORT_ENFORCER);
    ASSERT_EQ(enforcers.size(), o.layers().size());
    const auto area = [](const Polygons& polygons) {
        double a = 0;
        for (const Polygon& p : polygons)
            a += p.signed_area();
        return a;
    };
    // Layer 0: only the box; layer 45 (z 9.1): the union of both; layer 55
    // (z 11.1): only the cube; layer 70: nothing.
    EXPECT_NEAR(area(enforcers[0]), 16 * mm2, 0.01 * mm2);
    ASSERT_EQ(enforcers[45].size(), 1u);
    // The cube covers x -2 to 2 and the box 1 to 5, so the union is 7 by 4 mm = 28 mm². Kept apart
    // they would give 32 mm² and two polygons.
    EXPECT_NEAR(area(enforcers[45]), 28 * mm2, 0.01 * mm2);
    EXPECT_NEAR(area(enforcers[55]), 16 * mm2, 0.01 * mm2);
    EXPECT_TRUE(enforcers[70].empty());
    EXPECT_TRUE(o.slice_volumes_of_type(ModelVolumeType::SUPPORT_BLOCKER).empty());
}

TEST_F(SliceFixture, RefinedElephantMatchesTheBareMeshSlice) {
    std::optional<IndexedMesh> mesh = test::refined_elephant_on_bed();
    if (!mesh)
        GTEST_SKIP() << "libcgal-demo is not installed: no refined elephant";
    float height = 0;
    for (const Vec3f& v : mesh->vertices)
        height = std::max(height, v.z());
    // Copied before the mesh is moved into the volume, since the bare slice needs it afterwards.
    const IndexedMesh bare = *mesh;
    add_volume(std::move(*mesh));
    PrintObject& o = make(double(height));
    slice();
    ASSERT_GT(o.layers().size(), 250u);
    // The bare cut in the object's centred frame, with the same options.
    MeshSliceExOptions options;
    options.transform = o.centred_transformation();
    options.gap_closing_radius = float(o.config().slice_closing_radius.value);
    options.simplify_tolerance = 0.0025;
    std::vector<float> zs;
    for (const Layer* layer : o.layers())
        zs.push_back(float(layer->slice_z));
    const std::vector<ExPolygons> expected = slice_mesh_to_expolygons(bare, zs, options, [] {});
    for (size_t i = 0; i < zs.size(); ++i) {
        const Layer& layer = *o.layers()[i];
        EXPECT_EQ(layer.sliced_polygons.size(), expected[i].size()) << i;
        const double want = test::net_area_sum(expected[i]);
        // The tolerance is 0.1 % of the layer's own area, so small cross-sections are held to the
        // same relative accuracy as large ones.
        EXPECT_NEAR(test::net_area_sum(layer.sliced_polygons), want, 1e-3 * want) << i;
    }
}

} // namespace
} // namespace Plyvex
