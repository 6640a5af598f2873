// Tip insertion and roof placement of the organic tree support.

#include "engine/support/organic/TipPlacer.hpp"

#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/tests/OrganicCacheFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using organic_test::mm;

// Runs the tip placer against a T-shaped object of 12 layers and reads back what it leaves behind.
// The fixture owns the collision cache, the layer storage and the output lists, and hands out
// placers that work on them, so a test places its tips first and then inspects the fixture. One
// test adds single tips, the other whole lines of tips with and without roof layers.
struct TipPlacerFixture {
    std::unique_ptr<TreeCollisionCache> cache;
    ObjectSlicingParams slicing;
    SupportGenLayerStorage storage;
    SupportGenLayerPtrs top_contacts, interfaces, base_interfaces;
    BranchLayers layers{12};

    explicit TipPlacerFixture(bool plate_only) {
        OrganicTreeSettings s = organic_test::organic_cache_settings(0.5, 1);
        s.support_material_buildplate_only = plate_only;
        cache = organic_test::organic_cache(s, organic_test::organic_t_shape(12));
        slicing.layer_height = 0.2;
        slicing.object_first_layer_height = 0.2;
    }
    TipPlacer placer() {
        const RoofPlacer roofs(slicing, 2, 0, cache->parameters(), storage, top_contacts,
                               interfaces, base_interfaces);
        return TipPlacer(roofs, *cache, false, false, layers);
    }
};

TEST(TipPlacer, DropsNearbyDuplicatesAndRefusedTips) {
    TipPlacerFixture f(true);
    TipPlacer placer = f.placer();
    // q = (200000 + 1) / 10 = 20000: 0.001 mm apart share a key.
    placer.add_tip({Point(50 * mm, 0), TipStatus::ToBuildplate}, 8, 0, false, false);
    placer.add_tip({Point(50 * mm + 1000, 0), TipStatus::ToBuildplate}, 8, 0, false, false);
    placer.add_tip({Point(51 * mm, 0), TipStatus::ToBuildplateSafe}, 8, 3, true, false);
    // Support standing on the plate only: a tip ending on the model is refused.
    placer.add_tip({Point(52 * mm, 0), TipStatus::ToModel}, 8, 0, false, false);
    // Four calls leave two branches: the first tip and the one at 51 mm, which therefore sits at
    // index 1.
    ASSERT_EQ(f.layers[8].size(), 2u);
    const BranchState& s = f.layers[8][1].state;
    EXPECT_TRUE(s.to_buildplate && s.to_model_gracious && s.safe_radius && s.roof_above);
    EXPECT_EQ(s.until_move, 3u);
    EXPECT_EQ(s.on_layer, 8);
    EXPECT_EQ(s.result_point, Point(51 * mm, 0));
    ASSERT_EQ(f.layers[8][1].influence_area.size(), 1u);
    // The area starts as a 45-point outline whose first point lies 10000 units, 0.01 mm, to the
    // right of the tip.
    EXPECT_EQ(f.layers[8][1].influence_area[0].points.size(), 45u);
    EXPECT_EQ(f.layers[8][1].influence_area[0].points[0], Point(51 * mm + 10000, 0));
}

TEST(TipPlacer, DenseLinesStayRoundAndRoofsStopAboveLayerZero) {
    TipPlacerFixture f(false);
    TipPlacer placer = f.placer();
    const auto line = [](int count, double y) {
        TipLine out;
        for (int i = 0; i < count; ++i)
            out.push_back({Point((50 + i) * mm, int32_t(y * mm)), TipStatus::ToBuildplate});
        return out;
    };
    placer.place_tips_on_lines({line(6, 0), line(5, 5)}, 8, 0, 0, 0);
    ASSERT_EQ(f.layers[8].size(), 11u);
    // Branches keep the order of the lines: indices 0 to 5 are the line of six, kept round, and 6
    // to 10 the line of five, which is not.
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(f.layers[8][i].state.keep_round, i < 6) << i;
    // Two roof tip layers asked on layer 1: only layer 1 becomes roof.
    placer.place_tips_on_lines({line(2, 10)}, 1, 2, 0, 0);
    ASSERT_GE(f.top_contacts.size(), 2u);
    ASSERT_NE(f.top_contacts[1], nullptr);
    EXPECT_EQ(f.top_contacts[1]->polygons.size(), 2u);
    EXPECT_EQ(f.top_contacts[1]->kind, SupportGenLayerType::TopContact);
    // The list is indexed by layer, and null marks a layer without a roof.
    EXPECT_EQ(f.top_contacts[0], nullptr);
    // With layer 1 taken by the roof, both tips start one layer lower and record the roof over
    // them.
    ASSERT_EQ(f.layers[0].size(), 2u);
    EXPECT_TRUE(f.layers[0][0].state.roof_above);
}

} // namespace
} // namespace Plyvex
