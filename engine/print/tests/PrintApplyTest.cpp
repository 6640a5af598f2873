/*
 * Applies a model and a full configuration to a print again and again and checks what an apply
 * keeps and what it starts over. The usual path is one apply to create the print objects,
 * mark_all_done to close their steps, an edit, and a second apply. The returned status, the
 * PrintObject pointers and the steps that are open again then show how far the edit reached. The
 * marking must come between the two applies, since an open step proves nothing unless it was
 * closed before. Other tests call the comparing and grouping functions directly.
 */
#include "engine/config/Exception.hpp"
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/ModelSynchronisation.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintConfigDiff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

// A model of 10 mm boxes and a complete configuration with two filaments,
// applied to a print whose steps the tests mark done and inspect.
struct ApplyFixture : ::testing::Test {
    Model model;
    DynamicPrintConfig full;
    Print print;
    // Counts the calls of the print's cancel callback; one test checks that there were some.
    int cancels = 0;

    ApplyFixture() {
        full.apply_all(PrintConfig(), true);
        full.apply_all(PrintObjectConfig(), true);
        full.apply_all(PrintRegionConfig(), true);
        set(full, "filament_diameter", "1.75,1.75");
        set(full, "nozzle_diameter", "0.4,0.4");
        set(full, "filament_colour", "#FF0000,#00FF00");
        set(full, "wipe_tower_x", "10,20");
        set(full, "retraction_length", "0.8,0.8");
        set(full, "filament_retraction_length", "nil,nil");
        // Two filaments and a prime tower with nothing to wipe would switch
        // the tower off on every apply.
        set(full, "enable_prime_tower", "0");
        print.set_cancel_callback([this] { ++cancels; });
    }
    // A fatal assertion needs a function returning void, so the check lives in this helper, where
    // the constructor can use it too. A failure leaves just the helper, and the caller goes on.
    static void set(ConfigBase& config, const std::string& key, const std::string& value) {
        ASSERT_TRUE(config.set_from_text(key, value)) << key;
    }
    ModelObject* add_box(double x, double y = 0.) {
        ModelObject* object = model.add_object();
        object->add_volume(TriangleMesh(test::box({0, 0, 0}, {10, 10, 10})));
        object->add_instance()->transformation.set_offset({x, y, 0});
        return object;
    }
    ApplyStatus apply() { return print.apply(model, full); }

    void mark_all_done() {
        // Marks the print objects that exist now. One created by a later apply therefore shows up
        // with its full number of open steps.
        for (PrintObject* object : print.objects())
            for (size_t i = 0; i < print_object_step_count; ++i) {
                object->mark_step_started(PrintObjectStep(i));
                object->mark_step_done(PrintObjectStep(i));
            }
        for (size_t i = 0; i < print_step_count; ++i) {
            print.mark_step_started(PrintStep(i));
            print.mark_step_done(PrintStep(i));
        }
    }
    std::vector<int> fresh_print_steps() {
        std::vector<int> out;
        for (size_t i = 0; i < print_step_count; ++i)
            if (!print.is_step_done(PrintStep(i)))
                out.push_back(int(i));
        return out;
    }
    std::vector<int> fresh_object_steps(const PrintObject& object) {
        std::vector<int> out;
        for (size_t i = 0; i < print_object_step_count; ++i)
            if (!object.is_step_done(PrintObjectStep(i)))
                out.push_back(int(i));
        return out;
    }
    // The print object made from the model object with this id.
    PrintObject* object_of(uint64_t id) {
        // Matched by id and not by address, because the print holds a model of its own. A model
        // object with several transform groups has several print objects, of which the first is
        // returned.
        for (PrintObject* object : print.objects())
            if (object->model_object()->id() == id)
                return object;
        return nullptr;
    }
};

TEST_F(ApplyFixture, SecondApplyWithNothingChangedChangesNothingButTheSupport) {
    add_box(0);
    add_box(30);
    EXPECT_NE(apply(), APPLY_STATUS_NONE);
    ASSERT_EQ(print.objects().size(), 2u);
    EXPECT_EQ(print.modified_count(), 1);
    for (const PrintObject* object : print.objects()) {
        ASSERT_TRUE(object->region_set());
        EXPECT_FALSE(object->region_list().empty());
    }
    EXPECT_FALSE(print.regions().empty());
    // The print's model shares the meshes, it does not copy them.
    EXPECT_EQ(print.model().objects[0]->volumes[0]->mesh_ptr(),
              model.objects[0]->volumes[0]->mesh_ptr());

    mark_all_done();
    // A copy of the pointer list: equality below means the very same print objects, not just
    // similar ones.
    const PrintObjectPtrs before = print.objects();
    EXPECT_EQ(apply(), APPLY_STATUS_NONE);
    EXPECT_EQ(print.modified_count(), 1);
    EXPECT_EQ(print.objects(), before);
    // Support runs again after every apply, whatever changed.
    for (const PrintObject* object : print.objects())
        EXPECT_EQ(fresh_object_steps(*object), (std::vector<int>{6, 8}));
}

// Stacked modifiers give one modifier several entries (one per region below it that it
// changes); an unchanged apply keeps the object's region set and its steps.
TEST_F(ApplyFixture, StackedModifiersKeepTheirStepsOnAnUnchangedApply) {
    ModelObject* object = add_box(0);
    // The four modifiers fill the same cube, so a later one lies over regions made by the earlier
    // ones. With the box there are five volumes; one entry for each would make 5, hence the check
    // for more than 5 below.
    for (const char* walls : {"3", "4", "2", "3"})
        set(object
                ->add_volume(TriangleMesh(test::box({2, 2, 2}, {6, 6, 6})),
                             ModelVolumeType::PARAMETER_MODIFIER)
                ->config.config,
            "wall_loops", walls);
    EXPECT_NE(apply(), APPLY_STATUS_NONE);
    ASSERT_EQ(print.objects().size(), 1u);
    const size_t regions = print.regions().size();
    EXPECT_EQ(regions, 3u); // two, three and four walls
    // The later modifiers change more than one region below them.
    EXPECT_GT(print.objects().front()->region_set()->ranges.at(0).volume_regions.size(), 5u);

    mark_all_done();
    EXPECT_EQ(apply(), APPLY_STATUS_NONE);
    EXPECT_EQ(print.regions().size(), regions);
    EXPECT_EQ(fresh_object_steps(*print.objects().front()), (std::vector<int>{6, 8}));
}

TEST_F(ApplyFixture, ConfigurationDiffs) {
    PrintConfig current;
    current.apply_all(full, true);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> changes;
        int32_t plate;
        std::vector<std::string> print_diff;
        bool override_kept;
        std::vector<std::string> full_diff;
    };
    // wipe_tower_x starts as 10,20. Against 10,25 plate 0 sees 10 twice and plate 1 sees 20 and
    // 25; plates 5 and -1 have no entry in either list and show no difference, while plate 2 finds
    // 30 in just one of them. A nil for a filament leaves the printer's 0.8 in place: 1.5,nil
    // means 1.5,0.8 and is a difference, but 0.8,nil means 0.8,0.8 and is none, though the full
    // configurations still differ in the filament's own key.
    const Case cases[] = {
        {"nothing", {}, 0, {}, false, {}},
        {"tower elsewhere", {{"wipe_tower_x", "10,25"}}, 0, {}, false, {}},
        {"tower here", {{"wipe_tower_x", "10,25"}}, 1, {"wipe_tower_x"}, false, {"wipe_tower_x"}},
        {"past both lists", {{"wipe_tower_x", "10,25"}}, 5, {}, false, {}},
        {"negative plate", {{"wipe_tower_x", "10,25"}}, -1, {}, false, {}},
        {"one list longer",
         {{"wipe_tower_x", "10,20,30"}},
         2,
         {"wipe_tower_x"},
         false,
         {"wipe_tower_x"}},
        {"filament retraction",
         {{"filament_retraction_length", "1.5,nil"}},
         0,
         {"retraction_length"},
         true,
         {"filament_retraction_length"}},
        {"same as the printer",
         {{"filament_retraction_length", "0.8,nil"}},
         0,
         {},
         false,
         {"filament_retraction_length"}},
        {"printer retraction",
         {{"retraction_length", "2,2"}},
         0,
         {"retraction_length"},
         false,
         {"retraction_length"}},
    };
    for (const Case& c : cases) {
        DynamicPrintConfig wanted = full;
        for (const auto& [key, value] : c.changes)
            set(wanted, key, value);
        // Created anew in the loop, so an override left by one case cannot be taken for that of
        // the next.
        DynamicPrintConfig overrides;
        EXPECT_EQ(diff_print_config(current, wanted, overrides, c.plate), c.print_diff) << c.name;
        EXPECT_EQ(overrides.has("retraction_length"), c.override_kept) << c.name;
        EXPECT_EQ(diff_full_config(full, wanted, c.plate), c.full_diff) << c.name;
    }
}

TEST_F(ApplyFixture, FilamentRetractionReachesThePrintSettings) {
    add_box(0);
    apply();
    set(full, "filament_retraction_length", "1.5,nil");
    EXPECT_NE(apply(), APPLY_STATUS_NONE);
    // The first filament's 1.5 replaces the printer's 0.8, and the nil of the second leaves it.
    EXPECT_EQ(print.config().retraction_length.values, (std::vector<double>{1.5, 0.8}));
    // A change of the tower's position on another plate is no change.
    set(full, "wipe_tower_x", "10,99");
    EXPECT_EQ(apply(), APPLY_STATUS_NONE);
    // Just the plate index changes here; full already held 10,99 at the apply before, which
    // returned NONE. On plate 1 the second entry counts, so the same settings are now a change.
    print.set_plate_index(1);
    EXPECT_NE(apply(), APPLY_STATUS_NONE);
}

TEST_F(ApplyFixture, ObjectsAppendedReorderedAndRemovedKeepTheirPrintObjects) {
    ModelObject* a = add_box(0);
    ModelObject* b = add_box(30);
    apply();
    PrintObject* pa = object_of(a->id());
    PrintObject* pb = object_of(b->id());
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);

    // Appended: the old print objects keep their results.
    mark_all_done();
    ModelObject* c = add_box(60);
    EXPECT_NE(apply(), APPLY_STATUS_NONE);
    ASSERT_EQ(print.objects().size(), 3u);
    EXPECT_EQ(print.objects()[0], pa);
    EXPECT_EQ(print.objects()[1], pb);
    EXPECT_EQ(fresh_object_steps(*pa), (std::vector<int>{6, 8}));
    EXPECT_EQ(fresh_object_steps(*object_of(c->id())).size(), print_object_step_count);
    EXPECT_EQ(fresh_print_steps(), (std::vector<int>{0, 1, 2, 3}));

    // Reordered: the same print objects in the new order.
    mark_all_done();
    PrintObject* pc = object_of(c->id());
    // Swaps the pointers alone: the order becomes c, b, a, while ids and contents stay.
    std::swap(model.objects[0], model.objects[2]);
    EXPECT_EQ(apply(), APPLY_STATUS_RESET);
    EXPECT_EQ(print.objects(), (PrintObjectPtrs{pc, pb, pa}));
    EXPECT_EQ(fresh_object_steps(*pa), (std::vector<int>{6, 8}));
    EXPECT_EQ(print.model().objects[0]->id(), c->id());

    // Removed: only its print object goes.
    mark_all_done();
    // The id is taken before the deletion, because b cannot be read afterwards.
    const uint64_t removed = b->id();
    ASSERT_TRUE(model.delete_object(b));
    EXPECT_EQ(apply(), APPLY_STATUS_RESET);
    EXPECT_EQ(print.objects(), (PrintObjectPtrs{pc, pa}));
    EXPECT_EQ(print.model().objects.size(), 2u);
    EXPECT_EQ(object_of(removed), nullptr);
    EXPECT_EQ(fresh_object_steps(*pc), (std::vector<int>{6, 8}));
    EXPECT_GT(cancels, 0);
    // The print's regions are those of the remaining objects, numbered in order.
    for (size_t i = 0; i < print.regions().size(); ++i)
        EXPECT_EQ(print.regions()[i]->print_region_id(), int32_t(i));

    // A model that is another model altogether starts over.
    Model other;
    // The copy has the contents of model, by now c and a, but new ids. Its second object
    // corresponds to a, whose old id must be gone from the print while the new one is found.
    other.assign_copy(model);
    other.assign_new_ids();
    const uint64_t old_id = a->id();
    EXPECT_NE(print.apply(other, full), APPLY_STATUS_NONE);
    EXPECT_EQ(print.objects().size(), 2u);
    EXPECT_EQ(object_of(old_id), nullptr);
    EXPECT_NE(object_of(other.objects[1]->id()), nullptr);
}

TEST_F(ApplyFixture, InstancesGroupByTransformWithTruncatedShifts) {
    // In units of 1e-6 mm this offset is 10000000.5 and -3000000.9. Cutting off the fractions
    // gives 10000000 and -3000000, where rounding would give -3000001 for y.
    ModelObject* object = add_box(10.0000005, -3.0000009);
    object->add_instance()->transformation.set_offset({50, 20, 0});
    ModelInstance* turned = object->add_instance();
    turned->transformation.set_rotation({0, 0, 0.5});
    ModelInstance* outside = object->add_instance();
    // A placement wholly outside the print volume is left out, like the one that is not printable.
    // Of five placements three remain, two in the plain group and one in the turned group.
    outside->print_volume_state = ModelInstancePrintVolumeState::FullyOutside;
    object->add_instance()->printable = false;

    const std::vector<InstanceGroup> groups = group_instances_by_transform(*object);
    ASSERT_EQ(groups.size(), 2u);
    const InstanceGroup& plain =
        transforms_equal(groups[0].transform, Transform3d::Identity()) ? groups[0] : groups[1];
    ASSERT_EQ(plain.instances.size(), 2u);
    EXPECT_EQ(plain.instances[0].shift, Point(10000000, -3000000));
    EXPECT_EQ(plain.instances[1].shift, Point(50000000, 20000000));
    EXPECT_TRUE(transform_less(groups[0].transform, groups[1].transform));

    // Placements and a transform change: one print object per group, the
    // moved placement keeps its object.
    apply();
    ASSERT_EQ(print.objects().size(), 2u);
    const PrintObjectPtrs before = print.objects();
    mark_all_done();
    // This is the second plain placement. Its shift changes but not its transform, so it stays in
    // its group: the status is a reset, yet the same two print objects remain, with just steps 6
    // and 8 open.
    object->instances[1]->transformation.set_offset({60, 20, 0});
    EXPECT_EQ(apply(), APPLY_STATUS_RESET);
    EXPECT_EQ(print.objects(), before);
    for (const PrintObject* kept : before)
        EXPECT_EQ(fresh_object_steps(*kept), (std::vector<int>{6, 8}));

    // The object itself switched off and on again.
    object->printable = false;
    apply();
    EXPECT_TRUE(print.objects().empty());
    object->printable = true;
    apply();
    EXPECT_EQ(print.objects().size(), 2u);

    // No printable placement left: no print object.
    for (ModelInstance* instance : object->instances)
        instance->printable = false;
    apply();
    EXPECT_TRUE(print.objects().empty());
}

TEST_F(ApplyFixture, CustomGCodeChangesResetByKind) {
    struct Case {
        const char* name;
        const char* filaments;
        CustomGCodeItem changed;
        std::vector<int> print_steps;
    };
    // The first value is print_z and the second the type, 1 or 2. A case moves one of the two
    // items from 5 to 6 and leaves the other alone.
    const CustomGCodeItem pause{5., 1, 1, "", ""};
    const CustomGCodeItem tool{5., 2, 2, "", ""};
    // Step 2 opens in the four cases. Step 0 opens as well just for a tool change with two
    // filaments; with one filament the same change is treated like a pause.
    const Case cases[] = {
        {"pause, one filament", "1.75", {6., 1, 1, "", ""}, {2}},
        {"tool change, one filament", "1.75", {6., 2, 2, "", ""}, {2}},
        {"pause, two filaments", "1.75,1.75", {6., 1, 1, "", ""}, {2}},
        {"tool change, two filaments", "1.75,1.75", {6., 2, 2, "", ""}, {0, 2}},
    };
    for (const Case& c : cases) {
        Model scene;
        // An object without placements keeps the objects' own resets away.
        scene.add_object()->add_volume(TriangleMesh(test::box({0, 0, 0}, {1, 1, 1})));
        scene.custom_gcodes_per_plate[0] = {1, {pause, tool}};
        DynamicPrintConfig settings = full;
        set(settings, "filament_diameter", c.filaments);
        Print own;
        own.apply(scene, settings);
        for (size_t i = 0; i < print_step_count; ++i) {
            own.mark_step_started(PrintStep(i));
            own.mark_step_done(PrintStep(i));
        }
        (c.changed.type == 2 ? scene.custom_gcodes_per_plate[0].gcodes[1]
                             : scene.custom_gcodes_per_plate[0].gcodes[0]) = c.changed;
        EXPECT_EQ(own.apply(scene, settings), APPLY_STATUS_RESET) << c.name;
        std::vector<int> fresh;
        for (size_t i = 0; i < print_step_count; ++i)
            if (!own.is_step_done(PrintStep(i)))
                fresh.push_back(int(i));
        EXPECT_EQ(fresh, c.print_steps) << c.name;
        // Item 0 is the pause: it reads 6 when it was the one moved, and still 5 when the tool
        // change was.
        EXPECT_EQ(own.model().custom_gcodes_per_plate.at(0).gcodes[0].print_z,
                  c.changed.type == 2 ? 5. : 6.)
            << c.name;
        // Stored: the same G-code again is no change.
        EXPECT_EQ(own.apply(scene, settings), APPLY_STATUS_NONE) << c.name;
    }
}

TEST_F(ApplyFixture, SupportVolumeTurnedIntoEnforcerKeepsItsVolume) {
    ModelObject* object = add_box(0);
    object->add_volume(TriangleMesh(test::box({0, 0, 0}, {2, 2, 2})),
                       ModelVolumeType::SUPPORT_BLOCKER);
    apply();
    mark_all_done();
    // Points into the print's own model, so equality after the next apply shows that the volume
    // was updated in place and not replaced.
    const ModelVolume* kept = print.model().objects[0]->volumes[1];
    object->volumes[1]->set_type(ModelVolumeType::SUPPORT_ENFORCER);
    EXPECT_EQ(apply(), APPLY_STATUS_RESET);
    EXPECT_EQ(print.model().objects[0]->volumes[1], kept);
    EXPECT_EQ(kept->type(), ModelVolumeType::SUPPORT_ENFORCER);
    // Steps 6 and 8 open after an unchanged apply too, so the new type costs no step beyond those.
    EXPECT_EQ(fresh_object_steps(*print.objects()[0]), (std::vector<int>{6, 8}));

    // A changed part regenerates the object.
    object->volumes[0]->set_transformation_matrix(Transform3d(Eigen::Translation3d(1, 0, 0)));
    EXPECT_EQ(apply(), APPLY_STATUS_RESET);
    ASSERT_EQ(print.objects().size(), 1u);
    EXPECT_EQ(fresh_object_steps(*print.objects()[0]).size(), print_object_step_count);
}

TEST_F(ApplyFixture, ScarfSeamFromAnyLevelTurnsTheJointSeamOn) {
    ModelObject* object = add_box(0);
    EXPECT_FALSE(any_object_has_scarf_seam(model.objects, full));
    // The range from 1 to 2 is the one place with a scarf seam; the check above shows that the
    // object and full have none.
    object->layer_config_ranges[{1., 2.}].config.set_from_text("seam_slope_type", "all");
    EXPECT_TRUE(any_object_has_scarf_seam(model.objects, full));
    apply();
    EXPECT_TRUE(print.full_print_config().option<ConfigOptionBool>("has_scarf_joint_seam")->value);

    // The key must already be in the configuration for apply to turn it on; without it apply
    // throws instead of adding it.
    DynamicPrintConfig without = full;
    without.erase("has_scarf_joint_seam");
    EXPECT_THROW(print.apply(model, without), UnknownOptionException);
}

} // namespace
} // namespace Plyvex
