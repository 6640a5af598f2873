#include "engine/walls/arachne/StableList.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace Plyvex::Arachne {
namespace {

struct Item : StableListLinks<Item> {
    int value = 0;
    explicit Item(int v) : value(v) {}
};

// Enough elements to fill many storage blocks, the largest ones included:
// every element made earlier must stay where it was, and the links must
// keep the order of the pushes at both ends.
TEST(StableList, ElementsStayInPlaceAcrossManyBlocks) {
    StableList<Item> list;
    std::vector<Item*> made;
    constexpr int count = 20000;
    for (int i = 0; i < count; ++i)
        made.push_back(i % 2 == 0 ? list.push_back(i) : list.push_front(i));
    ASSERT_EQ(list.size(), size_t(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(made[size_t(i)]->value, i);

    std::vector<int> walked;
    for (Item* e = list.front(); e != nullptr; e = e->list_next)
        walked.push_back(e->value);
    std::vector<int> expected;
    for (int i = count - 1; i >= 0; i -= 2)
        expected.push_back(i);
    for (int i = 0; i < count; i += 2)
        expected.push_back(i);
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(list.back()->value, count - 2);
}

TEST(StableList, WalkSeesAppendedElementsAndSurvivesErasingTheCursor) {
    StableList<Item> list;
    for (int i = 0; i < 3; ++i)
        list.push_back(i);
    std::vector<int> seen;
    Item* erased = nullptr;
    list.walk([&](Item* e) {
        seen.push_back(e->value);
        if (e->value < 100)
            list.push_back(e->value + 100);
        if (e->value == 1) {
            erased = e;
            list.erase(e);
        }
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 100, 101, 102}));
    EXPECT_EQ(list.size(), size_t(5));
    for (Item* e = list.front(); e != nullptr; e = e->list_next)
        EXPECT_NE(e->value, 1);
    // Unlinked, yet still readable until the list goes.
    ASSERT_NE(erased, nullptr);
    EXPECT_TRUE(erased->list_removed);
    EXPECT_EQ(erased->value, 1);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.front(), nullptr);
}

} // namespace
} // namespace Plyvex::Arachne
