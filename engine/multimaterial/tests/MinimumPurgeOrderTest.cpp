#include "engine/multimaterial/MinimumPurgeOrder.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/multimaterial/tests/ExhaustivePurgeOrder.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// Changes 0→1 100, 1→0 300, 1→2 50, 2→1 400, 0→2 500, 2→0 20.
PurgeVolumeTable three_extruder_volumes() {
    return {{0, 100, 500}, {300, 0, 50}, {20, 400, 0}};
}

TEST(MinimumPurgeOrder, PicksTheCheapestOrder) {
    const PurgeVolumeTable volumes = three_extruder_volumes();
    struct Case {
        std::vector<unsigned> list;
        unsigned previous;
        std::vector<unsigned> expected;
    };
    for (const Case& c : std::vector<Case>{
             // 0 stays in front: 0-1-2 costs 150, 0-2-1 900.
             {{0, 1, 2}, 0, {0, 1, 2}},
             // The previous extruder is moved to the front.
             {{2, 1, 0}, 0, {0, 1, 2}},
             // Nothing fixed: 1-2-0 costs 70, the least of all six.
             {{0, 1, 2}, NO_EXTRUDER, {1, 2, 0}},
             {{0, 1, 2}, 7, {1, 2, 0}},
             // Fewer than two extruders come back as given.
             {{2}, 0, {2}},
             {{}, 0, {}},
         }) {
        EXPECT_EQ(minimum_purge_order(volumes, c.list, c.previous), c.expected)
            << "previous " << c.previous;
    }
}

TEST(MinimumPurgeOrder, KeepsTheListWhenNoOrderBeatsTheStartingCost) {
    const PurgeVolumeTable costly = {{0, 30000, 30000}, {30000, 0, 30000}, {30000, 30000, 0}};
    EXPECT_EQ(minimum_purge_order(costly, {2, 0, 1}, NO_EXTRUDER),
              (std::vector<unsigned>{2, 0, 1}));
}

TEST(MinimumPurgeOrder, ExtrudersOutsideTheTableCostNothing) {
    // A matrix for two extruders and a list naming a third: no read past the end.
    const PurgeVolumeTable volumes = {{0, 100}, {5, 0}};
    EXPECT_EQ(purge_volume(volumes, 2, 0), 0.f);
    EXPECT_EQ(purge_volume(volumes, 0, 2), 0.f);
    EXPECT_EQ(minimum_purge_order(volumes, {0, 1, 2}, NO_EXTRUDER),
              (std::vector<unsigned>{0, 2, 1}));
}

TEST(MinimumPurgeOrder, PrunedSearchAgreesWithTheExhaustiveOne) {
    testing_support::SplitMix random(68);
    for (int round = 0; round < 400; ++round) {
        const unsigned n = 2 + random.below(7);
        // Few distinct volumes so that ties are common; every tenth table has
        // negative entries, where nothing may be cut.
        const bool negatives = round % 10 == 9;
        PurgeVolumeTable volumes(n, std::vector<float>(n));
        for (auto& row : volumes)
            for (float& v : row)
                v = float(random.below(6)) * 25.f - (negatives ? 60.f : 0.f);
        std::vector<unsigned> list;
        for (unsigned e = 0; e < n; ++e)
            if (random.below(4) != 0)
                list.push_back(e);
        // Shuffle by hand: the order of the input matters for the fixed front only.
        for (size_t i = list.size(); i > 1; --i)
            std::swap(list[i - 1], list[random.below(uint32_t(i))]);
        const unsigned previous = random.below(3) == 0 ? NO_EXTRUDER : random.below(n);
        EXPECT_EQ(minimum_purge_order(volumes, list, previous),
                  test::exhaustive_purge_order(volumes, list, previous))
            << "round " << round;
    }
}

TEST(MinimumPurgeOrder, VolumeTableFollowsWhereThePurgeGoes) {
    PrintConfig config;
    config.flush_volumes_matrix.values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    config.prime_volume.value = 45;
    config.purge_in_prime_tower.value = true;
    // Ten values: a side of three, the tenth ignored.
    const PurgeVolumeTable matrix = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
    EXPECT_EQ(purge_volume_table(config, false), matrix);
    config.purge_in_prime_tower.value = false;
    EXPECT_EQ(purge_volume_table(config, true), matrix);
    EXPECT_EQ(purge_volume_table(config, false), PurgeVolumeTable(3, std::vector<float>(3, 45.f)));
}

} // namespace
} // namespace Plyvex
