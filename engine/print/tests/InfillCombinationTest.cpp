/*
 * Checks PrintObject::apply_infill_combination, which prints the sparse infill of several thin
 * layers as one thick pass on the topmost of them. Combined builds a stack of equal layers with
 * one sparse and one solid square each; a test adjusts nozzles or surfaces, makes the call and
 * reads the fill surfaces back. The result shows in thickness_layers on the top layer of a group
 * and in void areas on the layers below. Nozzle sizes and extra surfaces have to be set after the
 * stack is built and before the call.
 */
#include "engine/print/PrintObject.hpp"

#include "engine/print/tests/LayerStack.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using test::areas_by_kind;
using test::LayerStack;
using test::rect;

// Each layer carries a 20 mm sparse square and, apart from it, a 10 mm solid one. Equal layers
// make the area common to a group the full square, so expected areas are simply 400 and 100 square
// mm.
struct Combined {
    LayerStack o;
    Combined(size_t layers, double h, const PrintRegionConfig& config) {
        o.add_region(config);
        o.build(std::vector<std::vector<ExPolygons>>(layers, {{rect(0, 0, 20, 20)}}), h);
        for (size_t i = 0; i < layers; ++i)
            o.region_layer(i).fill_surfaces.surfaces = {
                Surface(SurfaceType::Internal, rect(0, 0, 20, 20)),
                Surface(SurfaceType::InternalSolid, rect(30, 0, 40, 10))};
    }
    // thickness_layers of the combined surface of each layer, 0 where none.
    std::vector<int> combined_counts() {
        std::vector<int> out;
        // Surfaces of ordinary thickness do not count, so a lower layer of a group reports 0 just
        // like a layer outside any group.
        for (size_t i = 0; i < o.object->layers().size(); ++i) {
            int k = 0;
            for (const Surface& s : o.region_layer(i).fill_surfaces.surfaces)
                if (s.thickness_layers > 1)
                    k = s.thickness_layers;
            out.push_back(k);
        }
        return out;
    }
};

PrintRegionConfig combining() {
    PrintRegionConfig c = test::stack_region_config();
    c.infill_combination.value = true;
    return c;
}

TEST(InfillCombination, GroupSizesFollowTheNozzle) {
    struct Case {
        const char* name;
        size_t layers;
        double h;
        std::vector<double> nozzles;
        int solid_filament;
        std::vector<int> expected;
    };
    // A group grows while its height fits the nozzle: 0.2 mm layers under 0.4 mm make pairs, 0.1
    // mm layers fours, and two of 0.25 mm are already too high. Layer 0 stays out, so the first
    // pair is layers 1 and 2 and shows on 2. With nozzles of 0.6 and 0.4, the 0.4 decides; 0.6
    // would allow threes. Of six layers, 5 has no partner.
    const Case cases[] = {
        {"0.2 mm layers: pairs above the first layer", 7, 0.2, {0.4}, 1, {0, 0, 2, 0, 2, 0, 2}},
        {"0.1 mm layers: fours", 9, 0.1, {0.4}, 1, {0, 0, 0, 0, 4, 0, 0, 0, 4}},
        {"layers over half the nozzle never combine", 5, 0.25, {0.4}, 1, {0, 0, 0, 0, 0}},
        {"the smaller nozzle of the two filaments bounds",
         7,
         0.2,
         {0.6, 0.4},
         2,
         {0, 0, 2, 0, 2, 0, 2}},
        {"a single trailing layer stays alone", 6, 0.2, {0.4}, 1, {0, 0, 2, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        PrintRegionConfig config = combining();
        config.solid_infill_filament.value = c.solid_filament;
        Combined k(c.layers, c.h, config);
        k.o.print.config().nozzle_diameter.values = c.nozzles;
        k.o.object->apply_infill_combination();
        EXPECT_EQ(k.combined_counts(), c.expected) << c.name;
    }
}

TEST(InfillCombination, GroupOfThreeKeepsVoidsBelowAndTheCommonAreaOnTop) {
    Combined k(4, 0.1, combining()); // layers 1-3 form one group at 0.3 mm
    // Three layers of 0.1 mm fit into 0.35 mm, a fourth would make 0.4.
    k.o.print.config().nozzle_diameter.values = {0.35};
    k.o.object->apply_infill_combination();
    EXPECT_EQ(k.combined_counts(), (std::vector<int>{0, 0, 0, 3}));
    const Surfaces& top = k.o.region_layer(3).fill_surfaces.surfaces;
    const Surface* combined = nullptr;
    for (const Surface& s : top)
        if (s.thickness_layers == 3)
            combined = &s;
    ASSERT_NE(combined, nullptr);
    EXPECT_NEAR(combined->thickness, 0.3, 1e-9);
    EXPECT_EQ(combined->surface_type, SurfaceType::Internal);
    EXPECT_NEAR(combined->expolygon.net_area(), 400.0 * test::mm * test::mm, 1);
    // The sparse area of the lower layers turns into void, so that it is not filled there and
    // again by the thick pass above. Solid infill is not touched.
    for (size_t i : {1, 2}) {
        const auto a = areas_by_kind(k.o.region_layer(i).fill_surfaces.surfaces);
        EXPECT_NEAR(a.at(SurfaceType::InternalVoid), 400, 0.01) << i;
        EXPECT_EQ(a.count(SurfaceType::Internal), 0u) << i;
        EXPECT_NEAR(a.at(SurfaceType::InternalSolid), 100, 0.01) << "solid kept";
    }
    // Layer 0 never joins.
    EXPECT_NEAR(areas_by_kind(k.o.region_layer(0).fill_surfaces.surfaces).at(SurfaceType::Internal),
                400, 0.01);
}

TEST(InfillCombination, RegionsThatDoNotQualifyStayUnchanged) {
    struct Case {
        const char* name;
        void (*set)(PrintRegionConfig&);
    };
    // Either the setting is off or there is no sparse infill to combine; the rest of the config
    // would qualify.
    const Case cases[] = {
        {"off", [](PrintRegionConfig& c) { c.infill_combination.value = false; }},
        {"hollow", [](PrintRegionConfig& c) { c.sparse_infill_density.value = 0; }},
    };
    for (const Case& c : cases) {
        PrintRegionConfig config = combining();
        c.set(config);
        Combined k(5, 0.1, config);
        // This has to be a copy: `after` below refers to the live list, and a reference here would
        // compare that list with itself.
        const Surfaces before = k.o.region_layer(3).fill_surfaces.surfaces;
        k.o.object->apply_infill_combination();
        const Surfaces& after = k.o.region_layer(3).fill_surfaces.surfaces;
        ASSERT_EQ(after.size(), before.size()) << c.name;
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i].expolygon, before[i].expolygon) << c.name;
    }
}

TEST(InfillCombination, FullDensityCombinesSolidInfillAndTinyAreasStayApart) {
    PrintRegionConfig config = combining();
    // At full density the solid surfaces are the ones combined, and the sparse square keeps its
    // area.
    config.sparse_infill_density.value = 100;
    Combined k(3, 0.2, config);
    // A 0.3 mm square on layer 2 is below the squared solid spacing.
    k.o.region_layer(1).fill_surfaces.surfaces.emplace_back(SurfaceType::InternalSolid,
                                                            rect(50, 0, 50.3, 0.3));
    // The tiny square is on both layers of the pair at the same place, so only its size, 0.09
    // square mm, can keep it from being combined. That leaves the 100 square mm square as the
    // single combined surface.
    k.o.region_layer(2).fill_surfaces.surfaces.emplace_back(SurfaceType::InternalSolid,
                                                            rect(50, 0, 50.3, 0.3));
    k.o.object->apply_infill_combination();
    const Surfaces& top = k.o.region_layer(2).fill_surfaces.surfaces;
    size_t combined = 0;
    for (const Surface& s : top)
        if (s.thickness_layers == 2) {
            ++combined;
            EXPECT_EQ(s.surface_type, SurfaceType::InternalSolid);
            EXPECT_NEAR(s.expolygon.net_area(), 100.0 * test::mm * test::mm, 1);
        }
    EXPECT_EQ(combined, 1u);
    EXPECT_NEAR(areas_by_kind(top).at(SurfaceType::Internal), 400, 0.01) << "sparse left alone";
}

TEST(InfillCombination, CanceledPrintThrows) {
    Combined k(5, 0.1, combining());
    // The print is cancelled before the call, so the exception has to come from a check inside it.
    k.o.print.cancel();
    EXPECT_THROW(k.o.object->apply_infill_combination(), CanceledException);
}

} // namespace
} // namespace Plyvex
