/*
 * Checks when two print objects may share slices, how a borrower receives and loses its owner's
 * layers, and how the support pass treats owners and borrowers. The tests build on a small model
 * whose two objects hold copies of one volume, and turn these into print objects registered with a
 * Print. Sharing is decided from the model and the transforms; borrowing then hands over pointers
 * to the owner's layers, so the owner's lifetime matters to the borrower. The last test runs the
 * pass inside a cancelled TBB group.
 */
#include "engine/print/SharedObjectSlices.hpp"

#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

// Two model objects of one box mesh, each placed once.
struct SharedSlicesModel {
    // Declared before first and second, whose initializers call add_object on it. Members are
    // destroyed in reverse order, so print goes before the model its objects refer to.
    Model model;
    ModelObject* first = model.add_object();
    ModelObject* second = model.add_object();
    Print print;

    SharedSlicesModel() {
        const ModelVolume* volume =
            first->add_volume(TriangleMesh(test::box({0, 0, 0}, {10, 10, 5})));
        // Copied from the first object's volume, not built from a second box: equal contents in a
        // separate mesh do not count as the same, as one case below shows.
        second->add_volume_copy(*volume);
        first->add_instance();
        second->add_instance();
    }
    // Needs the object's first instance, which the constructor adds. The new object is also listed
    // in print as a raw pointer, so a test that deletes one must take it off that list first.
    PrintObject* make(ModelObject* object, const Transform3d& trafo = Transform3d::Identity()) {
        PrintInstances instances{{nullptr, object->instances[0], {}}};
        auto* made = new PrintObject(&print, object, trafo, instances);
        print.objects().push_back(made);
        return made;
    }
};

// The model is a separate base so that tests can use its members by name, while the table test can
// also create a fresh one for each case.
struct SharedSlicesPrint : ::testing::Test, SharedSlicesModel {};

TEST_F(SharedSlicesPrint, SamenessTable) {
    struct Case {
        std::string name;
        std::function<void(SharedSlicesModel&)> change;
        bool shares;
    };
    const std::vector<Case> cases = {
        {"identical", [](SharedSlicesModel&) {}, true},
        {"volume turned by 1e-6 rad",
         [](SharedSlicesModel& f) {
             // A turn of 1e-6 rad puts sine terms of about 1e-6 into the matrix, which is already
             // too much. The next case, at 1e-14, still passes, so volume matrices are compared
             // with a tolerance between the two.
             f.second->volumes[0]->set_transformation_matrix(
                 f.first->volumes[0]->get_matrix() *
                 Transform3d(Eigen::AngleAxisd(1e-6, Eigen::Vector3d::UnitZ())));
         },
         false},
        {"volume turned by 1e-14 rad",
         [](SharedSlicesModel& f) {
             f.second->volumes[0]->set_transformation_matrix(
                 f.first->volumes[0]->get_matrix() *
                 Transform3d(Eigen::AngleAxisd(1e-14, Eigen::Vector3d::UnitZ())));
         },
         true},
        {"same contents, separate mesh objects",
         [](SharedSlicesModel& f) {
             f.second->clear_volumes();
             f.second->add_volume(TriangleMesh(test::box({0, 0, 0}, {10, 10, 5})));
         },
         false},
        {"extruder key on one volume only",
         [](SharedSlicesModel& f) {
             // Extruder 1 is the default, yet naming it on a volume blocks sharing; the leniency
             // in the cases below is for the object's own settings.
             f.second->volumes[0]->config.config.set_from_text("extruder", "1");
         },
         false},
        // A missing extruder is the first one: a copy names it, its original need not.
        {"extruder 1 named on one object only",
         [](SharedSlicesModel& f) { f.second->config.config.set_from_text("extruder", "1"); },
         true},
        {"extruder 0 and extruder 1",
         [](SharedSlicesModel& f) {
             f.first->config.config.set_from_text("extruder", "0");
             f.second->config.config.set_from_text("extruder", "1");
         },
         true},
        {"extruder 2 named on one object only",
         [](SharedSlicesModel& f) { f.second->config.config.set_from_text("extruder", "2"); },
         false},
        {"other object settings",
         [](SharedSlicesModel& f) { f.second->config.config.set_from_text("wall_loops", "5"); },
         false},
        {"other volume settings",
         [](SharedSlicesModel& f) {
             f.second->volumes[0]->config.config.set_from_text("wall_loops", "5");
         },
         false},
        {"another volume type",
         [](SharedSlicesModel& f) {
             f.second->volumes[0]->set_type(ModelVolumeType::PARAMETER_MODIFIER);
         },
         false},
    };
    for (const Case& c : cases) {
        // The changes edit the model in place, so a shared fixture would carry one case's edits
        // into the next.
        SharedSlicesModel fixture;
        c.change(fixture);
        PrintObject* a = fixture.make(fixture.first);
        PrintObject* b = fixture.make(fixture.second);
        EXPECT_EQ(Print::can_share_slices(*b, *a), c.shares) << c.name;
    }
}

TEST_F(SharedSlicesPrint, ObjectTransformsCompareExactly) {
    Transform3d moved = Transform3d::Identity();
    // The next double after 1 is about 2.2e-16 away, far below the 1e-14 turn accepted for
    // volumes. Object transforms get no such tolerance.
    moved.matrix()(0, 0) = std::nextafter(1.0, 2.0);
    PrintObject* a = make(first);
    EXPECT_FALSE(Print::can_share_slices(*make(second, moved), *a));
    Transform3d nan = Transform3d::Identity();
    nan.matrix()(0, 3) = std::numeric_limits<double>::quiet_NaN();
    PrintObject* c = make(first, nan);
    // NaN is unequal to itself, so this object may not share even with itself.
    EXPECT_FALSE(Print::can_share_slices(*c, *c));
}

TEST_F(SharedSlicesPrint, BorrowersTakeTheOwnersLayersAndLoseThemWithTheOwner) {
    PrintObject* owner = make(first);
    PrintObject* borrower = make(second);
    // The link is made while the owner has no layers yet; the borrower gets them only at the copy
    // call, after the owner's have been created.
    borrower->borrow_layers_from(owner);
    Layer* layer = owner->create_layer(0, 0.2, 0.2, 0.1);
    layer->overhang_polygons = {ExPolygon(Polygon({{0, 0}, {10, 0}, {0, 10}}))};
    owner->add_support_layer(0, 0, 0.2, 0.2);
    owner->first_layer_groups().push_back({3, {7}, {}});
    borrower->copy_layers_from_shared_object();
    ASSERT_EQ(borrower->layers().size(), 1u);
    // Compares addresses: the borrower refers to the owner's layer and has no clone of it.
    EXPECT_EQ(borrower->layers()[0], layer);
    EXPECT_EQ(borrower->support_layers().size(), 1u);
    ASSERT_EQ(borrower->first_layer_groups().size(), 1u);
    EXPECT_EQ(borrower->first_layer_groups()[0].group_id, 3);
    // The same layers: copying the overhangs changes nothing.
    borrower->copy_layers_overhang_from_shared_object();
    // Source and target are one layer here, so the count must stay at 1, neither doubled nor
    // emptied.
    EXPECT_EQ(layer->overhang_polygons.size(), 1u);

    // The owner goes first: the borrower's pointers go with it.
    std::erase(print.objects(), owner);
    delete owner;
    EXPECT_TRUE(borrower->layers().empty());
    EXPECT_TRUE(borrower->support_layers().empty());
}

TEST_F(SharedSlicesPrint, SupportPassRunsOwnersAndMarksBorrowersDone) {
    PrintObject* owner = make(first);
    PrintObject* borrower = make(second);
    PrintObject* done = make(second);
    // This object has finished the step beforehand, so the pass must leave its timestamp as it is.
    done->mark_step_started(PrintObjectStep::Support);
    const uint64_t stamp = done->mark_step_done(PrintObjectStep::Support);
    std::vector<PrintObject*> ran;
    // Only owner is listed as an owner; borrower and done are reached through print.objects() and
    // must not be passed to the callback.
    support_step_pass(0, 3, {owner}, print.objects(), [&](PrintObject& o) { ran.push_back(&o); });
    EXPECT_EQ(ran, std::vector<PrintObject*>{owner});
    EXPECT_TRUE(borrower->is_step_done(PrintObjectStep::Support));
    // The pass leaves marking an owner to the step itself, and this callback only records the
    // call.
    EXPECT_FALSE(owner->is_step_done(PrintObjectStep::Support));
    EXPECT_EQ(done->step_table().entry(PrintObjectStep::Support).timestamp, stamp);

    // Resetting all step states of a fresh object takes no timestamp.
    EXPECT_FALSE(owner->invalidate_all_step_states());
    // Returns true because the pass had marked the support step done, so there was a state to
    // reset.
    EXPECT_TRUE(borrower->invalidate_all_step_states());
    EXPECT_FALSE(borrower->is_step_done(PrintObjectStep::Support));
}

// The print runs the pass in a loop over the objects: once another object's
// step has failed, that loop's group is cancelled while an owner's step still
// runs. Its nested loops must still visit every layer, or the step records a
// support with layers missing as done; its own failure still reaches the caller.
TEST_F(SharedSlicesPrint, OwnersStepRunsWholeInsideACancelledObjectLoop) {
    PrintObject* owner = make(first);
    constexpr size_t layers = 10000;
    // Four slots let the inner loop be split among threads, hence the atomic counter.
    tbb::task_arena(4).execute([&] {
        std::atomic<size_t> visited = 0;
        bool failure_kept = false;
        tbb::task_group_context objects;
        tbb::parallel_for(
            0, 1,
            [&](int) {
                // Cancels the very group this body runs in. By default a nested parallel_for is
                // bound to the surrounding group and would be cancelled along with it, so the
                // count reaches 10000 only if the pass runs the step in isolation from that group.
                objects.cancel_group_execution();
                support_step_pass(0, 1, {owner}, print.objects(), [&](PrintObject&) {
                    tbb::parallel_for(size_t(0), layers, [&](size_t) { ++visited; });
                });
                try {
                    // Isolation must not swallow errors: the exception has to come out of the pass
                    // on this thread, where the catch can see it.
                    support_step_pass(0, 1, {owner}, print.objects(),
                                      [](PrintObject&) { throw SlicingError("failed"); });
                } catch (const SlicingError&) {
                    failure_kept = true;
                }
            },
            objects);
        // Checked after the outer loop has returned, when its single iteration and the loops
        // nested in it are finished.
        EXPECT_EQ(visited.load(), layers);
        EXPECT_TRUE(failure_kept);
    });
}

} // namespace
} // namespace Plyvex
