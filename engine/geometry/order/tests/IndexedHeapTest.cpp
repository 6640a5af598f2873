/*
 * Checks the heap's exact layout as well as its sorting, because the order among equal keys
 * decides which end point the chaining takes next. Records carry their own key and slot, and the
 * tests read the layout back from those slots. Small fixed cases pin down ties, removal and
 * update; a random run then checks the slot bookkeeping and the final drain.
 */
#include "engine/geometry/order/IndexedHeap.hpp"

#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <string>

namespace Plyvex {

using testing_support::SplitMix;
namespace {

constexpr size_t no_slot = std::numeric_limits<size_t>::max();

struct Rec {
    char name;
    double key;
    size_t queue_slot = no_slot;
};

// Slots that no record claims show as '?'. With HeapSlots::Keep a popped record still claims its
// last slot, so it must come before the slot's new owner in recs: in the pop test below, A writes
// slot 0 first and C overwrites it.
template <typename Heap>
std::string order_of(const Heap& heap, const std::deque<Rec>& recs) {
    std::string out(heap.size(), '?');
    for (const Rec& r : recs)
        if (r.queue_slot < heap.size())
            out[r.queue_slot] = r.name;
    return out;
}

TEST(IndexedHeap, EqualKeysSwapOnTheWayUp) {
    std::deque<Rec> recs{{'A', 1}, {'B', 1}, {'C', 1}, {'D', 5}};
    IndexedHeap<Rec, HeapSlots::Keep> heap;
    heap.push(recs[0]);
    heap.push(recs[1]);
    // Comparing addresses shows that the heap hands back the caller's record and not a copy.
    EXPECT_EQ(&heap.top(), &recs[1]);
    heap.push(recs[2]);
    // B first swapped with A, then C with B: A, then B A, then C A B.
    EXPECT_EQ(order_of(heap, recs), "CAB");
    // D stays below A, but the walk goes on to the top and swaps A with C.
    heap.push(recs[3]);
    EXPECT_EQ(order_of(heap, recs), "ACBD");
}

TEST(IndexedHeap, SiftDownTakesTheRightOfEqualChildrenAndPassesEqualKeys) {
    std::deque<Rec> recs{{'A', 1}, {'B', 2}, {'C', 2}, {'D', 2}};
    IndexedHeap<Rec, HeapSlots::Keep> heap;
    for (Rec& r : recs)
        heap.push(r);
    // D swaps with its equal parent B on the way up.
    EXPECT_EQ(order_of(heap, recs), "ADCB");
    // B moves to the top, then down past the equal right child C.
    heap.pop();
    EXPECT_EQ(order_of(heap, recs), "CDB");
    EXPECT_EQ(recs[0].queue_slot, 0u) << "the plain variant keeps the last slot";
}

TEST(IndexedHeap, RemoveAndUpdate) {
    std::deque<Rec> recs{{'A', 1}, {'B', 2}, {'C', 3}, {'D', 4}, {'E', 5}};
    IndexedHeap<Rec, HeapSlots::Reset> heap;
    for (Rec& r : recs)
        heap.push(r);
    // Pushing in ascending key order causes no swaps, so slot numbers equal the indices in recs.
    EXPECT_EQ(order_of(heap, recs), "ABCDE");

    heap.remove(4);
    EXPECT_EQ(order_of(heap, recs), "ABCD") << "removing the last only shrinks";
    EXPECT_EQ(recs[4].queue_slot, no_slot);

    std::deque<Rec> more{{'A', 1}, {'B', 2}, {'C', 3}, {'D', 4}, {'E', 5}};
    IndexedHeap<Rec, HeapSlots::Keep> plain;
    for (Rec& r : more)
        plain.push(r);
    // The key is changed while the record is queued; update is then told the slot to repair.
    more[1].key = 0;
    plain.update(more[1].queue_slot);
    // E fills B's old slot and sinks below D; B climbs from the end like a fresh push.
    EXPECT_EQ(order_of(plain, more), "BACED");

    IndexedHeap<Rec, HeapSlots::Reset> single;
    single.push(recs[0]);
    single.pop();
    EXPECT_TRUE(single.empty());
    EXPECT_EQ(recs[0].queue_slot, no_slot);

    heap.clear();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(recs[i].queue_slot, no_slot);
}

TEST(IndexedHeap, RandomOperationsKeepOrderAndSlots) {
    SplitMix rng(42);
    std::deque<Rec> recs;
    for (int i = 0; i < 300; ++i)
        recs.push_back({char('a' + i % 26), double(rng.below(8))});
    IndexedHeap<Rec, HeapSlots::Reset> heap;
    heap.reserve(recs.size());
    auto check = [&] {
        size_t queued = 0;
        for (const Rec& r : recs)
            if (r.queue_slot != no_slot)
                ++queued;
        // This count relies on HeapSlots::Reset, as a kept slot would make a record that has left
        // the heap look queued.
        ASSERT_EQ(queued, heap.size());
    };
    for (int step = 0; step < 3000; ++step) {
        Rec& r = recs[rng.below(uint32_t(recs.size()))];
        const uint32_t op = rng.below(4);
        if (r.queue_slot == no_slot) {
            heap.push(r);
        } else if (op == 0) {
            heap.remove(r.queue_slot);
        } else if (op == 1) {
            // The key changes before the removal, so remove has to cope with a record whose key no
            // longer fits its place.
            r.key = double(rng.below(8));
            heap.remove(r.queue_slot);
            heap.push(r);
        } else if (op == 2 && !heap.empty()) {
            heap.pop();
        }
        check();
    }
    double last = -1;
    while (!heap.empty()) {
        // The reference stays usable after the pop because the record lives in recs, which no
        // longer grows.
        Rec& top = heap.top();
        EXPECT_EQ(top.queue_slot, 0u);
        EXPECT_GE(top.key, last);
        last = top.key;
        heap.pop();
        EXPECT_EQ(top.queue_slot, no_slot);
    }
}

} // namespace
} // namespace Plyvex
