// Working memory kept on a thread between rasters: holders alive together
// never share a value, and what a holder hands back serves the next one.

#include "engine/support/layered/SupportRasterKept.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace Plyvex {
namespace {

// A type of its own, so that no other test's values are in the stash.
struct KeptTestValue {
    std::vector<int> items;
};

TEST(SupportRasterKept, HoldersShareNothingAndHandTheirValuesOn) {
    const int* first_items = nullptr;
    {
        RasterKept<KeptTestValue> outer;
        KeptTestValue& a = outer.take();
        a.items.assign(1000, 1);
        first_items = a.items.data();
        EXPECT_EQ(&outer.take(), &a);
        RasterKept<KeptTestValue> nested;
        KeptTestValue& b = nested.take();
        EXPECT_NE(&b, &a);
        EXPECT_TRUE(b.items.empty());
        b.items.assign(10, 2);
        EXPECT_EQ(a.items, std::vector<int>(1000, 1));
    }
    // The value handed back last is taken first: the outer one, with its
    // storage, then the nested one.
    RasterKept<KeptTestValue> again;
    RasterKept<KeptTestValue> again_nested;
    EXPECT_EQ(again.take().items.data(), first_items);
    EXPECT_EQ(again_nested.take().items, std::vector<int>(10, 2));
    // Leaves nothing kept for the other tests.
    again.discard();
    again_nested.discard();
}

TEST(SupportRasterKept, DiscardedValuesAreNotKept) {
    {
        RasterKept<KeptTestValue> holder;
        holder.take().items.assign(5, 7);
        holder.discard();
    }
    RasterKept<KeptTestValue> next;
    EXPECT_TRUE(next.take().items.empty());
    next.discard();
}

} // namespace
} // namespace Plyvex
