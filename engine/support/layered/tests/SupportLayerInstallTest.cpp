// Support layer records, their storage and their installation as the
// object's support layers.

#include "engine/support/layered/SupportLayerInstall.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <set>

namespace Plyvex::support_test {
namespace {

// The storage owns the layer records, while the lists passed to installation hold plain pointers
// into it. It is a member so that the records outlive both the installation and the checks on
// them.
struct InstallFixture : ::testing::Test {
    SupportStack stack;
    SupportGenLayerStorage storage;

    // Makes a record spanning print_z - height to print_z. Passing false for with_area leaves the
    // polygons empty, which makes a layer with nothing to print. The unguarded allocation takes no
    // lock, so this is for one thread only.
    SupportGenLayer* make(SupportGenLayerType kind, double print_z, double height,
                          bool with_area = true) {
        SupportGenLayer& layer = storage.allocate_unguarded(kind);
        layer.print_z = print_z;
        layer.height = height;
        layer.lower_z = print_z - height;
        if (with_area)
            layer.polygons = rect_polygons(0, 0, 1, 1);
        return &layer;
    }
    const SupportLayerPtrs& installed() const { return stack.object->support_layers(); }
};

TEST_F(InstallFixture, LayersWithinATenthOfAMicronShareOneSupportLayer) {
    struct Case {
        const char* name;
        double offset;
        size_t layers;
    };
    // The two offsets lie on either side of the 1e-4 mm limit. Each case installs into a new
    // stack, so the layer count belongs to that case alone.
    for (const Case c : {Case{"0.9e-4 mm joins", 0.9e-4, 1}, Case{"1.5e-4 mm splits", 1.5e-4, 2}}) {
        SupportStack fresh;
        SupportGenLayerLists lists;
        lists.intermediate_layers = {make(SupportGenLayerType::Base, 1.0, 0.2)};
        lists.top_contacts = {make(SupportGenLayerType::TopContact, 1.0 + c.offset, 0.15)};
        install_support_layers(*fresh.object, lists, std::nullopt);
        ASSERT_EQ(fresh.object->support_layers().size(), c.layers) << c.name;
        if (c.layers == 1) {
            // A joined layer sits midway between its records, 1.000045 for the 0.9e-4 offset, and
            // takes the smaller of the heights 0.2 and 0.15.
            EXPECT_DOUBLE_EQ(fresh.object->support_layers()[0]->print_z, 1.0 + c.offset / 2)
                << c.name;
            EXPECT_DOUBLE_EQ(fresh.object->support_layers()[0]->height, 0.15) << c.name;
        }
    }
}

TEST_F(InstallFixture, EmptyGroupsTakeNoId) {
    SupportGenLayerLists lists;
    lists.intermediate_layers = {make(SupportGenLayerType::Base, 0.2, 0.2),
                                 make(SupportGenLayerType::Base, 0.4, 0.2, false),
                                 make(SupportGenLayerType::Base, 0.6, 0.2)};
    const SupportGenLayerPtrs all = install_support_layers(*stack.object, lists, std::nullopt);
    // The returned list still holds the record without area; only the installed layers leave it
    // out. Ids stay consecutive, so the layer at 0.6 gets id 1, not 2.
    EXPECT_EQ(all.size(), 3u);
    ASSERT_EQ(installed().size(), 2u);
    EXPECT_EQ(installed()[0]->layer_id, 0u);
    EXPECT_EQ(installed()[1]->layer_id, 1u);
    EXPECT_DOUBLE_EQ(installed()[1]->print_z, 0.6);
}

TEST_F(InstallFixture, ThinBottomContactsDropOnlyWhenTheGeneratorAsks) {
    // A bottom contact 0.05 mm above a base layer, with 0.1 mm the smallest height.
    const auto lists_with_thin_contact = [&](SupportGenLayer*& contact) {
        // Every call allocates new records and hands back the new contact, because installation
        // can change a record's kind.
        SupportGenLayerLists lists;
        lists.intermediate_layers = {make(SupportGenLayerType::Base, 0.2, 0.2),
                                     make(SupportGenLayerType::Base, 0.6, 0.2)};
        contact = make(SupportGenLayerType::BottomContact, 0.25, 0.05);
        lists.bottom_contacts = {contact};
        return lists;
    };
    SupportGenLayer* contact = nullptr;
    SupportGenLayerLists lists = lists_with_thin_contact(contact);
    install_support_layers(*stack.object, lists, 0.1);
    EXPECT_EQ(installed().size(), 2u);
    // A dropped contact is marked Undecided in its own record, so holders of the pointer can tell
    // that it is no longer in use.
    EXPECT_EQ(contact->kind, SupportGenLayerType::Undecided);

    // Independent heights or a zero top gap: the generator passes no limit.
    SupportStack kept;
    // The first contact is already Undecided at this point, so the lists are built again with a
    // fresh one.
    lists = lists_with_thin_contact(contact);
    install_support_layers(*kept.object, lists, std::nullopt);
    EXPECT_EQ(kept.object->support_layers().size(), 3u);
    EXPECT_EQ(contact->kind, SupportGenLayerType::BottomContact);

    // The first and the last layer are never dropped.
    SupportStack ends;
    SupportGenLayerLists edge;
    // The same 0.05 mm step under the same 0.1 limit, but here the thin contact is also the
    // topmost layer, so both layers stay.
    edge.bottom_contacts = {make(SupportGenLayerType::BottomContact, 0.2, 0.2),
                            make(SupportGenLayerType::BottomContact, 0.25, 0.05)};
    install_support_layers(*ends.object, edge, 0.1);
    EXPECT_EQ(ends.object->support_layers().size(), 2u);
}

TEST_F(InstallFixture, InterfaceIdsCountDenseStacks) {
    SupportGenLayerLists lists;
    // z 0.2: base only; 0.4: base and top interface; 0.6: top contact resting on 0.4.
    lists.intermediate_layers = {make(SupportGenLayerType::Base, 0.2, 0.2),
                                 make(SupportGenLayerType::Base, 0.4, 0.2)};
    // Shares z 0.4 with a base layer, so the two become one support layer. It takes id 0 and moves
    // the counter to 1; the base-only layer at 0.2 takes 0 without moving it.
    lists.interface_layers = {make(SupportGenLayerType::TopInterface, 0.4, 0.2)};
    // Its underside is 0.6 - 0.2 = 0.4, exactly the top of the layer below, which is what makes it
    // rest on that layer.
    SupportGenLayer* contact = make(SupportGenLayerType::TopContact, 0.6, 0.2);
    lists.top_contacts = {contact};
    // Another interface stack above keeps counting from the counter.
    lists.bottom_contacts = {make(SupportGenLayerType::BottomContact, 1.0, 0.2)};
    install_support_layers(*stack.object, lists, std::nullopt);
    ASSERT_EQ(installed().size(), 4u);
    EXPECT_EQ(installed()[0]->interface_id, 0u);
    EXPECT_EQ(installed()[1]->interface_id, 0u);
    // Resting on the layer with id 0: 0 + 1.
    EXPECT_EQ(installed()[2]->interface_id, 1u);
    // The counter advanced once (z 0.4), not for the contact.
    EXPECT_EQ(installed()[3]->interface_id, 1u);
}

TEST(SupportGenLayerRecords, OrderAbsorbAndNearestPoint) {
    SupportGenLayerStorage storage;
    SupportGenLayer& thin = storage.allocate_unguarded(SupportGenLayerType::Base);
    SupportGenLayer& thick = storage.allocate_unguarded(SupportGenLayerType::Base);
    SupportGenLayer& bridging = storage.allocate_unguarded(SupportGenLayerType::Base);
    thin.print_z = thick.print_z = bridging.print_z = 1.0;
    thin.height = 0.1;
    thick.height = bridging.height = 0.2;
    bridging.uses_bridging_flow = true;
    // At equal print_z the thicker layer comes first, and at equal height the one with bridging
    // flow. Swapping the arguments gives false, as a strict sort order needs.
    EXPECT_TRUE(support_layer_order(&thick, &thin));
    EXPECT_TRUE(support_layer_order(&bridging, &thick));
    EXPECT_FALSE(support_layer_order(&thick, &bridging));

    thick.polygons = rect_polygons(0, 0, 1, 1);
    thin.polygons = rect_polygons(1, 0, 2, 1);
    thin.contact_area = std::make_unique<Polygons>(rect_polygons(0, 0, 2, 2));
    thin.supported_layer_index = 3;
    // The 1 mm squares lie side by side, giving 2 square millimetres. The receiver has no contact
    // area of its own, so it ends up with the 4 square millimetres of the other. The absorbed
    // record is reset: no areas, no supported layer index and an undecided kind.
    thick.absorb(thin);
    EXPECT_NEAR(area_mm2(thick.polygons), 2., 1e-9);
    ASSERT_TRUE(thick.contact_area);
    EXPECT_NEAR(area_mm2(*thick.contact_area), 4., 1e-9);
    EXPECT_EQ(thin.kind, SupportGenLayerType::Undecided);
    EXPECT_EQ(thin.supported_layer_index, size_t(-1));
    EXPECT_TRUE(thin.polygons.empty());
    EXPECT_FALSE(thin.contact_area);

    const Points points{{10, 0}, {0, 10}, {-10, 0}};
    // All three points are 10 units from the origin, so this settles ties: the first point wins.
    // The result points into the given container and is null when that is empty.
    EXPECT_EQ(find_nearest_point(points, Point(0, 0)), &points[0]);
    EXPECT_EQ(find_nearest_point(points, Point(-9, 0)), &points[2]);
    EXPECT_EQ(find_nearest_point(Points(), Point(0, 0)), nullptr);
}

// Allocates from up to 8 threads at once; the lock passed to allocate guards the shared storage.
// Pointers are kept while the storage grows, so it must never move a record.
TEST(SupportGenLayerRecords, ParallelAllocationsKeepTheirAddresses) {
    SupportGenLayerStorage storage;
    SupportSpinLock lock;
    // Sized in advance so that each task writes only its own slot, which needs no lock.
    std::vector<SupportGenLayer*> made(20000, nullptr);
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
    tbb::parallel_for(size_t(0), made.size(), [&](size_t i) {
        SupportGenLayer& layer = storage.allocate(lock, SupportGenLayerType::Base);
        layer.print_z = double(i);
        made[i] = &layer;
    });
    EXPECT_EQ(storage.size(), made.size());
    // A set drops duplicates, so an equal size proves that no two calls returned the same record.
    EXPECT_EQ(std::set<SupportGenLayer*>(made.begin(), made.end()).size(), made.size());
    // Values written during the parallel phase are read back after all 20000 allocations, which
    // would expose a record that was moved or overwritten.
    for (size_t i = 0; i < made.size(); ++i)
        ASSERT_EQ(made[i]->print_z, double(i));
}

} // namespace
} // namespace Plyvex::support_test
