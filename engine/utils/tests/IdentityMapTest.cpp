/*
 * Pins down the order a map keyed by object address keeps through insertions and removals. New
 * keys go to the end, and the last entry moves into the place of an erased one. One test follows a
 * small example step by step; the other runs random steps on the map and a plain vector, then
 * compares entries, order and membership.
 */
#include "engine/utils/IdentityMap.hpp"

#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Plyvex {
namespace {

std::vector<int> identity_map_keys(const IdentityMap<int, int>& map, const int* base) {
    std::vector<int> out;
    // The difference of two pointers is defined only within one array, so base must start the
    // array that holds the keys.
    for (const auto& [key, value] : map)
        out.push_back(int(key - base));
    return out;
}

TEST(IdentityMap, WalksInInsertionOrderAndFillsHolesWithTheLast) {
    int objects[6] = {};
    IdentityMap<int, int> map;
    for (int i : {3, 0, 5, 1, 4})
        map.insert_or_assign(&objects[i], i * 10);
    EXPECT_EQ(identity_map_keys(map, objects), (std::vector<int>{3, 0, 5, 1, 4}));
    EXPECT_TRUE(map.erase(&objects[0]));
    EXPECT_EQ(identity_map_keys(map, objects), (std::vector<int>{3, 4, 5, 1}));
    EXPECT_FALSE(map.erase(&objects[0]));
    EXPECT_FALSE(map.erase(&objects[2]));
    // Key 1 is last here, so its removal moves nothing.
    EXPECT_TRUE(map.erase(&objects[1]));
    EXPECT_EQ(identity_map_keys(map, objects), (std::vector<int>{3, 4, 5}));
    // A key already present keeps its place.
    map.insert_or_assign(&objects[3], 77);
    EXPECT_EQ(identity_map_keys(map, objects), (std::vector<int>{3, 4, 5}));
    ASSERT_NE(map.find(&objects[3]), nullptr);
    EXPECT_EQ(*map.find(&objects[3]), 77);
    EXPECT_EQ(map.find(&objects[2]), nullptr);
    EXPECT_EQ(map.find(nullptr), nullptr);
}

// Random insertions and removals against a plain vector doing the same moves.
TEST(IdentityMap, MatchesASwapRemoveVectorOverRandomOperations) {
    std::vector<int> objects(3000);
    testing_support::SplitMix rng(52);
    IdentityMap<int, int> map(10);
    std::vector<std::pair<const int*, int>> model;
    for (int step = 0; step < 40000; ++step) {
        const int* key = &objects[rng.below(uint32_t(objects.size()))];
        auto at = std::find_if(model.begin(), model.end(),
                               [key](const auto& e) { return e.first == key; });
        // One step in three erases, so about two thirds of the keys are present in the long run
        // and both operations meet present and absent keys.
        if (rng.below(3) == 0) {
            EXPECT_EQ(map.erase(key), at != model.end());
            if (at != model.end()) {
                *at = model.back();
                model.pop_back();
            }
        } else {
            map.insert_or_assign(key, step);
            if (at == model.end())
                model.emplace_back(key, step);
            else
                at->second = step;
        }
    }
    ASSERT_EQ(map.size(), model.size());
    for (size_t i = 0; i < model.size(); ++i) {
        EXPECT_EQ(map.entries()[i].first, model[i].first);
        EXPECT_EQ(map.entries()[i].second, model[i].second);
        ASSERT_TRUE(map.contains(model[i].first));
    }
    // The loop above found each model key in the map; an equal count over all objects shows that
    // no erased key is still found.
    size_t present = 0;
    for (const int& o : objects)
        present += map.contains(&o) ? 1 : 0;
    EXPECT_EQ(present, model.size());
}

} // namespace
} // namespace Plyvex
