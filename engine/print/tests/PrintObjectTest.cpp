/*
 * Tests a PrintObject built straight from a model object, without Print::apply. The tests cover
 * its size and centre, its placements, lookups among its layers, and what it shares or keeps for
 * later: borrowed layers, the counted region set and the tree support data. The fixture's print
 * owns what make_object returns, so a test that deletes such an object must also take it out of
 * the print's list. The last tests check support flows, whose widths fall back from one setting to
 * the next, and the signed area of polygons.
 */
#include "engine/print/PrintObject.hpp"

#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace Plyvex {
namespace {

// A 10 x 20 x 5 mm box standing on the bed, placed twice.
struct ObjectFixture : ::testing::Test {
    Model model;
    ModelObject* object = model.add_object();
    // Declared after model and so destroyed before it: the print objects go before the model
    // object they point to.
    Print print;

    ObjectFixture() {
        object->add_volume(TriangleMesh(test::box({0, 0, 0}, {10, 20, 5})));
        object->add_instance();
        object->add_instance()->transformation.set_offset({50, 0, 0});
    }
    // A print object of the given model instance, owned by the print.
    PrintObject* make_object(size_t instance, Point shift = {}) {
        // The print object is left null; the constructor fills in itself and adds the centre
        // offset to the shift.
        PrintInstances instances{{nullptr, object->instances[instance], shift}};
        auto* made = new PrintObject(&print, object, Transform3d::Identity(), instances);
        print.objects().push_back(made);
        return made;
    }
};

TEST_F(ObjectFixture, SizeAndCentreFollowTheInstanceTurn) {
    struct Case {
        const char* name;
        double turn;
        Point3 size;
        Point centre;
    };
    // In the second row a turn of 5e-5 rad would move the centre's x by about 500 units, 10 mm
    // times 5e-5, so a tolerance of 1 shows that the turn is ignored. The quarter turn takes x, y
    // to -y, x: the box then reaches from -20 to 0 in x and from 0 to 10 in y, with its centre at
    // -10, 5.
    const std::vector<Case> cases{
        {"unturned", 0, {10000000, 20000000, 5000000}, {5000000, 10000000}},
        {"turned within 1e-4", 5e-5, {10000000, 20000000, 5000000}, {5000000, 10000000}},
        {"quarter turn", std::numbers::pi / 2, {20000000, 10000000, 5000000}, {-10000000, 5000000}},
    };
    for (const Case& c : cases) {
        // The turn is read from the model instance, as the transform handed to the constructor is
        // the identity. The instance's 50 mm offset does not enter the centre.
        object->instances[1]->transformation.set_rotation({0, 0, c.turn});
        const PrintObject* made = make_object(1, {100, 200});
        EXPECT_EQ(made->size(), c.size) << c.name;
        EXPECT_NEAR(made->center_offset().x, c.centre.x, 1) << c.name;
        EXPECT_NEAR(made->center_offset().y, c.centre.y, 1) << c.name;
        ASSERT_EQ(made->instances().size(), 1u);
        EXPECT_EQ(made->instances()[0].print_object, made);
        EXPECT_EQ(made->instances()[0].shift, Point(100, 200) + made->center_offset()) << c.name;
        EXPECT_EQ(made->model_object(), object);
        EXPECT_FALSE(made->slicing_parameters().valid);
    }
    EXPECT_THROW(PrintObject(&print, object, Transform3d::Identity(), {}), InvalidArgument);
}

TEST_F(ObjectFixture, ReplacingInstancesTellsWhetherAnythingChanged) {
    PrintObject* made = make_object(0);
    // This offset is added to a given shift, so an empty shift matches the stored one, and 1, 0 is
    // stored as 1, 0 plus the offset.
    const Point offset = made->center_offset();
    // The same instance again (its shift given without the centre offset).
    EXPECT_EQ(made->replace_instances({{nullptr, object->instances[0], {}}}), 0);
    EXPECT_EQ(made->replace_instances({{nullptr, object->instances[0], {1, 0}}}), 1);
    EXPECT_EQ(made->instances()[0].shift, Point(1, 0) + offset);
    EXPECT_EQ(made->replace_instances(
                  {{nullptr, object->instances[0], {}}, {nullptr, object->instances[1], {}}}),
              1);
    EXPECT_EQ(made->instances().size(), 2u);
}

TEST_F(ObjectFixture, LayerLookups) {
    PrintObject* made = make_object(0);
    EXPECT_EQ(made->find_layer_at_print_z(0.2, 0.01), nullptr);
    EXPECT_EQ(made->last_layer_below(0.2, 0.01), nullptr);
    std::vector<BoundingBox> boxes;
    std::vector<LayerPtrs> groups;
    // Without layers the call still adds one group and one undefined box. The lists are not
    // cleared, so the second call below puts its result at index 1.
    made->collect_layers_in_range(0, 10, groups, boxes);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0].empty());
    EXPECT_FALSE(boxes[0].defined);

    // Layers at 0.2, 0.4, 0.6 and a thin one at 0.61.
    Layer* a = made->create_layer(0, 0.2, 0.2, 0.1);
    Layer* b = made->create_layer(1, 0.2, 0.4, 0.3);
    Layer* c = made->create_layer(2, 0.2, 0.6, 0.5);
    Layer* d = made->create_layer(3, 0.01, 0.61, 0.605);
    b->overhang_bbox = BoundingBox({0, 0}, {10, 10});
    c->overhang_bbox = BoundingBox({5, -5}, {20, 5});
    EXPECT_EQ(b->object, made);
    EXPECT_EQ(b->layer_id, 1u);

    struct Case {
        const char* name;
        Layer* got;
        Layer* expected;
    };
    // The last argument is a tolerance. 0.605 is 0.005 away from both 0.6 and 0.61, and the lower
    // layer wins. last_layer_below wants a layer strictly below, so 0.4 with no tolerance gives
    // the one at 0.2. A bottom is print_z minus the height: the thin layer starts at 0.61 - 0.01 =
    // 0.6.
    const std::vector<Case> cases{
        {"at 0.41", made->find_layer_at_print_z(0.41, 0.02), b},
        {"between", made->find_layer_at_print_z(0.5, 0.05), nullptr},
        {"two within, the lower", made->find_layer_at_print_z(0.605, 0.01), c},
        {"above all", made->find_layer_at_print_z(0.7, 0.01), nullptr},
        {"below the first", made->last_layer_below(0.19, 0.01), nullptr},
        {"below 0.5", made->last_layer_below(0.5, 0.01), b},
        {"below 0.4 itself", made->last_layer_below(0.4, 0), a},
        {"bottom at 0.2", made->layer_with_bottom_at(0.2, 0.01), b},
        {"bottom at 0", made->layer_with_bottom_at(0, 0.01), a},
        {"no bottom at 0.3", made->layer_with_bottom_at(0.3, 0.01), nullptr},
        {"bottom at 0.6", made->layer_with_bottom_at(0.6, 0.001), d},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.got, k.expected) << k.name;

    // The layers at 0.4 and 0.6 are inside, those at 0.2 and 0.61 outside. 0.6f is slightly larger
    // than 0.6, so rounding does not push the upper one out. The box joins the overhang boxes of
    // both.
    made->collect_layers_in_range(0.3f, 0.6f, groups, boxes);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1], (LayerPtrs{b, c}));
    EXPECT_EQ(boxes[1], BoundingBox({0, -5}, {20, 10}));
    EXPECT_EQ(slice_zs_of_layers(made->layers()), (std::vector<float>{0.1f, 0.3f, 0.5f, 0.605f}));

    SupportLayer* s = made->add_support_layer(0, 3, 0.2, 0.2);
    SupportLayer* t = made->add_tree_support_layer(1, 0.2, 0.4, 0.3);
    EXPECT_EQ(s->slice_z, -1);
    EXPECT_EQ(s->interface_id, 3u);
    EXPECT_EQ(s->support_type, 0);
    EXPECT_EQ(t->support_type, 1);
    EXPECT_EQ(t->interface_id, 0u);
    EXPECT_EQ(made->find_support_layer_at_print_z(0.4, 1e-6), t);
    // Inserted between the two, owned like them; past the end is refused.
    EXPECT_EQ(made->insert_support_layer(1, 5, 2, 0.1, 0.3, 0.25), 1u);
    ASSERT_EQ(made->support_layers().size(), 3u);
    const SupportLayer* u = made->support_layers()[1];
    EXPECT_EQ(made->support_layers()[2], t);
    EXPECT_EQ(u->layer_id, 5u);
    EXPECT_EQ(u->interface_id, 2u);
    EXPECT_DOUBLE_EQ(u->print_z, 0.3);
    EXPECT_DOUBLE_EQ(u->slice_z, 0.25);
    EXPECT_THROW(made->insert_support_layer(4, 6, 0, 0.1, 0.5, 0.45), InvalidArgument);
    EXPECT_EQ(made->support_layers().size(), 3u);
}

TEST_F(ObjectFixture, BorrowedLayersOutliveNeitherSide) {
    PrintObject* lender = make_object(0);
    lender->create_layer(0, 0.2, 0.2, 0.1);
    lender->add_support_layer(0, 0, 0.2, 0.2);

    // The borrower goes first: the lender's layers stay.
    auto borrower =
        std::make_unique<PrintObject>(&print, object, Transform3d::Identity(),
                                      PrintInstances{{nullptr, object->instances[1], {}}});
    borrower->borrow_layers_from(lender);
    EXPECT_EQ(borrower->layers(), lender->layers());
    EXPECT_EQ(borrower->shared_object(), lender);
    // These two calls leave borrowed layers alone: they are neither freed nor dropped from the
    // borrower's list.
    borrower->delete_layers();
    borrower->delete_support_layers();
    EXPECT_EQ(borrower->layers().size(), 1u);
    borrower.reset();
    ASSERT_EQ(lender->layers().size(), 1u);
    EXPECT_EQ(lender->layers()[0]->print_z, 0.2);
    EXPECT_EQ(lender->support_layers().size(), 1u);

    // The lender goes first: the borrower forgets the layers (any read of
    // them would be a read of freed memory).
    borrower = std::make_unique<PrintObject>(&print, object, Transform3d::Identity(),
                                             PrintInstances{{nullptr, object->instances[1], {}}});
    borrower->borrow_layers_from(lender);
    // The list is emptied first, or the print would later delete the lender a second time.
    print.objects().clear();
    delete lender;
    EXPECT_TRUE(borrower->layers().empty());
    EXPECT_TRUE(borrower->support_layers().empty());
    EXPECT_EQ(borrower->shared_object(), nullptr);
    borrower->create_layer(0, 0.2, 0.2, 0.1);
}

TEST_F(ObjectFixture, RegionListFollowsTheSharedSet) {
    PrintObject* a = make_object(0);
    PrintObject* b = make_object(1);
    EXPECT_TRUE(a->region_list().empty());
    ObjectRegionSetRef set(new ObjectRegionSet);
    build_object_region_set(*set, object->volumes, build_layer_ranges({}), PrintRegionConfig(),
                            Transform3d::Identity(), 1, 0, {});
    a->set_region_set(set);
    b->set_region_set(set);
    // One reference each for set, a and b. The reset and the deletion of b take two away, and a
    // alone keeps the set alive.
    EXPECT_EQ(set->ref_count, 3u);
    ASSERT_EQ(a->region_list().size(), 1u);
    EXPECT_EQ(a->region_list()[0], set->regions[0].get());
    set.reset();
    print.objects().pop_back();
    delete b;
    EXPECT_EQ(a->region_set()->ref_count, 1u);
}

// An empty object passed off as TreeSupportData, whose contents are not touched here. The deleter
// casts the pointer back, so it is deleted as the type it was created as.
struct FakeTreeData {};

TEST_F(ObjectFixture, TreeSupportDataIsBuiltOnceThroughTheInstalledSupport) {
    PrintObject* made = make_object(0);
    EXPECT_THROW(made->tree_support_data(), RuntimeError);
    struct Call {
        double xy, max_move, resolution;
    };
    std::vector<Call> calls;
    // The factory belongs to the class, not to one object, and holds a reference to calls. It must
    // be taken out before calls goes away, which the last line of the test does.
    PrintObject::set_tree_support_data_factory(
        [&calls](const PrintObject&, double xy, double max_move, double resolution) {
            calls.push_back({xy, max_move, resolution});
            return std::shared_ptr<TreeSupportData>(
                reinterpret_cast<TreeSupportData*>(new FakeTreeData),
                [](TreeSupportData* p) { delete reinterpret_cast<FakeTreeData*>(p); });
        });
    made->config().tree_support_branch_angle.value = 45;
    made->config().layer_height.value = 0.2;
    made->config().support_object_xy_distance.value = 0.35;
    const auto first = made->tree_support_data();
    EXPECT_EQ(made->tree_support_data(), first);
    ASSERT_EQ(calls.size(), 1u);
    // The layer height times the tangent of the branch angle: 0.2 times tan(45 degrees) is 0.2.
    EXPECT_NEAR(calls[0].max_move, 0.2, 1e-12);
    EXPECT_EQ(calls[0].xy, 0.35);
    // This is 0.2 as a float, widened to double.
    EXPECT_EQ(calls[0].resolution, 0.20000000298023224);
    // Built anew from other inputs or other layers, kept otherwise.
    made->config().support_object_xy_distance.value = 0.5;
    made->tree_support_data();
    made->tree_support_data();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].xy, 0.5);
    made->config().tree_support_branch_angle.value = 30;
    made->tree_support_data();
    EXPECT_EQ(calls.size(), 3u);
    // There are no layers to delete, yet the call still makes the kept data stale.
    made->delete_layers();
    made->tree_support_data();
    EXPECT_EQ(calls.size(), 4u);
    made->drop_tree_support_data();
    made->tree_support_data();
    EXPECT_EQ(calls.size(), 5u);

    PrintObject* steep = make_object(1);
    // The tangent gives no usable limit at 90 degrees, so the largest double is expected in its
    // place.
    steep->config().tree_support_branch_angle.value = 90;
    steep->tree_support_data();
    EXPECT_EQ(calls.back().max_move, std::numeric_limits<double>::max());
    PrintObject::set_tree_support_data_factory(nullptr);
}

TEST_F(ObjectFixture, SupportFlows) {
    PrintObject* made = make_object(0);
    print.config().nozzle_diameter.values = {0.4, 0.6};
    print.config().initial_layer_print_height.value = 0.3;
    print.config().initial_layer_line_width = ConfigOptionFloatOrPercent(0, false);
    PrintObjectConfig& c = made->config();
    c.layer_height.value = 0.2;
    c.line_width = ConfigOptionFloatOrPercent(0.45, false);
    c.support_line_width = ConfigOptionFloatOrPercent(0, false);
    // With 0 the base flow gets the first nozzle, 0.4, while filament 2 gives the interface the
    // second, 0.6.
    c.support_filament.value = 0;
    c.support_interface_filament.value = 2;

    Flow base = PrintObject::make_support_flow(*made, 0);
    EXPECT_FLOAT_EQ(base.width(), 0.45f);
    EXPECT_FLOAT_EQ(base.height(), 0.2f);
    EXPECT_FLOAT_EQ(base.nozzle_diameter(), 0.4f);
    Flow interface = PrintObject::make_support_interface_flow(*made, 0.1f);
    EXPECT_FLOAT_EQ(interface.height(), 0.1f);
    EXPECT_FLOAT_EQ(interface.nozzle_diameter(), 0.6f);
    c.support_line_width = ConfigOptionFloatOrPercent(100, true);
    EXPECT_FLOAT_EQ(PrintObject::make_support_interface_flow(*made, 0.1f).width(), 0.6f);

    // A height of 0 means the initial layer's 0.3. The width comes from the first setting that is
    // not 0: initial layer width, support width, then line width. Here the first is 0 and the
    // second is 100 percent of the 0.4 nozzle, hence 0.4; once the second is 0 as well, the last
    // check gets 0.45.
    Flow first = support_flow_for_height(*made, 0);
    EXPECT_FLOAT_EQ(first.height(), 0.3f);
    EXPECT_FLOAT_EQ(first.width(), 0.4f);
    print.config().initial_layer_line_width = ConfigOptionFloatOrPercent(0.5, false);
    EXPECT_FLOAT_EQ(support_flow_for_height(*made, 0.25f).width(), 0.5f);
    print.config().initial_layer_line_width = ConfigOptionFloatOrPercent(0, false);
    c.support_line_width = ConfigOptionFloatOrPercent(0, false);
    EXPECT_FLOAT_EQ(support_flow_for_height(*made, 0).width(), 0.45f);
}

TEST(PolygonsTotalArea, SignedSum) {
    const Polygon outer({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const Polygon hole({{2, 2}, {2, 4}, {4, 4}, {4, 2}});
    // The outline counts +100 and the clockwise hole -4.
    EXPECT_EQ(polygons_total_area({outer, hole}), 96.);
    EXPECT_EQ(polygons_total_area({}), 0.);
}

} // namespace
} // namespace Plyvex
