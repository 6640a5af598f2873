// Interface layers carved out of the intermediate layers, and the raft.

#include "engine/support/layered/InterfaceLayers.hpp"
#include "engine/support/layered/RaftLayers.hpp"
#include "engine/support/layered/SupportGenParams.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex::support_test {
namespace {

// Ten 10 mm intermediate layers from 0.2 to 2.0 mm under a 6 mm top contact
// at 2.2 mm, and a bottom contact at 0.2 mm.
struct InterfaceScene {
    SupportStack stack;
    SupportGenLayerStorage storage;
    SupportGenLayerPtrs intermediate, top, bottom;

    InterfaceScene() {
        // The object has a single layer here; the support layers under test are all made by hand
        // below, so the expected heights depend only on them.
        stack.build_layers({{rect(0, 0, 10, 10)}});
        for (int i = 1; i <= 10; ++i) {
            SupportGenLayer& l = storage.allocate_unguarded(SupportGenLayerType::Base);
            l.print_z = 0.2 * i;
            l.height = 0.2;
            l.lower_z = l.print_z - 0.2;
            l.polygons = rect_polygons(0, 0, 10, 10);
            // The list runs upwards, so index 9 is the layer at 2.0 mm, the one that touches the
            // underside of the contact.
            intermediate.push_back(&l);
        }
        SupportGenLayer& contact = storage.allocate_unguarded(SupportGenLayerType::TopContact);
        contact.print_z = 2.2;
        contact.height = 0.2;
        contact.lower_z = 2.0;
        contact.polygons = rect_polygons(2, 2, 8, 8);
        top.push_back(&contact);
    }
    std::pair<SupportGenLayerPtrs, SupportGenLayerPtrs> run() {
        // Built here and not in the constructor, so that config changes a test makes after
        // creating the scene still reach the parameters.
        const SupportGenParams params(*stack.object, SupportGenVariant::Classic);
        return generate_interface_layers(stack.object->config(), params, bottom, top, intermediate,
                                         storage);
    }
};

TEST(InterfaceLayers, CountsFollowTheFilaments) {
    struct Case {
        const char* name;
        int top_layers;
        int bottom_layers;
        int interface_filament;
        std::vector<double> interfaces;
        std::vector<double> base_interfaces;
    };
    // The top count includes the contact itself: 2 layers mean the contact at 2.2 mm and one
    // interface at 2.0 mm, and 1 layer leaves nothing to carve. With a separate interface filament
    // one more layer follows at 1.8 mm, returned in the second list.
    const Case cases[] = {
        {"two layers, one filament: one below the contact", 2, 2, 0, {2.0}, {}},
        {"one layer: the contact alone", 1, 0, 0, {}, {}},
        {"another filament: one more, the far one a base interface", 2, 2, 2, {2.0}, {1.8}},
        {"another filament, bottom -1: top only", 2, -1, 2, {2.0}, {1.8}},
    };
    for (const Case& c : cases) {
        InterfaceScene scene;
        PrintObjectConfig& config = scene.stack.object->config();
        config.support_interface_top_layers.value = c.top_layers;
        config.support_interface_bottom_layers.value = c.bottom_layers;
        config.support_interface_filament.value = c.interface_filament;
        // Interface filament 0 goes with support filament 0, so the two agree; interface filament
        // 2 goes with support filament 1, so they differ and the extra base interface is expected.
        config.support_filament.value = c.interface_filament == 0 ? 0 : 1;
        // A bottom contact under everything: its interfaces appear only when counted.
        SupportGenLayer& resting =
            scene.storage.allocate_unguarded(SupportGenLayerType::BottomContact);
        resting.print_z = 0.2;
        resting.height = 0.2;
        resting.polygons = rect_polygons(1, 1, 3, 3);
        // Only the -1 case hands over the bottom contact. Its expected lists hold nothing just
        // above 0.2 mm, so the case fails if that contact raises interfaces of its own.
        if (c.bottom_layers < 0)
            scene.bottom.push_back(&resting);
        const auto [interfaces, base_interfaces] = scene.run();
        std::vector<double> zs, base_zs;
        for (const SupportGenLayer* l : interfaces)
            zs.push_back(l->print_z);
        for (const SupportGenLayer* l : base_interfaces)
            base_zs.push_back(l->print_z);
        // The comparison is exact. 0.2 * 10 and 0.2 * 9 round to the same doubles as 2.0 and 1.8,
        // but 0.2 * 3 does not equal 0.6, so a case with other heights may need a tolerance.
        EXPECT_EQ(zs, c.interfaces) << c.name;
        EXPECT_EQ(base_zs, c.base_interfaces) << c.name;
        // The one-layer case expects an empty list, where reading element 0 would be undefined.
        // The 36 below is the 6 x 6 mm contact cut out of the 10 x 10 mm layer.
        if (!interfaces.empty()) {
            EXPECT_EQ(interfaces[0]->kind, SupportGenLayerType::TopInterface) << c.name;
            // The intermediate layer keeps only the rest.
            EXPECT_NEAR(area_mm2(scene.intermediate[9]->polygons), 100. - 36., 0.1) << c.name;
        }
        // A base interface has the same kind as a plain intermediate layer, so only the list it is
        // returned in tells the two apart.
        if (!base_interfaces.empty()) {
            EXPECT_EQ(base_interfaces[0]->kind, SupportGenLayerType::Base) << c.name;
        }
    }
}

TEST(InterfaceLayers, ContactsOutsideTheLayerMakeNone) {
    InterfaceScene scene;
    // The contact now lies 10 mm clear of the columns in x and y, so its overlap with every
    // intermediate layer is empty.
    scene.top[0]->polygons = rect_polygons(20, 20, 30, 30);
    const auto [interfaces, base_interfaces] = scene.run();
    EXPECT_TRUE(interfaces.empty());
    EXPECT_TRUE(base_interfaces.empty());
    // With no intermediate layers there is nothing to carve from, whatever the contact covers.
    EXPECT_TRUE(
        generate_interface_layers(scene.stack.object->config(),
                                  SupportGenParams(*scene.stack.object, SupportGenVariant::Classic),
                                  {}, scene.top, {}, scene.storage)
            .first.empty());
}

struct RaftScene {
    SupportStack stack;
    SupportGenLayerStorage storage;
    SupportGenLayerPtrs top, columns;

    explicit RaftScene(int raft_layers) {
        // Set before the layers are built, as the slicing parameters read below give the height at
        // which the column starts.
        stack.object->config().raft_layers.value = raft_layers;
        stack.build_layers({{rect(0, 0, 10, 10)}, {rect(0, 0, 10, 10)}});
        const ObjectSlicingParams& slicing = stack.object->slicing_parameters();
        SupportGenLayer& column = storage.allocate_unguarded(SupportGenLayerType::Base);
        column.print_z = slicing.raft_interface_top + 0.2;
        column.height = 0.2;
        column.lower_z = slicing.raft_interface_top;
        column.polygons = rect_polygons(12, 0, 20, 10);
        columns.push_back(&column);
    }
    // Returns the raft layers, while support columns standing on the bed are changed in place;
    // tests without a raft therefore look at `columns` after the call.
    SupportGenLayerPtrs run() {
        const SupportGenParams params(*stack.object, SupportGenVariant::Classic);
        return build_raft_layers(*stack.object, params, top, {}, {}, columns, storage);
    }
};

TEST(RaftLayers, KindsByTheRaftLayerCounts) {
    struct Case {
        const char* name;
        uint64_t base;
        uint64_t interface;
        std::vector<SupportGenLayerType> kinds;
    };
    using T = SupportGenLayerType;
    // The number of layers built is not simply the sum of both counts: 1 base and 2 interface
    // layers give one of each, while 0 and 2 give two interfaces.
    const Case cases[] = {
        {"1 base, 2 interface", 1, 2, {T::RaftBase, T::RaftInterface}},
        {"no base, 2 interface", 0, 2, {T::RaftInterface, T::RaftInterface}},
        {"2 base, 1 interface", 2, 1, {T::RaftBase, T::RaftBase}},
        {"1 interface only: no raft", 0, 1, {}},
    };
    for (const Case& c : cases) {
        RaftScene scene(int(c.base + c.interface));
        // The split into base and interface layers is overwritten before run() builds its
        // parameters, so each case fixes both counts itself.
        ObjectSlicingParams& slicing = scene.stack.object->slicing_parameters();
        slicing.raft_base_layer_count = c.base;
        slicing.raft_interface_layer_count = c.interface;
        std::vector<SupportGenLayerType> kinds;
        double z = 0;
        for (const SupportGenLayer* l : scene.run()) {
            kinds.push_back(l->kind);
            // Starting from 0, this demands layers above the bed in strictly rising order; two
            // layers at one height would fail.
            EXPECT_GT(l->print_z, z) << c.name;
            z = l->print_z;
        }
        EXPECT_EQ(kinds, c.kinds) << c.name;
    }
}

TEST(RaftLayers, WithoutARaftTheFirstColumnsWidenAroundTheObject) {
    struct Case {
        double expansion;
        double area;
    };
    // 8 x 10 mm columns 2 mm from the object; the xy gap is 0.35 mm.
    for (const Case c : {Case{0., 80.}, Case{1.26, 0.}}) {
        RaftScene scene(0);
        scene.stack.object->config().raft_first_layer_expansion.value = c.expansion;
        scene.stack.object->config().brim_type.value = btNoBrim;
        // Moves the column down onto the bed, making it the first layer, which is the one that
        // widens.
        scene.columns[0]->lower_z = 0;
        scene.columns[0]->print_z = 0.2;
        EXPECT_TRUE(scene.run().empty());
        const Polygons& widened = scene.columns[0]->polygons;
        // Never into the object or its gap.
        EXPECT_LT(area_mm2(clip_intersect(widened, rect_polygons(0, 0, 10.34, 10))), 1e-6);
        // Without expansion the 8 x 10 mm area must stay as it was. With 1.26 mm the bound counts
        // only the two 8 mm sides, each moved out by 1.2 mm: 80 + 19.2 = 99.2 mm². The side facing
        // the object is left out because the gap limits it.
        if (c.expansion == 0)
            EXPECT_NEAR(area_mm2(widened), c.area, 1e-6);
        else
            EXPECT_GT(area_mm2(widened), 80. + 2 * 8 * 1.2);
    }
}

TEST(RaftLayers, WideningStepsAreLineWidthsButFiveAtLeast) {
    // Scaled units of 1e-6 mm, so a line is 0.42 mm. The quotient is rounded up: exactly 7 lines
    // stay 7 steps, 0.001 mm more makes 8, and 3 lines are raised to the minimum of 5.
    const float line = 420000.f;
    EXPECT_EQ(raft_widening_steps(3 * line, line), 5);
    EXPECT_EQ(raft_widening_steps(7 * line, line), 7);
    EXPECT_EQ(raft_widening_steps(7 * line + 1000.f, line), 8);
    EXPECT_EQ(raft_widening_steps(200.f, line), 5);
}

TEST(RaftLayers, FirstLayerSupportLeavesTheBrimZone) {
    RaftScene scene(0);
    PrintObjectConfig& config = scene.stack.object->config();
    config.brim_type.value = btOuterOnly;
    config.brim_width.value = 5;
    config.brim_object_gap.value = 2;
    scene.columns[0]->lower_z = 0;
    scene.columns[0]->print_z = 0.2;
    // Starts 0.5 mm from the object, inside the 2 mm brim gap, so the strip from 10.5 to 12 mm has
    // to be cut away.
    scene.columns[0]->polygons = rect_polygons(10.5, 0, 20, 10);
    scene.run();
    // The classic generator keeps the 2 mm gap only: support starts 2 mm from the object.
    EXPECT_LT(area_mm2(clip_intersect(scene.columns[0]->polygons, rect_polygons(10, 0, 11.99, 10))),
              1e-6);
    // About 8 x 10 = 80 mm² should remain. If the 5 mm brim width were kept free as well, support
    // would start at 17 mm and leave only 30 mm², below the bound.
    EXPECT_GT(area_mm2(clip_intersect(scene.columns[0]->polygons, rect_polygons(12.01, 0, 20, 10))),
              70.);
}

} // namespace
} // namespace Plyvex::support_test
